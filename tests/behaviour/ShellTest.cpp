// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "Headless.h"
#include "base/Failure.h"
#include "shell/Program.h"

namespace kw::test {
namespace {

// The whole menu screen as snapshot() gives it: a two-digit row number, a bar and the row's text,
// with blank rows left out and trailing blanks dropped. Comparing against it therefore also proves
// that the rows not listed are blank. The blank after the question mark on row 23 cannot show
// here.
const char* const menuSnapshot =
    "03|                             Kestrelwave Optics\n"
    "10|                   1 . . . Calculate Single Point\n"
    "12|                   2 . . . Tabulate for range of Distances\n"
    "14|                   3 . . . Tabulate for range of EFL's\n"
    "16|                   4 . . . End Program\n"
    "23|         Enter Number of Option you Require ?\n";

// No key is typed, so the run stops at the first page while it waits for Enter, and the checks
// read the screen as it stands at that point.
TEST(TitlePages, TitlePageLayout) {
    HeadlessProgram program;
    EXPECT_FALSE(program.run());
    const std::string snapshot = program.snapshot();
    EXPECT_EQ(program.row(1), "                             Kestrelwave Optics V 1.0");
    EXPECT_EQ(program.row(9), std::string(78, '*'));
    EXPECT_EQ(program.row(23), "                   Press <ENTER> to continue ?");
    for (int blankRow : {2, 8, 10, 14, 18, 22, 24, 25}) EXPECT_EQ(program.row(blankRow), "") << blankRow;
    // Notice lines: centred on rows 3-7, from column 5 on rows 11-13, 15-17, 19-21.
    for (int row = 3; row <= 7; ++row) {
        const std::string line = program.row(row);
        const std::size_t first = line.find_first_not_of(' ');
        // Stops the test on a blank row, since the length computed from npos below would wrap
        // around to a meaningless number.
        ASSERT_NE(first, std::string::npos) << row;
        const std::size_t length = line.size() - first;
        // Columns count from 1 while first counts from 0, hence the + 1. A line of 20 characters
        // must start at column 41 - 10 = 31, leaving 30 blanks on each side. One of 21 starts
        // there too, because the division drops the half.
        EXPECT_EQ(first + 1, 41 - length / 2) << "row " << row << " is not centred";
    }
    for (int row : {11, 12, 13, 15, 16, 17, 19, 20, 21}) {
        const std::string line = program.row(row);
        // Guards the index below: line[4] may be read only when the row reaches column 5.
        ASSERT_GT(line.size(), 4u) << row;
        EXPECT_EQ(line.substr(0, 4), "    ") << row;
        EXPECT_NE(line[4], ' ') << row;
        EXPECT_LE(line.size(), 73u) << row;
    }
    // Row numbers and line breaks stand between the rows of a snapshot, so this also requires the
    // two words to share one row.
    EXPECT_NE(snapshot.find("MIT License"), std::string::npos);
    // The last notice names where the licence is installed (the package test
    // checks the file is there).
    EXPECT_EQ(program.row(21).substr(0, 18), "    WARRANTY; see ") << program.row(21);
}

TEST(TitlePages, DescriptionPageThenMenu) {
    HeadlessProgram program;
    program.keys.type("anything\r");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.snapshot(),
              "02|                             Kestrelwave Optics\n"
              "04|    This program calculates the radius and location of the laser beam\n"
              "05|waist produced by focussing a laser beam with a thin lens, and compares this\n"
              "06|location to geometrical focus properties of the lens.\n"
              "08|     To use the program, you must enter the EFL (effective focal length)\n"
              "09|of the lens, the size and distance to the laser's beam waist and the\n"
              "10|wavelength, ALL in the SAME UNITS (mm are generally convenient).  The\n"
              "11|program will then compute the distance to the NEW Beam Waist (i.e. after\n"
              "12|focus), the location of the geometrical image of the laser beam waist,\n"
              "13|the DISTANCE between these two locations, the distance of the new beam\n"
              "14|waist from the paraxial focus (EFL) of the lens and, the new Beam Waist\n"
              "15|radius.\n"
              "17|     The program includes options for tabulating the results of these\n"
              "18|calculations over a range of Distances (from the laser beam waist) or\n"
              "19|over a range of EFL's for the lens.  In either case, you must enter a\n"
              "20|starting and final value for the characteristic you wish to vary, and\n"
              "21|the interval between calculations.\n"
              "23|                   Press <ENTER> to begin program ?\n");
    // One Enter leaves a title page. Should the script hold more Enters than are still needed, the
    // menu takes them as empty replies and refuses them, which leaves its snapshot unchanged.
    program.keys.type(std::string(skipTitlePages));
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.snapshot(), menuSnapshot);
}

