// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "numbers/Extended.h"
#include "base/Text.h"

namespace kw {

// One character cell: an 8-bit code and an 8-bit attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
    std::uint8_t code = ' ';
    std::uint8_t attribute = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen;

// Told after each output operation; the terminal front end uses it to mirror
// the screen at a capped frame rate during long output.
class OutputListener {
   public:
    virtual ~OutputListener() = default;
    virtual void afterOutput(Screen& screen) = 0;
};

// The 25x80 text screen: the single truth about what the user sees.
// It knows no terminal; a front end mirrors it.
class Screen {
   public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    static constexpr int scrollBottom = 24;  // rows 1-24 scroll; row 25 never does
    static constexpr std::uint8_t startAttribute = 0x07;

    Screen();

    // --- console operations ---
    void keyLabelsOff();
    void setColours(int foreground, int background);
    void clearScreen();
    void locate(int row, int column);
    void printText(std::string_view text);         // with the fit rule
    void printNumber(Extended value, int digits);  // freeFormat, fit rule
    void newLine();
    void tabTo(int n);
    // Lines of `piecesPerLine` pieces each: printText of every piece of a
    // line, then newLine, with the listener told once at the end. Lines
    // that would scroll out of the window before the last one is written
    // are only counted, not written.
    void printLines(std::span<const std::string_view> pieces, std::size_t piecesPerLine);
    // Of lines of these lengths printed by printLines from here, how many
    // at the start it would only count; countLines counts them as it would,
    // so that only the rest need be given to it.
    std::size_t linesOnlyCounted(std::span<const std::size_t> lineLengths) const;
    void countLines(std::size_t count);

    // Writes characters at the cursor without the fit rule (prompts, echo).
    void writeDirect(std::string_view text);
    void writeChar(std::uint8_t code);
    // Moves the cursor back one cell and blanks it (reply editing).
    void eraseBack();

    // --- state ---
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    bool pendingWrap() const { return pendingWrapRow_ != 0; }
    std::uint8_t attribute() const { return attribute_; }
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool visible);
    bool bottomRowReserved() const { return bottomRowReserved_; }

    const Cell& cell(int row, int column) const { return storedRow(row)[column - 1]; }
    Text rowText(int row) const;         // all 80 codes of a row
    Text trimmedRowText(int row) const;  // without trailing blanks

    // --- change tracking for the front end ---
    bool rowChanged(int row) const { return changedRows_[row - 1]; }
    bool cursorChanged() const { return cursorChanged_; }
    void acknowledgeChanges();
    void markAllChanged();
    void setListener(OutputListener* listener) { listener_ = listener; }

   private:
    using Row = std::array<Cell, columns>;

    // Rows 1-24 are kept as a ring, so that a scroll moves no cells:
    // windowTop_ is where row 1 is stored. Row 25 stays in place.
    const Row& storedRow(int row) const {
        if (row > scrollBottom) return cells_[row - 1];
        const int index = windowTop_ + row - 1;
        return cells_[index < scrollBottom ? index : index - scrollBottom];
    }
    Row& storedRow(int row) { return const_cast<Row&>(std::as_const(*this).storedRow(row)); }

    // Of a run of lines shorter than the width started here, only the
    // last visibleLines can be seen once it is written.
    static constexpr std::size_t visibleLines = scrollBottom - 1;
    bool startsRunOfRows() const {
        return cursorColumn_ == 1 && !pendingWrap() && cursorRow_ <= scrollBottom;
    }
    void writeRun(std::string_view text);
    void advanceLine();
    void advanceLines(std::size_t count);
    void resolvePendingWrap();
    void scrollWindow();
    void blankRow(int row);
    void moveCursor(int row, int column);
    void notify();

    std::array<Row, rows> cells_{};
    int windowTop_ = 0;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    // 0 when no wrap is pending; otherwise the row whose column 80 was just
    // written (the cursor already stands at row 24, column 1).
    int pendingWrapRow_ = 0;
    std::uint8_t attribute_ = startAttribute;
    bool bottomRowReserved_ = false;
    bool cursorVisible_ = false;

    std::array<bool, rows> changedRows_{};
    bool cursorChanged_ = true;
    OutputListener* listener_ = nullptr;
};

// The longest text the program holds.
inline constexpr int maxTextLength = 32767;

Text blanks(int count);
Text repeatChar(int count, const Text& text);

}  // namespace kw
