// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <vector>

#include "base/Failure.h"
#include "console/LineInput.h"

namespace kw {
namespace {

// What the screen showed when a key was asked for: the cursor, the code in
// the cell under it, and the rows changed since the previous key.
struct Seen {
    int row, column;
    std::uint8_t codeUnderCursor;
    std::vector<int> changedRows;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    out << "cursor " << seen.row << "," << seen.column << " on '" << char(seen.codeUnderCursor)
        << "', changed rows";
    for (int row : seen.changedRows) out << " " << row;
    return out;
}

class Keys : public KeySource {
   public:
    explicit Keys(const std::string& text) {
        for (char c : text) keys.push_back(Key{static_cast<std::uint8_t>(c), false});
    }
    Key readKey(Screen& screen) override {
        visibleWhileWaiting = visibleWhileWaiting && screen.cursorVisible();
        Seen now{screen.cursorRow(),
                 screen.cursorColumn(),
                 screen.cell(screen.cursorRow(), screen.cursorColumn()).code,
                 {}};
        for (int row = 1; row <= Screen::rows; ++row)
            if (screen.rowChanged(row)) now.changedRows.push_back(row);
        seen.push_back(now);
        screen.acknowledgeChanges();
        Key key = keys.front();
        keys.pop_front();
        return key;
    }
    std::deque<Key> keys;
    bool visibleWhileWaiting = true;
    std::vector<Seen> seen;  // one entry per key asked for
};

TEST(LineInput, EchoEditAndResult) {
    struct Case {
        const char* name;
        std::string keys;
        std::string reply;
        std::string row5;
    } cases[] = {
        {"plain", "abc\r", "abc", "> abc"},
        {"empty", "\r", "", ">"},
        {"backspace", "abd\bc\r", "abc", "> abc"},
        {"backspace on empty does nothing", "\b\bx\r", "x", "> x"},
        {"escape clears the echo", "hello\x1bok\r", "ok", "> ok"},
        {"escape on empty does nothing", "\x1b\r", "", ">"},
        {"control codes are stored and shown", "\x01\x03\r", "\x01\x03", "> \x01\x03"},
    };
    for (const auto& c : cases) {
        Screen screen;
        Keys keys(c.keys);
        LineReader reader(screen, keys);
        screen.locate(5, 1);
        EXPECT_EQ(reader.lineInput("> "), c.reply) << c.name;
        EXPECT_EQ(screen.trimmedRowText(5), c.row5) << c.name;
        EXPECT_EQ(screen.cursorRow(), 6) << c.name;
        EXPECT_EQ(screen.cursorColumn(), 1) << c.name;
    }
}

TEST(LineInput, LeftKeyEditsLikeBackspace) {
    Screen screen;
    Keys keys("ab");
    keys.keys.push_back(Key{0, true});
    keys.keys.push_back(Key{'c', false});
    keys.keys.push_back(Key{13, false});
    LineReader reader(screen, keys);
    EXPECT_EQ(reader.lineInput(), "ac");
}

TEST(LineInput, KeysWithoutCharacterAreCodeZero) {
    Screen screen;
    Keys keys("a");
    keys.keys.push_back(Key{0, false});
    keys.keys.push_back(Key{13, false});
    LineReader reader(screen, keys);
    EXPECT_EQ(reader.lineInput(), std::string("a\0", 2));
}

TEST(LineInput, BackspaceCrossesRowBoundary) {
    // Six characters on the first row, four on the next; the fifth backspace
    // goes back to column 80 of the first row.
    Screen screen;
    Keys keys("0123456789\b\b\b\b\bX\r");
    LineReader reader(screen, keys);
    screen.locate(10, 75);
    EXPECT_EQ(reader.lineInput(), "01234X");
    EXPECT_EQ(screen.rowText(10).substr(74), "01234X");
    EXPECT_EQ(screen.trimmedRowText(11), "");
    // Before each key: the cursor, what it stands on, and the rows that a
    // front end would have to redraw.
    std::vector<int> allRows;
    for (int row = 1; row <= Screen::rows; ++row) allRows.push_back(row);
    const std::vector<Seen> expected = {
        {10, 75, ' ', allRows},  // a new screen: every row still to draw
        {10, 76, ' ', {10}},    {10, 77, ' ', {10}}, {10, 78, ' ', {10}}, {10, 79, ' ', {10}},
        {10, 80, ' ', {10}},    {11, 1, ' ', {10}},  // the sixth character filled column 80
        {11, 2, ' ', {11}},     {11, 3, ' ', {11}},  {11, 4, ' ', {11}},  {11, 5, ' ', {11}},
        {11, 4, ' ', {11}},     {11, 3, ' ', {11}},  {11, 2, ' ', {11}},  {11, 1, ' ', {11}},
        {10, 80, ' ', {10}},  // the fifth Backspace: back across the boundary, row 11 untouched
        {11, 1, ' ', {10}},   // X in column 80 of the first row
    };
    EXPECT_EQ(keys.seen, expected);
}

TEST(LineInput, BackspaceAfterTheLastCellOfTheWindowDoesNotScroll) {
    // The echo fills column 80 of row 24 (or of row 25): the scroll waits for
    // more output, and Backspace takes that last cell back instead.
    for (const int row : {24, 25}) {
        Screen screen;
        screen.printText("top");
        Keys keys("abcdef\bZ\r");
        LineReader reader(screen, keys);
        screen.locate(row, 75);
        EXPECT_EQ(reader.lineInput(), "abcdeZ") << "row " << row;
        ASSERT_EQ(keys.seen.size(), 9u);
        EXPECT_EQ(keys.seen[6], (Seen{24, 1, ' ', {row}})) << "row " << row << ": f written, no scroll";
        EXPECT_EQ(keys.seen[7], (Seen{row, 80, ' ', {row}})) << "row " << row << ": f taken back";
        EXPECT_EQ(keys.seen[8], (Seen{24, 1, ' ', {row}})) << "row " << row << ": Z written, no scroll";
        // Enter ends the line: only now does the window scroll, once for the
        // pending wrap and once for the line end; row 25 never moves.
        EXPECT_EQ(screen.trimmedRowText(1), "") << "row " << row;
        EXPECT_EQ(screen.rowText(row == 24 ? 22 : 25).substr(74), "abcdeZ") << "row " << row;
        EXPECT_EQ(screen.cursorRow(), 24) << "row " << row;
        EXPECT_EQ(screen.cursorColumn(), 1) << "row " << row;
    }
}

TEST(LineInput, ReplyIsCappedAt255ButEditingStillWorks) {
    Screen screen;
    Keys keys(std::string(300, 'k') + "\b" + "\r");
    LineReader reader(screen, keys);
    screen.locate(1, 1);
    EXPECT_EQ(reader.lineInput(), std::string(254, 'k'));
}

TEST(LineInput, CursorShownOnlyWhileReading) {
    Screen screen;
    Keys keys("x\r");
    LineReader reader(screen, keys);
    reader.lineInput();
    EXPECT_TRUE(keys.visibleWhileWaiting);
    EXPECT_FALSE(screen.cursorVisible());
}

TEST(LineInput, EchoScrollsFromRow24) {
    Screen screen;
    screen.locate(1, 1);
    screen.printText("first");
    Keys keys(std::string(85, 'e') + "\r");
    LineReader reader(screen, keys);
    screen.locate(24, 1);
    reader.lineInput();
    // Once for the 81st character, once for the line end.
    EXPECT_EQ(screen.trimmedRowText(22), std::string(80, 'e'));
    EXPECT_EQ(screen.trimmedRowText(23), "eeeee");
    EXPECT_EQ(screen.trimmedRowText(24), "");
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(PromptedInput, PromptQuestionMarkAndFirstItem) {
    Screen screen;
    Keys keys("  yes please\r");
    LineReader reader(screen, keys);
    screen.locate(23, 10);
    EXPECT_EQ(reader.promptedInput("Ask "), "yes please");
    EXPECT_EQ(screen.trimmedRowText(23), "         Ask ?   yes please");
    EXPECT_EQ(screen.cursorRow(), 24);
}

TEST(PromptedInput, FirstItemRules) {
    struct Case {
        std::string reply, item;
    } cases[] = {
        {"Y,N", "Y"},
        {"  yes please", "yes please"},
        {"\"a,b\" more", "a,b"},
        {"\"open quote", "open quote"},
        {" \t\n 2,3", "2"},
        {"trailing  ,x", "trailing  "},
        {"   ", ""},
        {"", ""},
        {",", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(firstItem(c.reply), c.item) << "reply [" << c.reply << "]";
}

TEST(TextOperations, LeftFindEquals) {
    EXPECT_EQ(leftText("yes", 1), "y");
    EXPECT_EQ(leftText("", 1), "");
    EXPECT_EQ(leftText("ab", 5), "ab");
    EXPECT_EQ(findText(1, "NnYy", ""), 1);
    EXPECT_EQ(findText(1, "NnYy", "Y"), 3);
    EXPECT_EQ(findText(1, "NnYy", "y"), 4);
    EXPECT_EQ(findText(1, "NnYy", "x"), 0);
    EXPECT_EQ(findText(4, "NnYy", "Y"), 0);
    EXPECT_EQ(findText(5, "NnYy", ""), 0);
    EXPECT_EQ(findText(1, "", ""), 0);
    EXPECT_THROW(leftText("a", -1), Failure);
    EXPECT_THROW(findText(0, "a", "a"), Failure);
}

}  // namespace
}  // namespace kw
