// SPDX-License-Identifier: MIT
#include "script/TextOutput.h"

#include <array>
#include <cmath>
#include <string_view>

#include "modes/SinglePoint.h"
#include "numbers/FreeFormat.h"

namespace kw {

namespace {

std::string resultLine(const char* label, const Extended& value) {
    std::string line = label;
    line.resize(static_cast<std::size_t>(resultValueColumn - resultLabelColumn), ' ');
    line += freeFormat(value, 7);
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

// The line of a word rather than a number: one blank where a number has
// its sign.
std::string wordLine(const char* label, const char* word) {
    std::string line = label;
    line.resize(static_cast<std::size_t>(resultValueColumn - resultLabelColumn), ' ');
    return line + " " + word + "\n";
}

std::string outputBeamText(const FocusRow& row) {
    using std::fabs;
    const OutputBeam& beam = row.output;
    std::string text = resultLine("New Rayleigh Range:", beam.newRayleighRange);
    text += resultLine("Depth of Focus:", beam.depthOfFocus);
    text += resultLine("Divergence (radians):", beam.divergence);
    text += resultLine("Beam Radius at Lens:", beam.radiusAtLens);
    text += wordLine("Paraxial Model:", beam.paraxial() ? "holds" : "does not hold");
    if (!beam.paraxial()) {
        const char* which = !beam.inputWaistParaxial && !beam.newWaistParaxial ? "Both beam waists are"
                            : beam.inputWaistParaxial                          ? "The new beam waist is"
                                                                               : "The incoming beam waist is";
        // The bound as the model compares it, in the free format.
        const Extended bound =
            Extended(2) * (Extended(row.m2) * fabs(Extended(row.inputs.wavelength))) / Extended(programPi);
        std::string words = std::string(which) + " below 2*M2*wavelength/pi =" + freeFormat(bound, 7);
        words.erase(words.find_last_not_of(' ') + 1);
        text += words + "\n";
    }
    return text;
}

// The caustic's headings, right-aligned over the fields of its row mask.
constexpr const char* causticHeadings[2] = {"    Position             Beam      Curvature",
                                            " behind Lens           Radius         Radius"};
constexpr const char* causticRowMask = "#######.####   #####.########   #######.####";

}  // namespace

void writePointText(const FocusRow& row, ScriptOutput& out) {
    const auto results = shownResults(row);
    for (std::size_t i = 0; i < results.size(); ++i) out.write(resultLine(resultLabels[i], results[i]));
    if (row.outputComputed) out.write(outputBeamText(row));
}

void printParameterLines(PrinterChannel& printer, std::span<const char* const> labels,
                         std::span<const float> values, float m2) {
    for (std::size_t i = 0; i < labels.size(); ++i) {
        printer.printerTab(20);
        printer.printerText(labels[i]);
        printer.printerNumber(values[i]);
        printer.printerNewLine();
    }
    if (m2 != 1) {
        std::string label = "Beam Quality M2:";
        label.resize(std::string_view(labels[0]).size(), ' ');
        printer.printerTab(20);
        printer.printerText(label);
        printer.printerNumber(m2);
        printer.printerNewLine();
    }
    printer.printerNewLine();
}

TableText::TableText(const SweepMode& mode, ScriptOutput& out)
    : mode_(mode), port_(out), printer_(port_), formatter_(mode.rowMask) {}

void TableText::parameterLines(const FocusRow& row) {
    std::array<float, 3> fixed{};
    for (std::size_t i = 0; i < fixed.size(); ++i) fixed[i] = row.inputs.*mode_.fixedFields[i];
    printParameterLines(printer_, mode_.printerLabels, fixed, row.m2);
}

void TableText::headings() {
    for (const char* heading : mode_.printerHeadings) {
        printer_.printerText(heading);
        printer_.printerNewLine();
    }
}

void TableText::row(const FocusRow& row) { printer_.printerRow(formatter_.format(row, mode_.sweepVariable)); }

void TableText::append(const FocusRow& row, std::string& text) {
    const auto pieces = formatter_.format(row, mode_.sweepVariable);
    if (PrinterChannel::rowEndsShortOfLine(pieces, 0)) {
        // What the channel would send: the fields, then the line end.
        text += formatter_.joined();
        text += '\n';
        return;
    }
    // A longer row of fields, planned without the channel; the CR of each
    // line end is the one this port drops.
    if (PrinterChannel::appendPrintableRow(pieces, "\n", text)) return;
    port_.appendTo(&text);
    printer_.printerRow(pieces);
    port_.appendTo(nullptr);
}

PortResult LineFeedPort::send(const char* data, std::size_t length) {
    const PortPiece piece{data, length};
    sendPieces(&piece, 1);
    return PortResult{length, PrinterStatus{}};
}

// A row and its line end reach the output as one text, so the output never
// holds part of a row when it is cut off.
GatheredResult LineFeedPort::sendPieces(const PortPiece* pieces, std::size_t count) {
    std::string& joined = target_ != nullptr ? *target_ : joined_;
    if (target_ == nullptr) joined.clear();
    for (std::size_t i = 0; i < count; ++i) {
        // Copied in runs between the CRs, which only line ends hold.
        std::string_view rest(pieces[i].data, pieces[i].length);
        for (std::size_t cr = rest.find('\r'); cr != std::string_view::npos; cr = rest.find('\r')) {
            joined.append(rest.substr(0, cr));
            rest.remove_prefix(cr + 1);
        }
        joined.append(rest);
    }
    if (target_ == nullptr && !joined.empty()) out_.write(joined);
    GatheredResult result;
    result.wholePieces = count;
    return result;
}

CausticText::CausticText(ScriptOutput& out) : port_(out), printer_(port_), rowMask_(causticRowMask) {}

void CausticText::parameterLines(const FocusRow& row) {
    // The labels of the hardcopy's tables, the distance's as the EFL table
    // prints it.
    static constexpr std::array<const char*, 4> labels{
        "Wavelength:                   ", "EFL of lens:                  ", "Distance to Laser Beam Waist: ",
        "Laser Beam Waist Radius:      "};
    const BeamParameters& beam = row.inputs;
    const std::array<float, 4> values{beam.wavelength, beam.efl, beam.waistDistance, beam.waistRadius};
    printParameterLines(printer_, labels, values, row.m2);
}

void CausticText::headings() {
    for (const char* heading : causticHeadings) {
        printer_.printerText(heading);
        printer_.printerNewLine();
    }
}

void CausticText::row(const FocusRow& row) {
    mask_.useMask(rowMask_);
    const std::array<Text, 3> pieces{mask_.formatField(row.position),
                                     mask_.formatField(row.caustic.beamRadius),
                                     mask_.formatField(row.caustic.curvatureRadius)};
    const std::array<std::string_view, 3> texts{pieces[0], pieces[1], pieces[2]};
    printer_.printerRow(texts);
}

}  // namespace kw
