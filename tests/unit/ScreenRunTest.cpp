// SPDX-License-Identifier: MIT
// Texts are written a stretch of a row at a time, and the window scrolls as
// a ring of rows: both must leave the screen exactly as writing one
// character at a time onto rows that move does.

#include <gtest/gtest.h>

#include <string>

#include "console/Screen.h"

namespace kw {
namespace {

std::string numbered(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('!' + i % 90);
    return text;
}

void expectSameScreen(const Screen& got, const Screen& expected, const std::string& label) {
    for (int row = 1; row <= Screen::rows; ++row) {
        EXPECT_EQ(got.rowText(row), expected.rowText(row)) << label << ", row " << row;
        for (int column = 1; column <= Screen::columns; ++column) {
            if (got.cell(row, column).attribute != expected.cell(row, column).attribute) {
                ADD_FAILURE() << label << ": attribute at " << row << "," << column;
                return;
            }
        }
    }
    EXPECT_EQ(got.cursorRow(), expected.cursorRow()) << label;
    EXPECT_EQ(got.cursorColumn(), expected.cursorColumn()) << label;
    EXPECT_EQ(got.pendingWrap(), expected.pendingWrap()) << label;
}

TEST(ScreenRun, TextMatchesTheCharactersOneByOneFromEveryStart) {
    const std::size_t lengths[] = {0, 1, 2, 79, 80, 81, 160, 161, 250};
    const int startRows[] = {1, 12, 23, 24, 25};
    for (const int row : startRows) {
        for (int column = 1; column <= Screen::columns; ++column) {
            for (const bool pending : {false, true}) {
                // With a wrap pending the start position does not matter.
                if (pending && (row != 1 || column != 1)) continue;
                for (const std::size_t length : lengths) {
                    Screen bulk;
                    Screen single;
                    for (Screen* screen : {&bulk, &single}) {
                        screen->setColours(15, 1);
                        screen->clearScreen();
                        screen->writeDirect(numbered(200));  // something to scroll away
                        screen->setColours(14, 4);
                        if (pending) {
                            // The last cell of row 24: the scroll now waits.
                            screen->locate(24, 80);
                            screen->writeChar('P');
                        } else {
                            screen->locate(row, column);
                        }
                    }
                    const std::string text = numbered(length);
                    bulk.writeDirect(text);
                    for (char c : text) single.writeChar(static_cast<std::uint8_t>(c));
                    expectSameScreen(bulk, single,
                                     "start " + std::to_string(row) + "," + std::to_string(column) +
                                         (pending ? " with a wrap pending" : "") + ", length " +
                                         std::to_string(length));
                }
            }
        }
    }
}

TEST(ScreenRun, ManyScrollsKeepTheLatestRowsInOrderAndRowTwentyFiveInPlace) {
    Screen screen;
    screen.locate(25, 1);
    screen.writeDirect("bottom row");
    screen.locate(1, 1);
    for (int line = 1; line <= 100; ++line) {
        screen.printText("line " + std::to_string(line));
        screen.newLine();
    }
    // 100 lines and the empty row the last line end leaves.
    for (int row = 1; row <= 23; ++row)
        EXPECT_EQ(screen.trimmedRowText(row), "line " + std::to_string(77 + row)) << "row " << row;
    EXPECT_EQ(screen.trimmedRowText(24), "");
    EXPECT_EQ(screen.trimmedRowText(25), "bottom row");
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

}  // namespace
}  // namespace kw
