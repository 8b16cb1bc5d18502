// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "Headless.h"

namespace kw::test {
namespace {

// A row text with `text` starting at `column`.
std::string at(int column, const std::string& text) { return std::string(column - 1, ' ') + text; }

// A result line: the label at column 20, the value text from column 50.
std::string result(const std::string& label, const std::string& value) {
    std::string line = at(20, label);
    // Pads to 49 columns so that the value text starts at column 50. That column holds the minus
    // sign or a blank, which puts the first character of a positive number at 51. A label may have
    // at most 30 characters, as a longer one would be cut here.
    line.resize(49, ' ');
    return line + value;
}

// Queues keys and runs nothing, so a test can add its input before it calls run(). The first key
// typed afterwards goes to the wavelength prompt.
HeadlessProgram& startSinglePoint(HeadlessProgram& program) {
    program.keys.type(skipTitlePages);
    program.keys.typeLine("1");
    return program;
}

// The replies go in the order of the prompts on rows 5, 7, 9 and 11. An empty string is a bare
// Enter and keeps the value shown in brackets. A distance that comes out as 0 raises a warning
// that takes the next reply, so the radius would be lost.
void typeInputs(HeadlessProgram& program, const char* wavelength, const char* efl, const char* distance,
                const char* radius) {
    for (const char* reply : {wavelength, efl, distance, radius}) program.keys.typeLine(reply);
}

// Inputs and results are held as text, so that a case pins the number format along with the value.
// Fractions have no leading zero, as in .0326133, and one that would need more than seven decimals
// takes an exponent, as in 3.014868E-2.
struct ResultCase {
    const char* name;
    const char* wavelength;
    const char* efl;
    const char* distance;
    const char* radius;
    const char* values[5];  // rows 14 to 18, as the free format writes them (trailing blank dropped)
};

// The two distances are limited to 999999 either way, and the differences are taken afterwards
// without a limit of their own. With the distance equal to the EFL the geometrical focus becomes
// 999999, so the shift is 100 - 999999 = -999899. At 99.999 both distances are -999999, which
// gives a shift of 0 and -999999 - 100 = -1000099 from the EFL.
TEST(SinglePoint, ResultLines) {
    // clang-format off
    const ResultCase cases[] = {
        {"worked example", ".0006328", "100", "1000", ".5",
         {" 103.8291", " 111.1111", "-7.282059", " 3.829056", " .0326133"}},
        {"distance equal to EFL", ".0006328", "100", "100", ".5",
         {" 100", " 999999", "-999899", " 0", " .0402853"}},
        {"both results limited below", ".0006328", "100", "99.999", ".0001",
         {"-999999", "-999999", " 0", "-1000099", " 9.993175"}},
        {"both results limited above", ".0006328", "100", "100.001", ".0001",
         {" 999999", " 999999", " 0", " 999899", " 9.993175"}},
        {"negative EFL", ".0006328", "-100", "1000", ".5",
         {"-96.00065", "-90.90909", "-5.09156", " 3.999352", " 3.014868E-2"}},
        // 100.26 - 999999 is -999898.739997864: stored as a single it would be
        // -999898.75 and show as -999898.8.
        {"focal shift is not stored as a single", ".0006328", "100.26", "100.26", ".5",
         {" 100.26", " 999999", "-999898.7", " 0", " 4.039004E-2"}},
    };
    // clang-format on
    const char* labels[5] = {"Distance to New Beam Waist:", "Geometrical Focus:", "Focal Shift:",
                             "Distance from EFL:", "New Beam Waist Radius:"};
    for (const auto& c : cases) {
        // A new program for each case, because entered values are kept and would otherwise carry
        // over to the next one.
        HeadlessProgram program;
        startSinglePoint(program);
        typeInputs(program, c.wavelength, c.efl, c.distance, c.radius);
        EXPECT_FALSE(program.run());
        for (int i = 0; i < 5; ++i) EXPECT_EQ(program.row(14 + i), result(labels[i], c.values[i])) << c.name;
        EXPECT_EQ(program.row(23), at(20, "Press <ENTER> to return to menu")) << c.name;
        // The message has 31 characters from column 20 to 50, and the cursor waits right behind
        // it.
        EXPECT_EQ(program.screen.cursorColumn(), 51) << c.name;
    }
}

TEST(SinglePoint, WholeScreenOfTheWorkedExample) {
    HeadlessProgram program;
    startSinglePoint(program);
    typeInputs(program, ".0006328", "100", "1000", ".5");
    EXPECT_FALSE(program.run());
    // Comparing the whole screen also shows that nothing of the menu is left behind. The figures
    // can be checked by hand: the geometrical focus is 100 * 1000 / (1000 - 100) = 111.1111, and
    // 103.8291 less that gives the shift of about -7.282.
    EXPECT_EQ(program.snapshot(),
              "03|                             Kestrelwave Optics\n"
              "05|         Enter Wavelength [ 0 ] .0006328\n"
              "07|         Enter EFL of Lens [ 0 ] 100\n"
              "09|         Enter Distance to Beam Waist [ 0 ] 1000\n"
              "11|         Enter Beam Waist Radius [ 0 ] .5\n"
              "14|                   Distance to New Beam Waist:    103.8291\n"
              "15|                   Geometrical Focus:             111.1111\n"
              "16|                   Focal Shift:                  -7.282059\n"
              "17|                   Distance from EFL:             3.829056\n"
              "18|                   New Beam Waist Radius:         .0326133\n"
              "23|                   Press <ENTER> to return to menu\n");
}

TEST(SinglePoint, EnterOnlyRepeatGivesTheSameResults) {
    HeadlessProgram program;
    startSinglePoint(program);
    typeInputs(program, ".0006328", "100", "1000", ".5");
    // Any text is accepted here, as the results screen waits just for the Enter.
    program.keys.typeLine("any reply");
    program.keys.typeLine("1");
    // Four bare Enters keep all four values, so the same results must come out again.
    typeInputs(program, "", "", "", "");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.row(5), at(10, "Enter Wavelength [ .0006328 ]"));
    EXPECT_EQ(program.row(9), at(10, "Enter Distance to Beam Waist [ 1000 ]"));
    EXPECT_EQ(program.row(14), result("Distance to New Beam Waist:", " 103.8291"));
    EXPECT_EQ(program.row(18), result("New Beam Waist Radius:", " .0326133"));
}

// Follows zeros through the whole input. Wavelength and EFL accept 0 and the distance refuses it,
// so the missing wavelength does no harm until the calculation divides by it.
TEST(SinglePoint, FirstRunWithZerosMeetsTheGuardThenDivisionByZero) {
    HeadlessProgram program;
    startSinglePoint(program);
    // The first two Enters keep a zero wavelength and a zero EFL, and the third leaves the
    // distance at 0, which brings up the warning.
    program.keys.type("\r\r\r");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.row(5), at(10, "Enter Wavelength [ 0 ]"));
    EXPECT_EQ(program.row(7), at(10, "Enter EFL of Lens [ 0 ]"));
    EXPECT_EQ(program.row(23), at(5, "*** This CANNOT = 0 *** Press <ENTER> to fix ?"));