TEST(MainMenu, EveryCellBrightWhiteOnBlue) {
    HeadlessProgram program;
    program.keys.type(skipTitlePages);
    EXPECT_FALSE(program.run());
    // Goes cell by cell because a snapshot holds text alone. In the attribute the high digit 1 is
    // the blue background and the low digit F the bright white foreground, and blank cells must
    // carry it too.
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(program.screen.cell(row, column).attribute, 0x1F) << row << "," << column;
    EXPECT_EQ(program.screen.cursorRow(), 23);
    // The prompt fills columns 10 to 45 and a blank follows at 46, so the reply starts at 47.
    EXPECT_EQ(program.screen.cursorColumn(), 47);
    EXPECT_TRUE(program.screen.cursorVisible());
}

// The limits apply to the reply before it is rounded: 0.99 and 4.01 are refused although they
// would round to the valid options 1 and 4. Text without a number and an empty reply are refused
// in the same way, without an error screen.
TEST(MainMenu, RejectedRepliesBlankOnlyRow23) {
    for (const char* reply : {"0", "0.99", "-2", "4.01", "5", "abc", ""}) {
        HeadlessProgram program;
        program.keys.type(skipTitlePages);
        program.keys.typeLine(reply);
        EXPECT_FALSE(program.run());
        EXPECT_EQ(program.snapshot(), menuSnapshot) << "reply [" << reply << "]";
        EXPECT_EQ(program.screen.cursorColumn(), 47) << reply;
        // The rejection blanks columns 1 to 78 only.
        EXPECT_EQ(program.screen.cell(23, 79).code, ' ');
    }
}

TEST(MainMenu, RejectionBlanksColumns1To78Only) {
    HeadlessProgram program;
    program.keys.type(skipTitlePages);
    // The echo runs from column 47 to column 79; column 78 is blanked, 79 not.
    program.keys.typeLine("0" + std::string(30, ' ') + "yx");
    EXPECT_FALSE(program.run());
    // Index 76 is column 77. The 0 stands at column 47 and the 30 blanks at 48 to 77, which puts y
    // at 78 and x at 79, so the blanking removes y and leaves x.
    EXPECT_EQ(program.screen.rowText(23).substr(76), "  x ");
    EXPECT_EQ(program.row(23).substr(0, 46), "         Enter Number of Option you Require ? ");
}

// Which mode an accepted reply selects, told apart by the prompts they ask.
TEST(MainMenu, DispatchRoundsHalfToEven) {
    struct Case {
        const char* reply;
        int mode;  // 0: the run ends
    } cases[] = {
        {"1", 1},    {"1.4", 1}, {"1.5", 2}, {"2", 2}, {"2.5", 2},        {"2,3", 2},
        {"2.51", 3}, {"3", 3},   {"3.5", 0}, {"4", 0}, {"4.00000001", 0}, {"  1", 1},
    };
    for (const auto& c : cases) {
        HeadlessProgram program;
        program.keys.type(skipTitlePages);
        program.keys.typeLine(c.reply);
        // Two Enters keep the first two values and bring modes 1 and 2 to their third prompt, on
        // row 9, where their texts differ. Mode 3 already differs on row 7. After option 4 the run
        // has ended and these keys have no effect.
        program.keys.type("\r\r");
        const auto status = program.run();
        switch (c.mode) {
            case 0:
                EXPECT_EQ(status, 0) << c.reply;
                EXPECT_EQ(program.row(3), "                             Kestrelwave Optics") << c.reply;
                EXPECT_EQ(program.row(10), "                   1 . . . Calculate Single Point") << c.reply;
                break;
            case 1:
                EXPECT_EQ(program.row(9), "         Enter Distance to Beam Waist [ 0 ]") << c.reply;
                break;
            case 2: EXPECT_EQ(program.row(9), "         Enter Beam Waist Radius [ 0 ]") << c.reply; break;
            case 3:
                EXPECT_EQ(program.row(7), "         Enter DISTANCE to Beam Waist [ 0 ]") << c.reply;
                break;
        }
    }
}

