// SPDX-License-Identifier: MIT
#include "console/Screen.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "base/Failure.h"
#include "base/TabColumn.h"
#include "numbers/FreeFormat.h"

namespace kw {

namespace {

static_assert(sizeof(Cell) == 2 && offsetof(Cell, code) == 0 && offsetof(Cell, attribute) == 1 &&
                  std::is_trivially_copyable_v<Cell>,
              "a cell is its code, then its attribute, and copies as bytes");

// Four cells as one 64-bit word, in memory order.
std::uint64_t fourCells(const Cell& cell) {
    std::uint16_t one;
    std::memcpy(&one, &cell, sizeof one);
    // The product repeats the 16 bits in each quarter of the word: 0x0720 becomes
    // 0x0720072007200720. As the cell was loaded in memory order, this holds for either byte
    // order.
    return one * 0x0001000100010001u;
}

// Four codes into four cells of one attribute: each code byte spread to
// every other byte, the attribute in the bytes between.
void putFourCodes(Cell* target, const char* codes, std::uint64_t attributes) {
    std::uint32_t four;
    std::memcpy(&four, codes, sizeof four);
    std::uint64_t spread = four;
    // Codes 41 42 43 44 (hex) load on a little-endian machine as 0x44434241. This step gives
    // 0x0000444300004241, the next 0x0044004300420041, leaving a zero byte beside each code for
    // the attribute.
    spread = (spread | spread << 16) & 0x0000FFFF0000FFFFu;
    spread = (spread | spread << 8) & 0x00FF00FF00FF00FFu;
    // The first code is the lowest byte of the loaded word on a
    // little-endian machine, the highest on a big-endian one.
    if constexpr (std::endian::native == std::endian::big) spread <<= 8;
    const std::uint64_t cells = spread | attributes;
    std::memcpy(static_cast<void*>(target), &cells, sizeof cells);
}

// The codes into cells of one attribute, four at a time; the last four
// again where the count is no multiple of four, which writes the same
// cells twice instead of ending a cell at a time.
void putCodes(Cell* target, const char* codes, std::size_t count, std::uint8_t attribute) {
    if (count < 4) {
        for (std::size_t i = 0; i < count; ++i)
            target[i] = Cell{static_cast<std::uint8_t>(codes[i]), attribute};
        return;
    }
    const std::uint64_t attributes = fourCells(Cell{0, attribute});
    for (std::size_t i = 0; i + 4 <= count; i += 4) putFourCodes(target + i, codes + i, attributes);
    if (count % 4 != 0) putFourCodes(target + count - 4, codes + count - 4, attributes);
}

}  // namespace

Screen::Screen() { changedRows_.fill(true); }

void Screen::keyLabelsOff() {
    if (bottomRowReserved_) {
        bottomRowReserved_ = false;
        blankRow(rows);
    }
}

void Screen::setColours(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
        raiseError(error::illegalFunctionCall);
    std::uint8_t attribute = attribute_ & 0x70;
    attribute |= static_cast<std::uint8_t>(foreground & 0x0F);
    // Foregrounds 16 to 31 are colours 0 to 15 with blink: 20 gives colour 4 and bit 7.
    if (foreground >= 16) attribute |= 0x80;
    attribute_ = static_cast<std::uint8_t>(attribute | ((background & 0x07) << 4));
}

void Screen::clearScreen() {
    for (int row = 1; row <= scrollBottom; ++row) blankRow(row);
    if (!bottomRowReserved_) blankRow(rows);
    moveCursor(1, 1);
    // A wrap left waiting would scroll the fresh screen at the next character.
    pendingWrapRow_ = 0;
    notify();
}

void Screen::locate(int row, int column) {
    const int lastRow = bottomRowReserved_ ? scrollBottom : rows;
    if (row < 1 || row > lastRow || column < 1 || column > columns) raiseError(error::illegalFunctionCall);
    moveCursor(row, column);
    pendingWrapRow_ = 0;
}

void Screen::printText(std::string_view text) {
    const int length = static_cast<int>(text.size());
    const int column = pendingWrap() ? 1 : cursorColumn_;
    // A text that fits on a row but not on the rest of this one starts a new row: 10 characters at
    // column 75 would end at 84. One longer than 80 starts at the cursor and wraps.
    if (length >= 1 && length <= columns && column + length - 1 > columns) newLine();
    writeRun(text);
    notify();
}

void Screen::printNumber(Extended value, int digits) { printText(freeFormat(value, digits)); }

void Screen::newLine() {
    advanceLine();
    notify();
}

void Screen::advanceLine() {
    resolvePendingWrap();
    if (cursorRow_ >= scrollBottom) {
        scrollWindow();
        moveCursor(scrollBottom, 1);
    } else {
        moveCursor(cursorRow_ + 1, 1);
    }
}

// `count` line ends from column 1 of a window row with no wrap pending, as
// if the lines between were written and then scrolled away: only the
// scrolls that can still show are made.
void Screen::advanceLines(std::size_t count) {
    const std::size_t target = static_cast<std::size_t>(cursorRow_) + count;
    const std::size_t bottom = scrollBottom;
    if (target <= bottom) {
        moveCursor(static_cast<int>(target), 1);
        return;
    }
    const std::size_t scrolls = target - bottom;
    if (scrolls >= bottom) {
        // The whole window scrolls away: all of it blank.
        for (int row = 1; row <= scrollBottom; ++row) blankRow(row);
    } else {
        for (std::size_t i = 0; i < scrolls; ++i) scrollWindow();
    }
    moveCursor(scrollBottom, 1);
}

void Screen::printLines(std::span<const std::string_view> pieces, std::size_t piecesPerLine) {
    if (piecesPerLine == 0) return;
    const std::size_t lines = pieces.size() / piecesPerLine;
    const auto piecesOf = [&](std::size_t line) {
        return pieces.subspan(line * piecesPerLine, piecesPerLine);
    };
    // A line shorter than the screen's width, started at column 1, takes
    // no fit rule's line end and no wrap: it is its pieces in one row.
    const auto fitsOneRow = [&](std::size_t line) {
        std::size_t length = 0;
        for (const std::string_view piece : piecesOf(line)) length += piece.size();
        return length < static_cast<std::size_t>(columns);
    };
    std::size_t line = 0;
    while (line < lines) {
        if (startsRunOfRows() && fitsOneRow(line)) {
            std::size_t end = line + 1;
            while (end < lines && fitsOneRow(end)) ++end;
            // Each such line ends one row further down; of a run longer
            // than the window, only the last rows above the cursor's new
            // row remain to be seen.
            if (end - line > visibleLines) {
                advanceLines(end - line - visibleLines);
                line = end - visibleLines;
            }
            for (; line < end; ++line) {
                for (const std::string_view piece : piecesOf(line)) writeRun(piece);
                advanceLine();
            }
            continue;
        }
        for (const std::string_view piece : piecesOf(line)) printText(piece);
        newLine();
        ++line;
    }
    notify();
}

std::size_t Screen::linesOnlyCounted(std::span<const std::size_t> lineLengths) const {
    if (!startsRunOfRows()) return 0;
    std::size_t end = 0;
    while (end < lineLengths.size() && lineLengths[end] < static_cast<std::size_t>(columns)) ++end;
    return end > visibleLines ? end - visibleLines : 0;
}

void Screen::countLines(std::size_t count) {
    if (count > 0) advanceLines(count);
}

void Screen::tabTo(int n) {
    const int target = tabColumn(n, columns);
    resolvePendingWrap();
    if (cursorColumn_ > target) newLine();
    while (cursorColumn_ < target) writeChar(' ');
    notify();
}

void Screen::writeDirect(std::string_view text) {
    writeRun(text);
    notify();
}

// writeChar for each character, a stretch of a row at a time: the cells
// before column 80 take no wrap or scroll decision.
void Screen::writeRun(std::string_view text) {
    std::size_t next = 0;
    while (next < text.size()) {
        resolvePendingWrap();
        const std::size_t room = static_cast<std::size_t>(columns - cursorColumn_ + 1);
        const std::size_t count = std::min(room, text.size() - next);
        const std::size_t plain = count < room ? count : count - 1;
        putCodes(&storedRow(cursorRow_)[static_cast<std::size_t>(cursorColumn_ - 1)], text.data() + next,
                 plain, attribute_);
        if (plain > 0) {
            changedRows_[cursorRow_ - 1] = true;
            moveCursor(cursorRow_, cursorColumn_ + static_cast<int>(plain));
        }
        // The character for column 80 wraps or scrolls.
        if (plain < count) writeChar(static_cast<std::uint8_t>(text[next + plain]));
        next += count;
    }
}

void Screen::writeChar(std::uint8_t code) {
    resolvePendingWrap();
    Cell& target = storedRow(cursorRow_)[cursorColumn_ - 1];
    target.code = code;
    target.attribute = attribute_;
    changedRows_[cursorRow_ - 1] = true;
    if (cursorColumn_ < columns) {
        moveCursor(cursorRow_, cursorColumn_ + 1);
    } else if (cursorRow_ < scrollBottom) {
        moveCursor(cursorRow_ + 1, 1);
    } else {
        // Past the bottom of the window: the scroll waits for the next output.
        pendingWrapRow_ = cursorRow_;
        moveCursor(scrollBottom, 1);
    }
}

void Screen::eraseBack() {
    int row = cursorRow_;
    int column = cursorColumn_;
    // Erasing takes back the character in column 80 and with it the scroll that was waiting.
    // Otherwise column 1 steps back to column 80 of the row above, and at row 1, column 1 the cell
    // is blanked in place.
    if (pendingWrapRow_ != 0) {
        row = pendingWrapRow_;
        column = columns;
        pendingWrapRow_ = 0;
    } else if (column > 1) {
        --column;
    } else if (row > 1) {
        --row;
        column = columns;
    }
    Cell& target = storedRow(row)[column - 1];
    target.code = ' ';
    target.attribute = attribute_;
    changedRows_[row - 1] = true;
    moveCursor(row, column);
    notify();
}

void Screen::setCursorVisible(bool visible) {
    if (visible != cursorVisible_) {
        cursorVisible_ = visible;
        cursorChanged_ = true;
    }
}

Text Screen::rowText(int row) const {
    Text text(columns, ' ');
    for (int column = 1; column <= columns; ++column)
        text[column - 1] = static_cast<char>(cell(row, column).code);
    return text;
}

Text Screen::trimmedRowText(int row) const {
    Text text = rowText(row);
    // On a blank row the search returns npos, and npos + 1 is 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void Screen::acknowledgeChanges() {
    changedRows_.fill(false);
    cursorChanged_ = false;
}

void Screen::markAllChanged() {
    changedRows_.fill(true);
    cursorChanged_ = true;
}

void Screen::resolvePendingWrap() {
    if (pendingWrapRow_ == 0) return;
    pendingWrapRow_ = 0;
    scrollWindow();
    moveCursor(scrollBottom, 1);
}

void Screen::scrollWindow() {
    // The old row 1 becomes the new row 24.
    windowTop_ = windowTop_ + 1 < scrollBottom ? windowTop_ + 1 : 0;
    // No cell has moved, but each row number now shows another stored row, so all 24 count as
    // changed.
    for (int row = 1; row <= scrollBottom; ++row) changedRows_[row - 1] = true;
    // The slot that now serves as row 24 still holds the old row 1 until it is blanked.
    blankRow(scrollBottom);
}

void Screen::blankRow(int row) {
    // Blanks take the current attribute, so a cleared row shows the current background. The loop
    // fits the row exactly because 80 is a multiple of four.
    const std::uint64_t blanks = fourCells(Cell{' ', attribute_});
    Cell* cells = storedRow(row).data();
    for (int column = 0; column < columns; column += 4)
        std::memcpy(static_cast<void*>(cells + column), &blanks, sizeof blanks);
    changedRows_[row - 1] = true;
}

void Screen::moveCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
    cursorChanged_ = true;
}

void Screen::notify() {
    if (listener_ != nullptr) listener_->afterOutput(*this);
}

Text blanks(int count) {
    if (count < 0) raiseError(error::illegalFunctionCall);
    if (count > maxTextLength) raiseError(error::textTooLong);
    return Text(static_cast<std::size_t>(count), ' ');
}

Text repeatChar(int count, const Text& text) {
    // An empty text is refused even for a count of 0, and text[0] below relies on that. Only the
    // first character is repeated.
    if (count < 0 || text.empty()) raiseError(error::illegalFunctionCall);
    if (count > maxTextLength) raiseError(error::textTooLong);
    return Text(static_cast<std::size_t>(count), text[0]);
}

}  // namespace kw
