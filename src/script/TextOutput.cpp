#include "script/TextOutput.h"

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

}  // namespace

void writePointText(const FocusRow& row, ScriptOutput& out) {
    const auto results = shownResults(row);
    for (std::size_t i = 0; i < results.size(); ++i) out.write(resultLine(resultLabels[i], results[i]));
}

TableText::TableText(const SweepMode& mode, ScriptOutput& out)
    : mode_(mode), port_(out), printer_(port_), formatter_(mode.rowMask) {}

void TableText::headings() {
    for (const char* heading : mode_.printerHeadings) {
        printer_.printerText(heading);
        printer_.printerNewLine();
    }
}

void TableText::row(const FocusRow& row) { printer_.printerRow(formatter_.format(row, mode_.sweepVariable)); }

PortResult TableText::LineFeedPort::send(const char* data, std::size_t length) {
    const PortPiece piece{data, length};
    sendPieces(&piece, 1);
    return PortResult{length, PrinterStatus{}};
}

// A row and its line end reach the output as one text, so the output never
// holds part of a row when it is cut off.
GatheredResult TableText::LineFeedPort::sendPieces(const PortPiece* pieces, std::size_t count) {
    joined_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        // Copied in runs between the CRs, which only line ends hold.
        std::string_view rest(pieces[i].data, pieces[i].length);
        for (std::size_t cr = rest.find('\r'); cr != std::string_view::npos; cr = rest.find('\r')) {
            joined_.append(rest.substr(0, cr));
            rest.remove_prefix(cr + 1);
        }
        joined_.append(rest);
    }
    if (!joined_.empty()) out_.write(joined_);
    GatheredResult result;
    result.wholePieces = count;
    return result;
}

}  // namespace kw
