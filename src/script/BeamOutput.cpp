/*
 * Builds the text and CSV pieces that describe a beam past its new waist, appending to or
 * returning strings and writing nothing itself. CSV callers get either a full set of columns or a
 * faulted set of the same width, so rows stay aligned. For text, outputBeamText lays its numbers
 * out through resultLine and pads the paraxial verdict to the same column. The direction check
 * returns its message as a string, with an empty one meaning the step is usable.
 */
#include "script/BeamOutput.h"

#include <cmath>

#include "modes/SinglePoint.h"
#include "numbers/ExactText.h"
#include "numbers/FreeFormat.h"

namespace kw {

namespace {

void appendSingle(float value, std::string& row) {
    row += ',';
    appendShortestSingleText(value, row);
}

}  // namespace

void appendOutputBeamCsv(float m2, const OutputBeam& beam, std::string& row) {
    appendSingle(m2, row);
    appendSingle(beam.newRayleighRange, row);
    appendSingle(beam.depthOfFocus, row);
    appendSingle(beam.divergence, row);
    appendSingle(beam.radiusAtLens, row);
    row += beam.paraxial() ? ",true" : ",false";
}

// Gives the same six commas as the full version: one before M², then five for the empty columns.
// With M² stored as 1 the row gains ",1,,,,,"; with a null pointer it gains ",,,,,,".
void appendFaultedOutputBeamCsv(const float* m2, std::string& row) {
    row += ',';
    if (m2 != nullptr) appendShortestSingleText(*m2, row);
    row.append(outputBeamColumnCount - 1, ',');
}

std::string resultLine(const char* label, const Extended& value) {
    std::string line = label;
    // Pads a short label with blanks up to the value column; a label longer than that width would
    // be cut.
    line.resize(static_cast<std::size_t>(resultValueColumn - resultLabelColumn), ' ');
    line += freeFormat(value, 7);
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

std::string outputBeamText(float wavelength, float m2, const OutputBeam& beam) {
    using std::fabs;
    std::string text = resultLine("New Rayleigh Range:", beam.newRayleighRange);
    text += resultLine("Depth of Focus:", beam.depthOfFocus);
    text += resultLine("Divergence (radians):", beam.divergence);
    text += resultLine("Beam Radius at Lens:", beam.radiusAtLens);
    std::string paraxial = "Paraxial Model:";
    paraxial.resize(static_cast<std::size_t>(resultValueColumn - resultLabelColumn), ' ');
    // One blank where a number has its sign.
    text += paraxial + (beam.paraxial() ? " holds\n" : " does not hold\n");
    if (!beam.paraxial()) {
        // Reached only when a waist fails, so once "both" is ruled out, a paraxial input waist
        // means the new one is at fault.
        const char* which = !beam.inputWaistParaxial && !beam.newWaistParaxial ? "Both beam waists are"
                            : beam.inputWaistParaxial                          ? "The new beam waist is"
                                                                               : "The incoming beam waist is";
        // The bound as the model compares it, in the free format.
        const Extended bound =
            Extended(2) * (Extended(m2) * fabs(Extended(wavelength))) / Extended(programPi);
        std::string words = std::string(which) + " below 2*M2*wavelength/pi =" + freeFormat(bound, 7);
        words.erase(words.find_last_not_of(' ') + 1);
        text += words + "\n";
    }
    return text;
}

// A zero step between different ends is a problem too, since neither strict comparison accepts it.
// From 10 to 5 with step 1, the interval would have to be below 0, so the message is returned.
std::string stepDirectionProblem(const SweepRange& range, const std::string& from, const std::string& to,
                                 const std::string& step) {
    const bool towards = range.final > range.initial   ? range.interval > 0
                         : range.final < range.initial ? range.interval < 0
                                                       : true;
    if (towards) return "";
    return step + " " + shortestSingleText(range.interval) + " points away from " + to + " (" + from + " " +
           shortestSingleText(range.initial) + ", " + to + " " + shortestSingleText(range.final) + ")";
}

// The heading words end at columns 12, 29 and 44, where the three fields of the row mask end;
// change the widths together.
const char* const causticHeadings[2] = {"    Position             Beam      Curvature",
                                        " behind Lens           Radius         Radius"};
const char* const causticRowMask = "#######.####   #####.########   #######.####";

}  // namespace kw