TEST(MainMenu, OptionFourLeavesTheMenuAndReplyVisible) {
    HeadlessProgram program;
    program.keys.type(skipTitlePages);
    program.keys.typeLine("4");
    EXPECT_EQ(program.run(), 0);
    EXPECT_EQ(program.row(23), "         Enter Number of Option you Require ? 4");
    // The Enter after the 4 moves the cursor to the next line and nothing clears the screen, so
    // later output starts below the menu.
    EXPECT_EQ(program.screen.cursorRow(), 24);
    EXPECT_EQ(program.screen.cursorColumn(), 1);
}

// 1e39 is larger than a single can hold, so it fails with error 6 (overflow) instead of being
// refused as out of range like 5.
TEST(ErrorTrap, OverflowingMenuReplyThenMenuAgain) {
    HeadlessProgram program;
    program.keys.type(skipTitlePages);
    program.keys.typeLine("1e39");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.snapshot(),
              "10|              Error No. 6  has occurred at location 185\n"
              "20|         Press <ENTER> to start over?\n");
    // Reads the untrimmed row from column 15, so that the blank after the location number is part
    // of the comparison.
    EXPECT_EQ(program.screen.rowText(10).substr(14, 42), "Error No. 6  has occurred at location 185 ");
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(program.screen.cell(row, column).attribute, 0x1F);
    // The text typed here is ignored, and the restart goes straight to the menu without the title
    // pages.
    program.keys.typeLine("whatever");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.snapshot(), menuSnapshot);
}

TEST(ErrorTrap, AnyNumberOfFailuresInARun) {
    // Each failure reaches the trap with its own location, and each Enter
    // there gives the whole menu back.
    HeadlessProgram program;
    program.keys.type(skipTitlePages);
    // Both signs are used because a negative overflow must reach the trap as well, not be refused
    // as a number below 1.
    const char* replies[] = {"-1e40", "1e39", "-1e40", "1e39", "-1e40"};
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        program.keys.typeLine(reply);
        EXPECT_FALSE(program.run());
        EXPECT_EQ(program.snapshot(),
                  "10|              Error No. 6  has occurred at location 185\n"
                  "20|         Press <ENTER> to start over?\n");
        program.keys.typeLine("");
        EXPECT_FALSE(program.run());
        EXPECT_EQ(program.snapshot(), menuSnapshot);
    }
    // After five trapped failures the menu must still take a valid option and end the run
    // normally.
    program.keys.typeLine("4");
    EXPECT_EQ(program.run(), 0);
}

}  // namespace
}  // namespace kw::test

namespace kw::test {
namespace {

// Keys from a script; once it is used up, reading a key fails as a console
// service would, which puts a failure inside the error trap.
class FailingKeys : public KeySource {
   public:
    // The whole script is queued at once, so an empty queue in readKey means that it is used up.
    explicit FailingKeys(const std::string& script) { keys_.type(script); }
    Key readKey(Screen& screen) override {
        if (keys_.empty()) raiseError(error::illegalFunctionCall);
        return keys_.readKey(screen);
    }

   private:
    ScriptedKeys keys_;
};

// The trap must not catch a failure of its own, or it could go round forever. The second failure
// has to leave runProgram as an exception that carries its own number and location, not those of
// the overflow being reported.
TEST(ErrorTrap, FailureWhileTheTrapRunsEndsTheRun) {
    Screen screen;
    // The script ends with the reply that overflows, so the next key asked for is the Enter on the
    // error screen, and that read fails.
    FailingKeys keys(std::string(skipTitlePages) + "1e39\r");
    MemoryPrinter printer;
    FixedClock clock{2026, 12, 22};
    try {
        runProgram(Devices{screen, keys, printer, clock});
        // Reached only when runProgram returns, which would mean that the second failure was
        // swallowed.
        FAIL() << "the run went on after a failure inside the error trap";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.errorNumber(), 5);
        EXPECT_EQ(failure.location(), 3010);
    }
    // The screen still reports the first failure, at 185, so the trap had written its message
    // before the key read failed.
    EXPECT_EQ(screen.trimmedRowText(10), "              Error No. 6  has occurred at location 185");
}

}  // namespace
}  // namespace kw::test
