// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ErrorOf.h"
#include "base/Failure.h"
#include "console/Screen.h"

namespace kw {
namespace {

using test::errorOf;

// One start position and text length, with the cell where the first character must appear: either
// the start cell itself, or column 1 of the next row when the text moves as a whole.
struct CursorCase {
    const char* name;
    int row, column;
    int textLength;
    int wantRow, wantColumn;  // where the first character lands
};

TEST(ScreenFitRule, MovesWholeItemToNextRowOnlyWhenItFits) {
    // A text moves when it is too long for the rest of its row but not longer than a full row.
    // From column 61, 20 characters end at 61 + 20 - 1 = 80 and stay; from column 70, 21 would end
    // at 90, so they go to row 6. 85 characters fit no row, so moving them would gain nothing and
    // they start where the cursor is.
    const CursorCase cases[] = {
        {"fits exactly to column 80", 5, 61, 20, 5, 61},
        {"21 characters at column 70 move", 5, 70, 21, 6, 1},
        {"85 characters at column 70 wrap in place", 5, 70, 85, 5, 70},
        {"80 characters at column 2 move", 5, 2, 80, 6, 1},
        {"one character at column 80 stays", 5, 80, 1, 5, 80},
    };
    for (const auto& c : cases) {
        Screen screen;
        screen.locate(c.row, c.column);
        screen.printText(std::string(static_cast<std::size_t>(c.textLength), 'x'));
        EXPECT_EQ(screen.cell(c.wantRow, c.wantColumn).code, 'x') << c.name;
        // A blank to the left shows that the text did not start earlier than wanted. Column 1 has
        // no cell to its left, so the moved texts skip this check.
        if (c.wantColumn > 1) {
            EXPECT_EQ(screen.cell(c.wantRow, c.wantColumn - 1).code, ' ') << c.name;
        }
    }
}

// Columns 70 to 80 hold 80 - 70 + 1 = 11 characters. The other 85 - 11 = 74 go to row 6 and leave
// the cursor in column 75.
TEST(ScreenFitRule, EightyFiveCharactersAtColumn70WrapAfterEleven) {
    Screen screen;
    screen.locate(5, 70);
    screen.printText(std::string(85, 'y'));
    // Rows and columns count from 1 but substr counts from 0, so offset 69 is column 70.
    EXPECT_EQ(screen.rowText(5).substr(69), std::string(11, 'y'));
    EXPECT_EQ(screen.rowText(6).substr(0, 74), std::string(74, 'y'));
    EXPECT_EQ(screen.cursorRow(), 6);
    EXPECT_EQ(screen.cursorColumn(), 75);
}

// An empty text must not trigger a move or a line end, even this close to the end of the row.
TEST(ScreenFitRule, EmptyTextWritesNothingAndKeepsCursor) {
    Screen screen;
    screen.locate(7, 79);
    screen.printText("");
    EXPECT_EQ(screen.cursorRow(), 7);
    EXPECT_EQ(screen.cursorColumn(), 79);
}

// Filling column 80 above row 24 takes the cursor to the next row at once, with no wrap left
// pending. The newLine that follows is therefore a second line end: it leaves row 2 empty and "b"
// lands on row 3.
TEST(ScreenNewLine, TextEndingInColumn80ThenNewLineLeavesEmptyRow) {
    Screen screen;
    screen.printText(std::string(80, 'a'));
    EXPECT_EQ(screen.cursorRow(), 2);
    screen.newLine();
    screen.printText("b");
    EXPECT_EQ(screen.trimmedRowText(2), "");
    EXPECT_EQ(screen.trimmedRowText(3), "b");
}

// 82 characters are more than a row, so they wrap in place. Two of them already stand on row 2, so
// newLine ends that row and goes to row 3 without leaving an empty one.
TEST(ScreenNewLine, EightyTwoCharactersPutTwoOnTheNextRow) {
    Screen screen;
    screen.printText(std::string(80, 'a') + "st");
    EXPECT_EQ(screen.trimmedRowText(2), "st");
    screen.newLine();
    EXPECT_EQ(screen.cursorRow(), 3);
}

// After the last cell of row 24 is written, the cursor already reads row 24, column 1, but the
// scroll is held back and "z" is still on row 24. What comes next decides whether the scroll
// happens.
TEST(ScreenScroll, PendingWrapScrollsOnlyWhenMoreOutputFollows) {
    Screen screen;
    screen.locate(1, 1);
    screen.printText("top");
    screen.locate(24, 80);
    screen.printText("z");
    EXPECT_TRUE(screen.pendingWrap());
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);

