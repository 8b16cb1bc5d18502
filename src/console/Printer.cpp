#include "console/Printer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/Failure.h"
#include "console/FreeFormat.h"

namespace kw {

namespace {

constexpr unsigned char firstPrintable = 32;

bool isPrintable(char c) { return static_cast<unsigned char>(c) >= firstPrintable; }

// Codes of 32 and above, eight at a time: a byte is printable when one of
// its top three bits is set.
int countPrintable(const char* data, std::size_t length) {
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    constexpr std::uint64_t lowBits = 0x0101010101010101u;
    int count = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        const std::uint64_t top = word & 0xE0E0E0E0E0E0E0E0u;
        const std::uint64_t marks = ((top | (top << 1) | (top << 2)) & highBits) >> 7;
        count += static_cast<int>((marks * lowBits) >> 56);
    }
    for (; i < length; ++i) count += isPrintable(data[i]) ? 1 : 0;
    return count;
}

constexpr char lineEnd[] = {'\r', '\n'};
// Blanks for printerTab, which never needs a whole line of them.
constexpr char blankLine[] = "                                                                                ";
static_assert(sizeof blankLine - 1 == PrinterChannel::lineWidth);

// The fault a printer status stands for, in the order they are checked.
[[noreturn]] void raisePrinterFault(const PrinterStatus& status) {
    if (status.outOfPaper) raiseError(error::outOfPaper);
    if (status.ioError) raiseError(error::printerIoError);
    raiseError(error::printerTimeout);
}

}  // namespace

GatheredResult PrinterPort::sendPieces(const PortPiece* pieces, std::size_t count) {
    GatheredResult result;
    while (result.wholePieces < count) {
        const PortPiece& piece = pieces[result.wholePieces];
        const PortResult sent = send(piece.data, piece.length);
        if (!sent.status.ok() || sent.accepted < piece.length) {
            result.accepted = std::min(sent.accepted, piece.length);
            result.status = sent.status;
            break;
        }
        ++result.wholePieces;
    }
    return result;
}

int PrinterChannel::beginPlan() {
    pieces_.clear();
    effects_.clear();
    return column_;
}

void PrinterChannel::planLineEnd(int& column) {
    pieces_.push_back({lineEnd, sizeof lineEnd});
    effects_.push_back({0, true});
    column = 0;
}

void PrinterChannel::planCharacters(const char* data, std::size_t length, int& column) {
    // Split only where the line fills up: the printer gets its CR LF right
    // after the 80th printable character.
    if (length > 0 && column >= 0 && static_cast<std::size_t>(column) + length < lineWidth) {
        // Short of the line's end whatever it holds: one run, counted in a
        // loop without an early exit.
        const int printable = countPrintable(data, length);
        pieces_.push_back({data, length});
        effects_.push_back({printable, false});
        column += printable;
        return;
    }
    std::size_t start = 0;
    while (start < length) {
        // Only left full by a line end that failed; it goes first now.
        if (column >= lineWidth) planLineEnd(column);
        int printable = 0;
        std::size_t end = start;
        while (end < length && column + printable < lineWidth) {
            if (isPrintable(data[end])) ++printable;
            ++end;
        }
        pieces_.push_back({data + start, end - start});
        effects_.push_back({printable, false});
        column += printable;
        if (column == lineWidth) planLineEnd(column);
        start = end;
    }
}

void PrinterChannel::planText(std::string_view text, int& column) {
    const std::size_t length = text.size();
    if (length >= 1 && length <= static_cast<std::size_t>(lineWidth) &&
        static_cast<std::size_t>(column) + length > static_cast<std::size_t>(lineWidth)) {
        planLineEnd(column);
    }
    planCharacters(text.data(), length, column);
}

void PrinterChannel::sendPlan() {
    if (pieces_.empty()) return;
    const GatheredResult result = port_.sendPieces(pieces_.data(), pieces_.size());
    // The column follows what was taken: every whole piece, then the
    // characters taken of the piece the port stopped in.
    const std::size_t whole = std::min(result.wholePieces, pieces_.size());
    for (std::size_t i = 0; i < whole; ++i) {
        if (effects_[i].lineEnd)
            column_ = 0;
        else
            column_ += effects_[i].printable;
    }
    if (whole == pieces_.size()) return;
    const PortPiece& stopped = pieces_[whole];
    const std::size_t taken = std::min(result.accepted, stopped.length);
    if (!effects_[whole].lineEnd) {
        for (std::size_t i = 0; i < taken; ++i) {
            if (isPrintable(stopped.data[i])) ++column_;
        }
    }
    if (!result.status.ok()) raisePrinterFault(result.status);
    // A port that stops short without a fault did not take the character.
    raiseError(error::printerTimeout);
}

void PrinterChannel::finishJob() {
    const PrinterStatus status = port_.endJob();
    if (!status.ok()) raisePrinterFault(status);
}

void PrinterChannel::printerText(const Text& text) {
    int column = beginPlan();
    planText(text, column);
    sendPlan();
}

void PrinterChannel::printerRow(std::span<const std::string_view> texts) {
    int column = beginPlan();
    for (const std::string_view text : texts) planText(text, column);
    planLineEnd(column);
    sendPlan();
}

void PrinterChannel::printerNumber(Extended value) {
    // freeFormat refuses a non-finite value before anything is sent.
    printerText(freeFormat(value, 7));
}

void PrinterChannel::printerNewLine() {
    int column = beginPlan();
    planLineEnd(column);
    sendPlan();
}

void PrinterChannel::printerTab(int n) {
    const int target = (n >= 1 && n <= 256) ? ((n - 1) % lineWidth) + 1 : 1;
    int column = beginPlan();
    if (column > target - 1) planLineEnd(column);
    if (column < target - 1) planCharacters(blankLine, static_cast<std::size_t>(target - 1 - column), column);
    sendPlan();
}

Text dateText(Clock& clock) {
    const CalendarDate date = clock.today();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", date.month, date.day, date.year);
    return buffer;
}

}  // namespace kw
