// SPDX-License-Identifier: MIT
#include "printer/Printer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/Failure.h"
#include "base/JoinedCopy.h"
#include "base/TabColumn.h"
#include "numbers/FreeFormat.h"

namespace kw {

namespace {

constexpr unsigned char firstPrintable = 32;

bool isPrintable(char c) { return static_cast<unsigned char>(c) >= firstPrintable; }

// Codes of 32 and above, eight at a time: a byte is printable when one of
// its top three bits is set. Gives one bit per printable byte, the lowest
// bit of that byte.
std::uint64_t printableMarks(const char* eight) {
    std::uint64_t word;
    std::memcpy(&word, eight, sizeof word);
    const std::uint64_t top = word & 0xE0E0E0E0E0E0E0E0u;
    return ((top | (top << 1) | (top << 2)) & 0x8080808080808080u) >> 7;
}

int markCount(std::uint64_t marks) { return static_cast<int>((marks * 0x0101010101010101u) >> 56); }

int countPrintable(const char* data, std::size_t length) {
    if (length < 8) {
        int count = 0;
        for (std::size_t i = 0; i < length; ++i) count += isPrintable(data[i]) ? 1 : 0;
        return count;
    }
    int count = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) count += markCount(printableMarks(data + i));
    if (i < length) {
        // The last eight characters, less the ones already counted: those
        // come first in memory, the low bytes of a little-endian word.
        const int counted = static_cast<int>(8 - (length - i)) * 8;
        const std::uint64_t marks = printableMarks(data + length - 8);
        if constexpr (std::endian::native == std::endian::big)
            count += markCount(marks << counted);
        else
            count += markCount(marks >> counted);
    }
    return count;
}

// Whether a character is below 32: eight at a time, the last eight again
// where the length is no multiple of eight.
bool hasControlCode(const char* data, std::size_t length) {
    constexpr std::uint64_t allPrintable = 0x0101010101010101u;
    if (length < 8) {
        for (std::size_t i = 0; i < length; ++i) {
            if (!isPrintable(data[i])) return true;
        }
        return false;
    }
    for (std::size_t i = 0; i + 8 <= length; i += 8) {
        if (printableMarks(data + i) != allPrintable) return true;
    }
    return length % 8 != 0 && printableMarks(data + length - 8) != allPrintable;
}

constexpr char lineEnd[] = {'\r', '\n'};
// Blanks for printerTab, which never needs a whole line of them.
constexpr char blankLine[] =
    "                                                                                ";
static_assert(sizeof blankLine - 1 == PrinterChannel::lineWidth);

// The fault a printer status stands for, in the order they are checked.
int printerFaultNumber(const PrinterStatus& status) {
    if (status.outOfPaper) return error::outOfPaper;
    if (status.ioError) return error::printerIoError;
    return error::printerTimeout;
}

[[noreturn]] void raisePrinterFault(const PrinterStatus& status) { raiseError(printerFaultNumber(status)); }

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

int PrinterChannel::columnAfter(int column, const PieceEffect* effects, std::size_t count, std::size_t whole,
                                const char* stopped, std::size_t taken) {
    // Every whole piece, then the characters taken of the piece the port
    // stopped in.
    for (std::size_t i = 0; i < whole; ++i) {
        if (effects[i].lineEnd)
            column = 0;
        else
            column += effects[i].printable;
    }
    if (whole < count && !effects[whole].lineEnd) {
        for (std::size_t i = 0; i < taken; ++i) {
            if (isPrintable(stopped[i])) ++column;
        }
    }
    return column;
}

void PrinterChannel::sendPlan() {
    if (pieces_.empty()) return;
    writeGatheredRows();
    const GatheredResult result = port_.sendPieces(pieces_.data(), pieces_.size());
    const std::size_t whole = std::min(result.wholePieces, pieces_.size());
    const char* stopped = whole < pieces_.size() ? pieces_[whole].data : nullptr;
    const std::size_t taken = whole < pieces_.size() ? std::min(result.accepted, pieces_[whole].length) : 0;
    column_ = columnAfter(column_, effects_.data(), effects_.size(), whole, stopped, taken);
    if (whole == pieces_.size()) return;
    if (!result.status.ok()) raisePrinterFault(result.status);
    // A port that stops short without a fault did not take the character.
    raiseError(error::printerTimeout);
}

bool PrinterChannel::rowEndsShortOfLine(std::span<const std::string_view> texts, int column) {
    std::size_t total = 0;
    for (const std::string_view text : texts) total += text.size();
    return column >= 0 && static_cast<std::size_t>(column) + total < lineWidth;
}

bool PrinterChannel::appendPrintableRow(std::span<const std::string_view> texts, std::string_view lineEnd,
                                        std::string& out) {
    constexpr std::size_t width = lineWidth;
    // Texts one after the other in memory, as a formatted row's are, are
    // checked and copied as one.
    std::size_t total = 0;
    const char* first = nullptr;
    bool joined = true;
    for (const std::string_view text : texts) {
        if (text.empty()) continue;
        if (first == nullptr)
            first = text.data();
        else if (first + total != text.data())
            joined = false;
        total += text.size();
    }
    if (joined) {
        if (hasControlCode(first, total)) return false;
    } else {
        for (const std::string_view text : texts) {
            if (hasControlCode(text.data(), text.size())) return false;
        }
    }
    if (joined && total <= width) {
        // Up to a line from column 0: no text passes the line's end, and a
        // row that fills the line has the automatic line end before its own.
        if (total != 0) out.append(first, total);
        out += lineEnd;
        if (total == width) out += lineEnd;
        return true;
    }
    // At most a line end before each text, one after each 80th character
    // and the row's own: a table's row is made on the stack and appended in
    // one copy, a longer one in place.
    const std::size_t most = total + (texts.size() + total / width + 1) * lineEnd.size();
    char row[256];
    const std::size_t start = out.size();
    if (most > sizeof row) out.resize(start + most);
    char* const begin = most > sizeof row ? out.data() + start : row;
    char* to = begin;
    const auto endLine = [&] {
        std::memcpy(to, lineEnd.data(), lineEnd.size());
        to += lineEnd.size();
    };
    // planText and planCharacters from column 0, where every character
    // counts: a text of at most a line that would pass the line's end
    // starts a new line, and a line end follows each 80th character.
    std::size_t column = 0;
    if (joined) {
        // The same plan, the characters copied in runs between line ends.
        const char* copied = first;
        const char* at = first;
        const auto endLineAt = [&] {
            std::memcpy(to, copied, static_cast<std::size_t>(at - copied));
            to += at - copied;
            copied = at;
            endLine();
            column = 0;
        };
        for (const std::string_view text : texts) {
            std::size_t rest = text.size();
            if (rest != 0 && rest <= width && column + rest > width) endLineAt();
            while (rest != 0 && column + rest >= width) {
                at += width - column;
                rest -= width - column;
                endLineAt();
            }
            at += rest;
            column += rest;
        }
        std::memcpy(to, copied, static_cast<std::size_t>(at - copied));
        to += at - copied;
        texts = {};
    }
    for (const std::string_view text : texts) {
        if (!text.empty() && text.size() <= width && column + text.size() > width) {
            endLine();
            column = 0;
        }
        const char* from = text.data();
        std::size_t rest = text.size();
        while (rest > 0) {
            const std::size_t run = std::min(rest, width - column);
            std::memcpy(to, from, run);
            to += run;
            from += run;
            rest -= run;
            column += run;
            if (column == width) {
                endLine();
                column = 0;
            }
        }
    }
    endLine();
    const auto length = static_cast<std::size_t>(to - begin);
    if (begin == row)
        out.append(row, length);
    else
        out.resize(start + length);
    return true;
}

std::size_t PrinterChannel::gatherPlannedRows(std::string_view characters, std::size_t start,
                                              std::span<const std::size_t> rowEnds) {
    if (rowEnds.empty()) return 0;
    if (column_ != 0) raiseError(error::illegalFunctionCall);
    // The rows up to the one that fills the gathered send.
    const std::size_t held = gathered_.size() + referenced_.size();
    const std::size_t room = held < gatherCapacity ? gatherCapacity - held : 0;
    const auto filling = std::lower_bound(rowEnds.begin(), rowEnds.end(), start + room);
    const std::size_t count =
        std::min(rowEnds.size(), static_cast<std::size_t>(filling - rowEnds.begin()) + 1);
    const int location = currentLocation();
    std::size_t rowStart = start;
    for (std::size_t row = 0; row < count; ++row) {
        gatheredRows_.push_back({held + (rowStart - start), gatheredEffects_.size(), 0, location, true});
        rowStart = rowEnds[row];
    }
    // Referred to while the send would hold nothing else, so it goes out
    // as one run; copied after rows copied before.
    const std::string_view rows = characters.substr(start, rowStart - start);
    if (!gathered_.empty()) {
        gathered_.insert(gathered_.end(), rows.begin(), rows.end());
    } else if (referenced_.empty()) {
        referenced_ = rows;
    } else if (referenced_.data() + referenced_.size() == rows.data()) {
        referenced_ = std::string_view(referenced_.data(), referenced_.size() + rows.size());
    } else {
        keepGatheredRows();
        gathered_.insert(gathered_.end(), rows.begin(), rows.end());
    }
    return count;
}

void PrinterChannel::keepGatheredRows() {
    if (referenced_.empty()) return;
    // Room for a whole send at once, so a long table allocates no more
    // than a short one, whatever it leaves here.
    gathered_.reserve(2 * gatherCapacity);
    gathered_.insert(gathered_.end(), referenced_.begin(), referenced_.end());
    referenced_ = {};
}

bool PrinterChannel::gatherRow(std::span<const std::string_view> texts) {
    if (!port_.takesGatheredRows()) {
        printerRow(texts);
        return false;
    }
    keepGatheredRows();
    gatheredRows_.push_back({gathered_.size(), gatheredEffects_.size(), column_, currentLocation(), false});
    JoinedCopy copy(gathered_);
    if (rowEndsShortOfLine(texts, column_)) {
        // A row that ends short of the line's end: no text of it takes a
        // line end before it or inside it, so its plan is each text as one
        // run, then the line end. The runs are kept as one, which leaves
        // any fault the same column.
        int printable = 0;
        std::size_t total = 0;
        for (const std::string_view text : texts) {
            printable += countPrintable(text.data(), text.size());
            copy.append(text.data(), text.size());
            total += text.size();
        }
        if (total > 0) {
            gatheredLengths_.push_back(total);
            gatheredEffects_.push_back({printable, false});
        }
    } else {
        int column = beginPlan();
        for (const std::string_view text : texts) planText(text, column);
        for (const PortPiece& piece : pieces_) {
            copy.append(piece.data, piece.length);
            gatheredLengths_.push_back(piece.length);
        }
        gatheredEffects_.insert(gatheredEffects_.end(), effects_.begin(), effects_.end());
    }
    copy.append(lineEnd, sizeof lineEnd);
    copy.finish();
    gatheredLengths_.push_back(sizeof lineEnd);
    gatheredEffects_.push_back({0, true});
    // Counted as taken; a fault found when the rows go out sets it back.
    column_ = 0;
    return true;
}

void PrinterChannel::writeGatheredRows() {
    rowsWritten_ = 0;
    if (gatheredRows_.empty()) return;
    // What was copied, or what is referred to: never both.
    const std::size_t own = gathered_.size();
    const std::size_t total = own + referenced_.size();
    const PortResult result = port_.send(own == 0 ? referenced_.data() : gathered_.data(), total);
    const std::size_t accepted = std::min(result.accepted, total);
    if (accepted == total && result.status.ok()) {
        rowsWritten_ = gatheredRows_.size();
        referenced_ = {};
        gathered_.clear();
        gatheredEffects_.clear();
        gatheredLengths_.clear();
        gatheredRows_.clear();
        return;
    }
    // The row the port stopped in: the last one starting at or before the
    // first character not taken.
    std::size_t row = 0;
    while (row + 1 < gatheredRows_.size() && gatheredRows_[row + 1].start <= accepted) ++row;
    const GatheredRow& stoppedRow = gatheredRows_[row];
    const std::size_t firstEffect = stoppedRow.firstEffect;
    const std::size_t endEffect =
        row + 1 < gatheredRows_.size() ? gatheredRows_[row + 1].firstEffect : gatheredEffects_.size();
    std::size_t taken = accepted - stoppedRow.start;
    if (stoppedRow.planned) {
        // The characters after the last whole line end taken; a line end
        // taken in part leaves the line as it was.
        const char* rowData = stoppedRow.start < own ? gathered_.data() + stoppedRow.start
                                                     : referenced_.data() + (stoppedRow.start - own);
        const std::string_view took(rowData, taken);
        const std::size_t lineStart = took.rfind('\n');
        const std::string_view line = lineStart == std::string_view::npos ? took : took.substr(lineStart + 1);
        column_ = countPrintable(line.data(), line.size());
    } else {
        std::size_t whole = 0;
        while (firstEffect + whole < endEffect && taken >= gatheredLengths_[firstEffect + whole]) {
            taken -= gatheredLengths_[firstEffect + whole];
            ++whole;
        }
        const char* stopped = gathered_.data() + (accepted - taken);
        column_ = columnAfter(stoppedRow.column, gatheredEffects_.data() + firstEffect,
                              endEffect - firstEffect, whole, stopped, taken);
    }
    rowsWritten_ = row;
    const int location = stoppedRow.location;
    referenced_ = {};
    gathered_.clear();
    gatheredEffects_.clear();
    gatheredLengths_.clear();
    gatheredRows_.clear();
    throw Failure(result.status.ok() ? error::printerTimeout : printerFaultNumber(result.status), location);
}

void PrinterChannel::endJob() {
    try {
        writeGatheredRows();
    } catch (const Failure&) {
        // Ended whatever became of it: the fault that interrupted the
        // hardcopy is the one reported.
    }
    port_.endJob();
}

void PrinterChannel::finishJob() {
    writeGatheredRows();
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
    const int target = tabColumn(n, lineWidth);
    int column = beginPlan();
    if (column > target - 1) planLineEnd(column);
    if (column < target - 1) planCharacters(blankLine, static_cast<std::size_t>(target - 1 - column), column);
    sendPlan();
}

}  // namespace kw