    // The copy starts from the same pending state, so both outcomes can be tried. Here locate
    // drops the wrap, and no row moves.
    Screen moved = screen;
    moved.locate(5, 1);
    EXPECT_FALSE(moved.pendingWrap());
    EXPECT_EQ(moved.trimmedRowText(1), "top");
    EXPECT_EQ(moved.cell(24, 80).code, 'z');

    // More output carries out the waiting scroll first: "top" leaves row 1, "z" rises to row 23,
    // and only then is "q" written on row 24.
    screen.printText("q");
    EXPECT_EQ(screen.trimmedRowText(1), "");
    EXPECT_EQ(screen.cell(23, 80).code, 'z');
    EXPECT_EQ(screen.trimmedRowText(24), "q");
}

// eraseBack at the edges of the screen: from column 1 to column 80 of the
// row above, never back from row 1, column 1, and after a pending wrap back
// to the cell just written (row 24 or 25), with no scroll. Only the row of
// the blanked cell changes.
TEST(ScreenEraseBack, EdgesOfTheScreen) {
    // The wanted cell is the written one in each case, because eraseBack must undo the cursor's
    // step. After a character at row 5, column 80 the cursor is at row 6, column 1, so going back
    // has to cross the row edge.
    struct Case {
        const char* name;
        int row, column;  // where one character is written first
        int wantRow, wantColumn;
    } cases[] = {
        {"within a row", 5, 10, 5, 10},
        {"from column 1 back to column 80 of the row above", 5, 80, 5, 80},
        {"first cell of the screen", 1, 1, 1, 1},
        {"column 80 of row 24: pending wrap", 24, 80, 24, 80},
        {"column 80 of row 25: pending wrap", 25, 80, 25, 80},
    };
    for (const auto& c : cases) {
        Screen screen;
        screen.setColours(15, 1);
        screen.locate(c.row, c.column);
        screen.printText("x");
        // Printing has marked rows as changed too. Clearing those marks first makes rowChanged
        // report the work of eraseBack alone.
        screen.acknowledgeChanges();
        screen.eraseBack();
        EXPECT_EQ(screen.cursorRow(), c.wantRow) << c.name;
        EXPECT_EQ(screen.cursorColumn(), c.wantColumn) << c.name;
        EXPECT_FALSE(screen.pendingWrap()) << c.name;
        // The blank takes the current colours: background 1 times 16 plus foreground 15 is 0x1F.
        EXPECT_EQ(screen.cell(c.wantRow, c.wantColumn), (Cell{' ', 0x1F})) << c.name;
        for (int row = 1; row <= Screen::rows; ++row)
            EXPECT_EQ(screen.rowChanged(row), row == c.wantRow) << c.name << ", row " << row;
    }
    // Nothing before row 1, column 1: the cursor stays and the cell is blanked.
    Screen screen;
    screen.printText("y");
    screen.locate(1, 1);
    screen.acknowledgeChanges();
    screen.eraseBack();
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.cell(1, 1).code, ' ');
    EXPECT_TRUE(screen.rowChanged(1));
    EXPECT_FALSE(screen.rowChanged(2));
}

// A line end on row 25 goes to row 24 and scrolls the rows above 25 by one, so "second" rises from
// row 2 to row 1 while "bottom" stays.
TEST(ScreenScroll, RowTwentyFiveNeverScrolls) {
    Screen screen;
    screen.locate(25, 1);
    screen.printText("bottom");
    screen.locate(2, 1);
    screen.printText("second");
    screen.locate(25, 10);
    screen.newLine();
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.trimmedRowText(1), "second");
    EXPECT_EQ(screen.trimmedRowText(25), "bottom");
}