    program.keys.type("\r");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.row(23), "");
    EXPECT_EQ(program.row(9), at(10, "Enter Distance to Beam Waist [ 0 ]"));
    EXPECT_EQ(program.screen.cursorRow(), 9);
    // The prompt is written again from column 10 and takes 35 characters with its last blank, so
    // the new reply starts at 45.
    EXPECT_EQ(program.screen.cursorColumn(), 45);

    program.keys.type("1000\r.5\r");
    EXPECT_FALSE(program.run());
    // The EFL is 0 as well, yet the location is 1000 and not 1010: the step that needs the
    // wavelength comes first. The question on row 12 belongs to error 11 and is absent after an
    // overflow.
    EXPECT_EQ(program.snapshot(),
              "10|              Error No. 11  has occurred at location 1000\n"
              "12|                   Did you leave required data?\n"
              "20|         Press <ENTER> to start over?\n");

    // The zero wavelength is still the kept value after the restart.
    program.keys.type("\r1\r");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.row(5), at(10, "Enter Wavelength [ 0 ]"));
}

TEST(SinglePoint, ZeroEflFailsAtTheGeometricalFocus) {
    HeadlessProgram program;
    startSinglePoint(program);
    // With a wavelength present the calculation gets past location 1000, and the EFL kept at 0
    // stops it at 1010.
    typeInputs(program, ".0006328", "", "1000", ".5");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.row(10), at(15, "Error No. 11  has occurred at location 1010"));
    EXPECT_EQ(program.row(12), at(20, "Did you leave required data?"));
}