// The new row 24 gets background 4 times 16 plus foreground 14, which is 0x4E. Row 1 now shows the
// former row 2, which was never painted, so it keeps the start attribute: setting colours does not
// repaint existing cells.
TEST(ScreenScroll, ScrolledRowIsFilledInCurrentAttribute) {
    Screen screen;
    screen.setColours(14, 4);
    screen.locate(24, 1);
    screen.newLine();
    EXPECT_EQ(screen.cell(24, 40).attribute, 0x4E);
    EXPECT_EQ(screen.cell(1, 1).attribute, Screen::startAttribute);
}

// For n from 1 to 256 the target column is (n - 1) mod 80 + 1, so 85 gives 84 mod 80 + 1 = 5. A
// cursor already beyond the target ends the line first, which is why column 9 with n = 5 finishes
// on row 2.
TEST(ScreenTab, TargetsAndLineEnds) {
    struct Case {
        int startColumn, n, wantRow, wantColumn;
    } cases[] = {
        {1, 5, 1, 5},                                     // four blanks
        {9, 5, 2, 5},                                     // past the target: line end first
        {5, 5, 1, 5},                                     // already there
        {1, 85, 1, 5},                                    // 85 targets column 5
        {3, 0, 2, 1},                                     // out of range means column 1
        {3, 257, 2, 1}, {1, 80, 1, 80}, {1, 256, 1, 16},  // the last n in range: (256 - 1) mod 80 + 1
    };
    for (const auto& c : cases) {
        Screen screen;
        screen.locate(1, c.startColumn);
        screen.tabTo(c.n);
        EXPECT_EQ(screen.cursorRow(), c.wantRow) << "n=" << c.n << " from " << c.startColumn;
        EXPECT_EQ(screen.cursorColumn(), c.wantColumn) << "n=" << c.n << " from " << c.startColumn;
    }
}

TEST(ScreenColours, AttributeBitsAndErrors) {
    Screen screen;
    EXPECT_EQ(screen.attribute(), 0x07);
    screen.setColours(15, 1);
    EXPECT_EQ(screen.attribute(), 0x1F);
    // 18 is 16 + 2, so the blink bit 0x80 is set and the foreground is 2. Background 9 keeps 9 - 8
    // = 1, which adds 0x10, and together they make 0x92.
    screen.setColours(18, 9);  // blinking green on blue (background keeps low three bits)
    EXPECT_EQ(screen.attribute(), 0x92);
    // The foreground may be at most 31 and the background at most 15. A refused call changes
    // neither half of the attribute, as the check after both calls shows.
    EXPECT_EQ(errorOf([&] { screen.setColours(32, 1); }), 5);
    EXPECT_EQ(errorOf([&] { screen.setColours(1, 16); }), 5);
    EXPECT_EQ(screen.attribute(), 0x92);
    Screen fresh;
    fresh.setColours(16, 1);  // the first blinking foreground: black
    EXPECT_EQ(fresh.attribute(), 0x90);
}

TEST(ScreenClear, PaintsAllRowsAndHomesCursor) {
    Screen screen;
    screen.setColours(15, 1);
    screen.keyLabelsOff();
    // Writing the last cell of row 25 leaves a wrap pending, so clearScreen has both a character
    // on that row to remove and a pending wrap to cancel.
    screen.locate(25, 80);
    screen.printText("x");
    screen.clearScreen();
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(screen.cell(row, column), (Cell{' ', 0x1F})) << row << "," << column;
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_FALSE(screen.pendingWrap());
}

TEST(ScreenLocate, RejectsPositionsOffScreenWithoutMoving) {
    Screen screen;
    screen.locate(3, 4);
    // Each position is one step outside a different edge. The first pair is spelled out because it
    // fixes the element type from which the other braces are built.
    for (const auto& position : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
        // Plain names: clang 14 cannot capture a structured binding in a lambda.
        const int row = position.first;
        const int column = position.second;
        EXPECT_EQ(errorOf([&] { screen.locate(row, column); }), 5) << row << "," << column;
        EXPECT_EQ(screen.cursorRow(), 3);
        EXPECT_EQ(screen.cursorColumn(), 4);
    }
}