// The guard looks at the resulting value, not at the text. Blanks and letters read as 0, and an
// empty reply keeps the 0 already there, so they are refused just like a typed zero.
TEST(SinglePoint, GuardedPromptsRefuseEveryKindOfZero) {
    for (const char* reply : {"0", "0.0", "-0", "   ", "abc", ""}) {
        HeadlessProgram program;
        startSinglePoint(program);
        program.keys.type("\r\r");
        program.keys.typeLine(reply);
        EXPECT_FALSE(program.run());
        EXPECT_EQ(program.row(23), at(5, "*** This CANNOT = 0 *** Press <ENTER> to fix ?")) << reply;
        // The reply to the warning is discarded. It must not be taken as the new distance, which
        // is asked for again.
        program.keys.type("ignored\r");
        EXPECT_FALSE(program.run());
        EXPECT_EQ(program.row(9), at(10, "Enter Distance to Beam Waist [ 0 ]")) << reply;
        EXPECT_EQ(program.row(23), "") << reply;
    }
}

TEST(SinglePoint, GuardErasesThePromptRowAndTheWarningUpToColumn78) {
    // The zero reply runs to column 80 and the reply to the warning to
    // column 79 (one more would end on row 24 and scroll the screen); the
    // guard blanks 69 cells from column 10 and 74 from column 5, so what was
    // typed beyond column 78 stays.
    HeadlessProgram program;
    startSinglePoint(program);
    program.keys.type("\r\r");
    program.keys.typeLine(std::string(36, '0'));  // columns 45 to 80
    program.keys.typeLine(std::string(28, 'x'));  // columns 52 to 79
    EXPECT_FALSE(program.run());
    // Builds the row as the guard leaves it: the rewritten prompt to column 44, blanks to 78, then
    // the last two of the 36 zeros at columns 79 and 80.
    std::string promptRow = at(10, "Enter Distance to Beam Waist [ 0 ] ");
    promptRow.resize(78, ' ');
    EXPECT_EQ(program.row(9), promptRow + "00");
    // The warning and the first 27 x characters, at columns 52 to 78, are gone, and the one at
    // column 79 is left.
    EXPECT_EQ(program.row(23), std::string(78, ' ') + "x");
    EXPECT_EQ(program.screen.cursorRow(), 9);
    EXPECT_EQ(program.screen.cursorColumn(), 45);
}

TEST(SinglePoint, UnguardedFieldsTakeWhatTheReplyReads) {
    struct Case {
        const char* reply;
        const char* kept;
    } cases[] = {
        {"abc", " 0 "},
        {"-0", " 0 "},
        {"   ", " 0 "},
        {"2.5 mm", " 2.5 "},
        {"1e5000", " 1.701412E+38 "},
        {"&H10", " 16 "},
        {"\x01\x02", " 0 "},
    };
    for (const auto& c : cases) {
        HeadlessProgram program;
        startSinglePoint(program);
        // A kept wavelength first, so that a reply read as 0 shows.
        typeInputs(program, ".0006328", "100", "1000", ".5");
        program.keys.typeLine("");
        program.keys.typeLine("1");
        // Goes to the wavelength prompt, and the three empty lines after it keep the EFL, distance
        // and radius. A wavelength read as 0 then leads to the error screen instead of the
        // results, and one Enter leaves either of them.
        program.keys.typeLine(c.reply);
        program.keys.typeLine("");
        program.keys.typeLine("");
        program.keys.typeLine("");
        program.keys.typeLine("");  // return to the menu (or leave the error screen)
        program.keys.typeLine("1");
        EXPECT_FALSE(program.run());
        // The kept value is visible only when mode 1 asks again, in the brackets of its first
        // prompt.
        EXPECT_EQ(program.row(5), at(10, std::string("Enter Wavelength [") + c.kept + "]")) << c.reply;
    }
}

TEST(SinglePoint, OverlongReplyIsCappedAndStillParsed) {
    HeadlessProgram program;
    startSinglePoint(program);
    // 300 digits: the reply keeps 255 of them, a number far beyond single range.
    program.keys.typeLine(std::string(300, '9'));
    EXPECT_FALSE(program.run());
    // The location is the same one that 1e39 gives at this prompt.
    EXPECT_EQ(program.row(10), at(15, "Error No. 6  has occurred at location 207"));
}

// Each input has its own location, in prompt order: 207 wavelength, 220 EFL, 240 distance, 260
// radius. The last reply of each case overflows, and the fields stored before it must survive the
// restart.
TEST(SinglePoint, OverflowAtEachStoreKeepsEarlierFields) {
    struct Case {
        int location;
        std::vector<std::string> replies;
    } cases[] = {
        {207, {"1e39"}},
        {220, {".0006328", "1e39"}},
        {240, {".0006328", "100", "-1e39"}},
        {260, {".0006328", "100", "1000", "1e39"}},
    };
    for (const auto& c : cases) {
        HeadlessProgram program;
        startSinglePoint(program);
        for (const auto& reply : c.replies) program.keys.typeLine(reply);
        EXPECT_FALSE(program.run());
        EXPECT_EQ(program.row(10),
                  at(15, "Error No. 6  has occurred at location " + std::to_string(c.location)));
        // The question about missing data is not asked for an overflow.
        EXPECT_EQ(program.row(12), "");
        program.keys.typeLine("");
        EXPECT_FALSE(program.run());
        EXPECT_EQ(program.row(3), at(30, "Kestrelwave Optics")) << "menu after the error";
        program.keys.typeLine("1");
        program.keys.type("\r\r\r");
        EXPECT_FALSE(program.run());
        // Locations rise with the order of the stores, so a failure beyond 207 means that the
        // wavelength had already been kept. In the same way, one beyond 220 means that the EFL had
        // been.
        if (c.location > 207) {
            EXPECT_EQ(program.row(5), at(10, "Enter Wavelength [ .0006328 ]"));
        }
        if (c.location > 220) {
            EXPECT_EQ(program.row(7), at(10, "Enter EFL of Lens [ 100 ]"));
        }
    }
}

TEST(SinglePoint, KeptValueCarriesIntoTheSweeps) {
    HeadlessProgram program;
    startSinglePoint(program);
    typeInputs(program, ".0006328", "100", "1000", ".5");
    program.keys.typeLine("");
    program.keys.typeLine("2");
    // Two Enters accept the kept wavelength and EFL and bring up the third prompt of mode 2.
    program.keys.type("\r\r");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.row(5), at(10, "Enter Wavelength [ .0006328 ]"));
    EXPECT_EQ(program.row(7), at(10, "Enter EFL of Lens [ 100 ]"));
    // Row 9 asks for the distance in mode 1 but for the radius here. It must show .5 and not 1000,
    // so values are kept by quantity and not by their place on the screen.
    EXPECT_EQ(program.row(9), at(10, "Enter Beam Waist Radius [ .5 ]"));
}

}  // namespace
}  // namespace kw::test