TEST(ScreenText, BlanksAndRepeatChar) {
    EXPECT_EQ(blanks(0), "");
    EXPECT_EQ(blanks(78), std::string(78, ' '));
    // Only the first character of the pattern is repeated. An empty pattern has none to repeat and
    // is refused with error 5, like a negative count, while a length over the limit is error 15.
    EXPECT_EQ(repeatChar(78, "*-"), std::string(78, '*'));
    EXPECT_EQ(errorOf([] { repeatChar(-1, "*"); }), 5);
    EXPECT_EQ(errorOf([] { repeatChar(3, ""); }), 5);
    EXPECT_EQ(errorOf([] { blanks(maxTextLength + 1); }), 15);
    EXPECT_EQ(errorOf([] { repeatChar(maxTextLength + 1, "*"); }), 15);
}

TEST(ScreenText, ControlCodesAreStoredAsGlyphs) {
    Screen screen;
    // Carriage return, line feed and bell have no effect of their own here: four codes fill four
    // cells, and the cursor stops in column 5 of the same row.
    screen.printText(std::string("\x01\x0d\x0a\x07", 4));
    EXPECT_EQ(screen.cell(1, 1).code, 0x01);
    EXPECT_EQ(screen.cell(1, 2).code, 0x0d);
    EXPECT_EQ(screen.cell(1, 3).code, 0x0a);
    EXPECT_EQ(screen.cursorColumn(), 5);
}

// printLines against the same lines printed piece by piece: every cell,
// the cursor and the pending wrap alike, from starts and with lines that
// take the quick way and lines that do not.
TEST(ScreenLines, SameScreenAsPieceByPiece) {
    struct Case {
        const char* name;
        int row, column;  // where the lines start; 0 leaves a wrap pending
        std::size_t count;
        std::size_t longEvery;  // every n-th line is of `longLength` (0: none)
        std::size_t longLength;
    };
    // The counts sit on either side of the first scroll. From row 3, 21 lines leave the cursor on
    // row 24 with nothing scrolled, and the 22nd line end scrolls once; from row 1 the same step
    // lies between 23 and 24 lines.
    const Case cases[] = {
        {"no lines", 3, 1, 0, 0, 0},
        {"one line", 3, 1, 1, 0, 0},
        {"lines that fit below", 3, 1, 21, 0, 0},
        {"one line to scroll", 3, 1, 22, 0, 0},
        {"a window's worth", 1, 1, 23, 0, 0},
        {"a window and one more", 1, 1, 24, 0, 0},
        {"many from the top", 1, 1, 1000, 0, 0},
        {"many from the bottom", 24, 1, 1000, 0, 0},
        {"a few from the bottom", 24, 1, 5, 0, 0},
        {"from the middle of a row", 5, 30, 100, 0, 0},
        {"from row 25", 25, 1, 40, 0, 0},
        {"after a pending wrap", 0, 0, 60, 0, 0},
        {"lines of 80", 2, 1, 300, 7, 80},
        {"lines that wrap", 2, 1, 300, 11, 85},
        {"a long line near the end", 2, 1, 100, 97, 120},
        {"every line long", 2, 1, 50, 1, 81},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        // Each line is four pieces: a body, its number, blanks that bring the number to six
        // characters, and an empty piece. An ordinary line thus has 70 + 6 = 76 characters. The
        // number is taken mod 1000, so it has at most three digits and the count of blanks cannot
        // go below zero.
        for (std::size_t line = 0; line < c.count; ++line) {
            const char mark = static_cast<char>('!' + line % 90);
            const bool isLong = c.longEvery != 0 && line % c.longEvery == c.longEvery - 1;
            texts.push_back(isLong ? std::string(c.longLength - 9, mark) : std::string(70, mark));
            texts.push_back(std::to_string(line % 1000));
            texts.push_back(std::string(6 - texts.back().size(), ' '));
            texts.push_back("");
        }
        // The views point into the strings, so they are made once texts is complete; a later
        // push_back could move the strings and leave the views dangling.
        std::vector<std::string_view> pieces(texts.begin(), texts.end());
        Screen one;
        Screen lines;
        Screen counted;  // the lines only counted, then the rest printed
        for (Screen* screen : {&one, &lines, &counted}) {
            // The old rows differ from the new lines in colour as well as text, so a cell wrongly
            // kept or wrongly cleared shows up in the comparison.
            screen->setColours(3, 1);
            for (int row = 1; row <= Screen::rows; ++row) {
                screen->locate(row, 1);
                screen->writeDirect("old row " + std::to_string(row));
            }
            screen->setColours(14, 0);
            if (c.row == 0) {
                // Six characters from column 75 end exactly in column 80 of row 24, which leaves
                // the wrap pending.
                screen->locate(24, 75);
                screen->writeDirect("abcdef");
            } else {
                screen->locate(c.row, c.column);
            }
        }
        // The reference applies the fit rule to each piece, not to the whole line. Starting at
        // column 30, the 70-character body would end at column 99, so it moves to the next row
        // before it is written.
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            one.printText(pieces[i]);
            if (i % 4 == 3) one.newLine();
        }
        lines.printLines(pieces, 4);
        std::vector<std::size_t> lengths;
        for (std::size_t i = 0; i < pieces.size(); i += 4)
            lengths.push_back(pieces[i].size() + pieces[i + 1].size() + pieces[i + 2].size() +
                              pieces[i + 3].size());
        // Asks how many leading lines will have scrolled away by the end and so need no drawing.
        // Of 1000 lines from row 1, the last 23 remain above the empty row 24, so 977 need only be
        // counted.
        const std::size_t onlyCounted = counted.linesOnlyCounted(lengths);
        // The name is a C string, so comparing it directly would compare pointers; the string_view
        // compares the characters.
        if (std::string_view(c.name) == "many from the top") {
            EXPECT_EQ(onlyCounted, 1000u - 23u) << c.name;
        }
        // Counting comes before printing because the remaining lines continue from where the
        // counted ones end. Each skipped line is four pieces, hence the offset times 4.
        counted.countLines(onlyCounted);
        counted.printLines(std::span(pieces).subspan(onlyCounted * 4), 4);
        for (const Screen* screen : {&lines, &counted}) {
            const char* way = screen == &lines ? "all lines" : "counted, then the rest";
            for (int row = 1; row <= Screen::rows; ++row)
                for (int column = 1; column <= Screen::columns; ++column)
                    ASSERT_EQ(screen->cell(row, column), one.cell(row, column))
                        << c.name << ", " << way << ", at row " << row << ", column " << column;
            EXPECT_EQ(screen->cursorRow(), one.cursorRow()) << c.name << ", " << way;
            EXPECT_EQ(screen->cursorColumn(), one.cursorColumn()) << c.name << ", " << way;
            EXPECT_EQ(screen->pendingWrap(), one.pendingWrap()) << c.name << ", " << way;
        }
    }
}

// The lines are one output: the listener hears of them once, when the
// screen shows the last.
TEST(ScreenLines, ListenerToldOnceAtTheEnd) {
    // Copies row 23 at the moment of the call, so the text shows whether the listener was called
    // before or after the last line was on the screen. It is declared before the screen that
    // points to it and so outlives it.
    struct Counter final : OutputListener {
        int calls = 0;
        std::string lastRow;
        void afterOutput(Screen& screen) override {
            ++calls;
            lastRow = screen.trimmedRowText(23);
        }
    } counter;
    Screen screen;
    screen.setListener(&counter);
    std::vector<std::string> texts;
    for (int line = 0; line < 500; ++line) texts.push_back("line " + std::to_string(line));
    const std::vector<std::string_view> pieces(texts.begin(), texts.end());
    // With one piece to a line, 500 lines leave 477 to 499 on rows 1 to 23, and the last line end
    // leaves row 24 empty.
    screen.printLines(pieces, 1);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.lastRow, "line 499");
    EXPECT_EQ(screen.trimmedRowText(1), "line 477");
    EXPECT_EQ(screen.trimmedRowText(24), "");
}

// The value is refused with error 6 before any output, so neither the row nor the cursor shows a
// trace of the failed call.
TEST(ScreenNumber, NonFiniteIsOverflowAndWritesNothing) {
    Screen screen;
    screen.locate(4, 4);
    EXPECT_EQ(errorOf([&] { screen.printNumber(std::numeric_limits<double>::infinity(), 7); }), 6);
    EXPECT_EQ(screen.trimmedRowText(4), "");
    EXPECT_EQ(screen.cursorColumn(), 4);
}

}  // namespace
}  // namespace kw
