// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "HardcopySamples.h"
#include "Headless.h"

namespace kw::test {
namespace {

// Drives the full-screen program's two table modes with typed keys and checks what reaches the
// screen and the printer. startSweep queues the menu choice and the replies, run() works through
// them, and a test then reads the screen, may type more and may call run() again to go on from
// there. Printed bytes are split at CR LF, and the header lines skipped to reach the rows. The
// tests cover the values swept, the value kept for the next prompt, paging, and faults with their
// locations. Expected screen rows are whole lines, padded with blanks up to a column counted from
// 1.
std::string at(int column, const std::string& text) { return std::string(column - 1, ' ') + text; }

enum class Mode { distance = 2, efl = 3 };

// Runs one sweep with the six replies (wavelength, EFL or distance, radius,
// initial, final, interval) and the hardcopy answer.
void startSweep(HeadlessProgram& program, Mode mode, const std::vector<std::string>& replies,
                const char* hardcopy) {
    program.keys.type(skipTitlePages);
    program.keys.typeLine(std::to_string(static_cast<int>(mode)));
    for (const auto& reply : replies) program.keys.typeLine(reply);
    // A null answer types nothing. It is for replies that end in a fault before the hardcopy
    // question, where a further key would go to the error screen.
    if (hardcopy != nullptr) program.keys.typeLine(hardcopy);
}

std::vector<std::string> printedLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "printout does not end with CR LF";
    return lines;
}

// The two column headings are part of this, so lines[headerLines] is the first row, if there is
// one.
constexpr std::size_t headerLines = 8;

// The first field of every printed row, trimmed.
std::vector<std::string> printedFirstFields(const std::string& bytes) {
    std::vector<std::string> fields;
    const auto lines = printedLines(bytes);
    for (std::size_t i = headerLines; i < lines.size(); ++i) {
        // The first column is ten characters wide, so 200.000 stands behind three blanks. A row
        // broken over two lines would give a second, false entry, and a line blank in these ten
        // characters would make substr throw, so this suits tables whose rows fit one line.
        const std::string field = lines[i].substr(0, 10);
        fields.push_back(field.substr(field.find_first_not_of(' ')));
    }
    return fields;
}

// The kept value the next single-point prompt shows for the swept field.
std::string keptSweepValue(HeadlessProgram& program, Mode mode) {
    program.keys.typeLine("");  // leave the table
    program.keys.typeLine("1");
    // Each empty reply keeps a shown value. The distance is the third prompt, on row 9, and needs
    // two of them; the EFL is the second, on row 7, and needs one. The table or the error screen
    // must be waiting for Enter when this helper is called, and the program is left in option 1
    // afterwards.
    program.keys.type(mode == Mode::distance ? "\r\r" : "\r");
    EXPECT_FALSE(program.run());
    const std::string row = program.row(mode == Mode::distance ? 9 : 7);
    const std::size_t open = row.find('[');
    // Takes what stands between the brackets, blanks included, and relies on the closing bracket
    // being the row's last character. With [ 210 ] at the end and open at 30, the row has 37
    // characters, and 37 - 30 - 2 = 5 gives 210 with a blank on each side.
    return row.substr(open + 1, row.size() - open - 2);
}

// The kept value is the one the swept field had when the loop ended, with the blanks the prompt
// puts round it: one interval past the last row, so 210 after a table up to 200, or the initial
// value when no row was made.
struct SweepCase {
    const char* name;
    Mode mode;
    const char* initial;
    const char* final;
    const char* interval;
    std::vector<std::string> firstFields;
    const char* kept;
};

// The last row may lie past the final value: 100 to 205 by 10 ends with 210, though 100 to 200 by
// 10 stops at 200. In the last case singles near 500000 are 0.03125 apart, so adding .01 gives
// 500000 again; the table ends after one row instead of repeating it without end, and the kept
// value has not moved.
TEST(Sweep, RangesRowsAndKeptValue) {
    // clang-format off
    const SweepCase cases[] = {
        {"upwards", Mode::distance, "100", "200", "10",
         {"100.000", "110.000", "120.000", "130.000", "140.000", "150.000", "160.000", "170.000", "180.000",
          "190.000", "200.000"},
         " 210 "},
        {"downwards", Mode::distance, "200", "100", "-10",
         {"200.000", "190.000", "180.000", "170.000", "160.000", "150.000", "140.000", "130.000", "120.000",
          "110.000", "100.000"},
         " 90 "},
        {"last row past final", Mode::distance, "100", "205", "10",
         {"100.000", "110.000", "120.000", "130.000", "140.000", "150.000", "160.000", "170.000", "180.000",
          "190.000", "200.000", "210.000"},
         " 220 "},
        {"tenths", Mode::distance, ".1", "1", ".1",
         {"0.100", "0.200", "0.300", "0.400", "0.500", "0.600", "0.700", "0.800", "0.900", "1.000"},
         " 1.1 "},
        {"step points away", Mode::distance, "100", "200", "-10", {}, " 100 "},
        {"initial equals final", Mode::distance, "50", "50", "5", {"50.000"}, " 55 "},
        {"zero replaced", Mode::distance, "-10", "10", "5", {"-10.000", "-5.000", "0.000", "5.000", "10.000"},
         " 15 "},
        {"EFL upwards", Mode::efl, "50", "100", "10",
         {"50.000", "60.000", "70.000", "80.000", "90.000", "100.000"}, " 110 "},
        {"EFL downwards", Mode::efl, "100", "50", "-10",
         {"100.000", "90.000", "80.000", "70.000", "60.000", "50.000"}, " 40 "},
        {"EFL zero range", Mode::efl, "0", "0", "10", {"0.000"}, " 10 "},
        {"EFL from zero", Mode::efl, "0", "100", "25", {"0.000", "25.000", "50.000", "75.000", "100.000"},
         " 125 "},
        {"EFL step points away", Mode::efl, "50", "100", "-10", {}, " 50 "},
        {"step lost to rounding ends the table", Mode::distance, "500000", "600000", ".01", {"500000.000"},
         " 500000 "},
    };
    // clang-format on
    for (const auto& c : cases) {
        HeadlessProgram program;
        const std::string second = c.mode == Mode::distance ? "100" : "1000";
        startSweep(program, c.mode, {".0006328", second, ".5", c.initial, c.final, c.interval}, "Y");
        EXPECT_FALSE(program.run()) << c.name;
        EXPECT_EQ(printedFirstFields(program.printer.bytes), c.firstFields) << c.name;
        EXPECT_EQ(program.row(23), at(20, "Press <ENTER> to return to main menu ?")) << c.name;
        EXPECT_EQ(keptSweepValue(program, c.mode), c.kept) << c.name;
    }
}

TEST(Sweep, ZeroReplacementStaysInTheSweepVariable) {
    // 0 becomes the single nearest 0.000001, so the later rows are computed
    // for 5.000001 and 10.000001: their EFL column differs from the exact values
    // only beyond the shown digits, but the distance-from-EFL column carries it.
    HeadlessProgram program;
    startSweep(program, Mode::efl, {".0006328", "1000", ".5", "0", "0", "10"}, "Y");
    EXPECT_FALSE(program.run());
    const auto lines = printedLines(program.printer.bytes);
    ASSERT_EQ(lines.size(), headerLines + 1);
    EXPECT_EQ(lines[headerLines].substr(0, 10), "     0.000");
}

TEST(Sweep, HardcopyBytesOfEachMode) {
    for (const HardcopySample& sample : {distanceHardcopySample(), eflHardcopySample()}) {
        HeadlessProgram program;
        program.keys.type(skipTitlePages);
        program.keys.type(sample.keys);
        EXPECT_FALSE(program.run()) << sample.name;
        EXPECT_EQ(program.printer.bytes, sample.bytes) << sample.name;
        // The job ends with the table, before the closing prompt waits.
        EXPECT_EQ(program.at(23, 20), "Press <ENTER> to return to main menu ?") << sample.name;
        EXPECT_EQ(program.printer.endJobCalls, 1) << sample.name << ": job still open at the closing prompt";
        // Going back to the menu must not end the job a second time, so the count is checked again
        // after this Enter.
        program.keys.typeLine("");
        EXPECT_FALSE(program.run()) << sample.name;
        EXPECT_EQ(program.printer.endJobCalls, 1) << sample.name << ": the job is ended once";
    }
}

TEST(Sweep, DerivedColumnsKeepTheExactDifference) {
    // The waist at the focal point: g is the limit and the focal shift is
    // 100.26 - 999999 = -999898.739997864; stored as a single it would be
    // -999898.75.
    const struct {
        Mode mode;
        std::string row;
    } cases[] = {
        {Mode::distance, "   100.260      100.2600    999999.0000  -999898.7400       0.0000     0.040390"},
        {Mode::efl, "   100.260      100.2600    999999.0000   -999898.7400     0.0000     0.040390"},
    };
    for (const auto& c : cases) {
        HeadlessProgram program;
        // With 100.26 as both the second reply and the only swept value, distance and EFL are
        // equal in either mode, and one set of replies serves both. The expected rows differ only
        // in their column widths.
        startSweep(program, c.mode, {".0006328", "100.26", ".5", "100.26", "100.26", "1"}, "Y");
        EXPECT_FALSE(program.run());
        const auto lines = printedLines(program.printer.bytes);
        ASSERT_EQ(lines.size(), headerLines + 1);
        EXPECT_EQ(lines[headerLines], c.row);
        EXPECT_EQ(program.row(3), c.row);
    }
}

TEST(Sweep, RowWiderThanTheLineMovesItsLastPieceToTheNextLine) {
    // The first field overflows by one digit: the row is 81 characters, so
    // the sixth piece starts a new line, on the screen and on the printer.
    HeadlessProgram program;
    startSweep(program, Mode::distance, {".0006328", "100", ".5", "1000000", "1000000", "1"}, "Y");
    EXPECT_FALSE(program.run());
    const auto lines = printedLines(program.printer.bytes);
    ASSERT_EQ(lines.size(), headerLines + 2);
    // 71 characters are in place and the last piece has 10. Together that is 81, one more than the
    // 80 columns, so the piece moves down whole and is not split at the edge.
    EXPECT_EQ(lines[headerLines].size(), 71u);
    EXPECT_EQ(lines[headerLines].substr(0, 14), "%1000000.000  ");
    EXPECT_EQ(lines[headerLines + 1].size(), 10u);
    EXPECT_EQ(lines[headerLines + 1].substr(0, 6), "  0.00");
    EXPECT_EQ(program.screen.rowText(3).substr(0, 71), lines[headerLines]);
    EXPECT_EQ(program.row(4), lines[headerLines + 1]);
}

TEST(Sweep, NoHardcopySendsNothingToThePrinter) {
    HeadlessProgram program;
    startSweep(program, Mode::distance, {".0006328", "100", ".5", "100", "200", "10"}, "n");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.printer.bytes, "");
    EXPECT_EQ(program.row(3).substr(0, 10), "   100.000");
    EXPECT_EQ(program.row(13).substr(0, 10), "   200.000");
    EXPECT_EQ(program.row(14), "");
}

TEST(SweepPaging, EighteenRowsThenAnEmptyLaterPage) {
    HeadlessProgram program;
    startSweep(program, Mode::distance, {".0006328", "100", ".5", "1", "18", "1"}, "N");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.row(1),
              "Distance   Distance to     Geometrical       Focal       Distance    Beam Waist");
    EXPECT_EQ(program.row(2),
              "          New Beam Waist      Focus          Shift       from EFL        Radius");
    EXPECT_EQ(program.row(3).substr(0, 10), "     1.000");
    EXPECT_EQ(program.row(20).substr(0, 10), "    18.000");
    EXPECT_EQ(program.row(21), "");
    // Eighteen rows fill the page, and the program pauses before it finds out whether a nineteenth
    // follows. That is why the prompt says continue although the table is complete, and why the
    // next page has headings and no row.
    EXPECT_EQ(program.row(23), at(20, "Press <ENTER> to continue ?"));

    program.keys.typeLine("");
    EXPECT_FALSE(program.run());
    // A later distance page has a longer first heading. It runs past column 80, so its last two
    // letters land on row 2 and the second heading moves to row 3.
    EXPECT_EQ(program.snapshot(),
              "01|Distance   Distance to     Geometrical       Focal       Distance   New Beam Wai\n"
              "02|st\n"
              "03|          New Beam Waist      Focus          Shift       from EFL         Radius\n"
              "23|                   Press <ENTER> to return to main menu ?\n");
}

TEST(SweepPaging, NineteenthRowStandsAloneOnTheSecondPage) {
    // Every later page holds 18 rows too: with 37 rows the second page is
    // full and the 37th stands alone on the third.
    struct Case {
        Mode mode;
        const char* second;
        int row;  // screen row of the first row of a later page
        int rows;
    } cases[] = {{Mode::distance, "100", 5, 19},
                 {Mode::efl, "1000", 3, 19},
                 {Mode::distance, "100", 5, 37},
                 {Mode::efl, "1000", 3, 37}};
    auto field = [](int distance) {
        const std::string text = std::to_string(distance) + ".000";
        return std::string(10 - text.size(), ' ') + text;
    };
    for (const auto& c : cases) {
        HeadlessProgram program;
        startSweep(program, c.mode, {".0006328", c.second, ".5", "1", std::to_string(c.rows), "1"}, "N");
        EXPECT_FALSE(program.run());
        // Page one holds rows 1 to 18, so later pages begin at 19 and 37. For 37 rows the loop
        // runs twice: rows 19 to 36, then 37 by itself. Each Enter leaves one page, and the next
        // run() stops at the following prompt.
        for (int first = 19; first <= c.rows; first += 18) {
            program.keys.typeLine("");
            EXPECT_FALSE(program.run());
            const int last = std::min(first + 17, c.rows);
            const auto snapshot = program.snapshot();
            // On a full distance page rows 19 to 36 take screen rows 5 to 22, right down to the
            // line above the prompt. A full EFL page ends at row 20, and the loop after this one
            // checks that the rest is empty up to 22.
            for (int shown = first; shown <= last; ++shown)
                EXPECT_EQ(program.row(c.row + shown - first).substr(0, 10), field(shown)) << snapshot;
            for (int row = c.row + last - first + 1; row <= 22; ++row)
                EXPECT_EQ(program.row(row), "") << snapshot;
            EXPECT_EQ(program.row(23), at(20, last == c.rows ? "Press <ENTER> to return to main menu ?"
                                                             : "Press <ENTER> to continue ?"))
                << snapshot;
        }
        if (c.mode == Mode::efl) {
            EXPECT_EQ(program.row(1),
                      "   EFL     Distance to     Geometrical     Focal     Distance   New Beam Waist");
            EXPECT_EQ(program.row(2),
                      "          New Beam Waist      Focus        Shift     from EFL         Radius");
        }
    }
}

TEST(SweepPaging, FortyRowsWithHardcopyRunOnWithoutPause) {
    for (Mode mode : {Mode::distance, Mode::efl}) {
        HeadlessProgram program;
        startSweep(program, mode, {".0006328", mode == Mode::distance ? "100" : "1000", ".5", "1", "40", "1"},
                   "Y");
        // One run() reaches the end with no Enter typed, whereas without a hardcopy the screen
        // would stop after 18 rows. The screen scrolls instead, which leaves the last rows near
        // the prompt: 39 and 40 on screen rows 19 and 20.
        EXPECT_FALSE(program.run());
        EXPECT_EQ(program.row(20).substr(0, 10), "    40.000");
        EXPECT_EQ(program.row(19).substr(0, 10), "    39.000");
        for (int row : {21, 22, 24, 25}) EXPECT_EQ(program.row(row), "") << row;
        EXPECT_EQ(program.row(23), at(20, "Press <ENTER> to return to main menu ?"));
        EXPECT_EQ(printedFirstFields(program.printer.bytes).size(), 40u);
    }
}

TEST(SweepPaging, NoRowWithHardcopyStillEndsThreeLines) {
    HeadlessProgram program;
    startSweep(program, Mode::distance, {".0006328", "100", ".5", "100", "200", "-10"}, "Y");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.snapshot(),
              "01|Distance   Distance to     Geometrical       Focal       Distance    Beam Waist\n"
              "02|          New Beam Waist      Focus          Shift       from EFL        Radius\n"
              "23|                   Press <ENTER> to return to main menu ?\n");
    EXPECT_EQ(printedLines(program.printer.bytes).size(), headerLines);
}

// The replies may be fewer than six, ending with the one that overflows as it is stored; hardcopy
// is null then, as the question is not reached. A printed line count of 0 means that the printer
// must have received no byte at all.
struct FaultCase {
    const char* name;
    Mode mode;
    std::vector<std::string> replies;
    const char* hardcopy;
    int error;
    int location;
    std::size_t printedLineCount;
};

TEST(SweepFaults, ReportedWithTheirLocations) {
    // clang-format off
    const FaultCase cases[] = {
        {"zero wavelength after the header", Mode::distance, {"0", "100", ".5", "1", "2", "1"}, "Y", 11, 1000,
         headerLines},
        {"zero EFL", Mode::distance, {".0006328", "0", ".5", "1", "2", "1"}, "N", 11, 1010, 0},
        {"EFL sweep zero wavelength", Mode::efl, {"0", "1000", ".5", "1", "2", "1"}, "Y", 11, 1000,
         headerLines},
        {"limit overflows", Mode::distance, {".0006328", "100", ".5", "1", "3e38", "3e38"}, "N", 6, 720, 0},
        {"EFL limit overflows", Mode::efl, {".0006328", "1000", ".5", "1", "3e38", "3e38"}, "N", 6, 1720, 0},
        {"EFL step overflows", Mode::efl, {".0006328", "1000", ".5", "3.3e38", "3.3e38", "2e37"}, "N", 6, 1780, 0},
        {"final overflows at its store", Mode::distance, {".0006328", "100", ".5", "1", "1e39"}, nullptr, 6, 600, 0},
        // An overflow at every other store of both modes.
        {"wavelength store", Mode::distance, {"1e39"}, nullptr, 6, 507, 0},
        {"EFL store", Mode::distance, {".0006328", "-1e39"}, nullptr, 6, 520, 0},
        {"radius store", Mode::distance, {".0006328", "100", "1e39"}, nullptr, 6, 560, 0},
        {"initial store", Mode::distance, {".0006328", "100", ".5", "1e39"}, nullptr, 6, 580, 0},
        {"interval store", Mode::distance, {".0006328", "100", ".5", "1", "2", "1e39"}, nullptr, 6, 620, 0},
        {"EFL sweep wavelength store", Mode::efl, {"1e39"}, nullptr, 6, 1507, 0},
        {"EFL sweep distance store", Mode::efl, {".0006328", "1e39"}, nullptr, 6, 1520, 0},
        {"EFL sweep radius store", Mode::efl, {".0006328", "1000", "-1e39"}, nullptr, 6, 1560, 0},
        {"EFL sweep initial store", Mode::efl, {".0006328", "1000", ".5", "1e39"}, nullptr, 6, 1580, 0},
        {"EFL sweep final store", Mode::efl, {".0006328", "1000", ".5", "1", "1e39"}, nullptr, 6, 1600, 0},
        {"EFL sweep interval store", Mode::efl, {".0006328", "1000", ".5", "1", "2", "1e39"}, nullptr, 6,
         1620, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Overflows in the sweep itself differ by location. The limit is worked out before the
        // first row, at 720 or 1720. In the EFL step case the limit still fits, and it is the step
        // to 3.3e38 + 2e37 = 3.5e38 that exceeds the largest single, about 3.4e38, at 1780.
        HeadlessProgram program;
        startSweep(program, c.mode, c.replies, c.hardcopy);
        EXPECT_FALSE(program.run()) << c.name;
        EXPECT_EQ(program.row(10), at(15, "Error No. " + std::to_string(c.error) +
                                              "  has occurred at location " + std::to_string(c.location)))
            << c.name;
        EXPECT_EQ(program.row(12), c.error == 11 ? at(20, "Did you leave required data?") : "") << c.name;
        if (c.printedLineCount == 0) {
            EXPECT_EQ(program.printer.bytes, "") << c.name;
        } else {
            EXPECT_EQ(printedLines(program.printer.bytes).size(), c.printedLineCount) << c.name;
        }
    }
}

// Runs a hardcopy sample against a printer that takes `acceptedBytes` and
// then fails with `status`, and checks the error screen, what reached the
// paper, that the interrupted job was ended, and the swept field's kept value.
void expectPrinterFaultAt(const HardcopySample& sample, std::size_t acceptedBytes, PrinterStatus status,
                          int error, int location, const char* keptSwept, const std::string& name) {
    HeadlessProgram program;
    program.printer.failAfter(acceptedBytes, status);
    program.keys.type(skipTitlePages);
    program.keys.type(sample.keys);
    EXPECT_FALSE(program.run()) << name;
    EXPECT_EQ(program.row(10), at(15, "Error No. " + std::to_string(error) + "  has occurred at location " +
                                          std::to_string(location)))
        << name;
    EXPECT_EQ(program.row(12), "") << name;
    // The paper holds exactly the bytes accepted before the fault, even in the middle of a line,
    // and nothing is printed by the error handling.
    EXPECT_EQ(program.printer.bytes, sample.bytes.substr(0, acceptedBytes)) << name;
    EXPECT_EQ(program.printer.endJobCalls, 1) << name << ": the trap ends the interrupted job";
    // Leave the error screen; the swept field keeps the value it had.
    const Mode mode = sample.keys[0] == '2' ? Mode::distance : Mode::efl;
    EXPECT_EQ(keptSweepValue(program, mode), keptSwept) << name;
}

TEST(SweepFaults, PrinterFaultsStopAtTheirStep) {
    const HardcopySample distance = distanceHardcopySample();
    // Searches for the first row by its first field with its leading blanks, so the offset found
    // is the length of the whole header. Adding 3 below puts the time-out inside that row, at
    // location 750.
    const std::size_t distanceHeader = distance.bytes.find("  1000.000");
    // The byte after the title line. The empty line behind it is the 2 in firstLine + 2 + 20,
    // which leaves the fault 20 bytes into the wavelength line, at location 684.
    const std::size_t firstLine = distance.bytes.find("\r\n") + 2;
    PrinterStatus outOfPaper, ioError, timeout;
    outOfPaper.outOfPaper = true;
    ioError.ioError = true;
    timeout.timeout = true;
    PrinterStatus everything = outOfPaper;
    everything.ioError = everything.timeout = true;
    const struct {
        const char* name;
        HardcopySample sample;
        std::size_t acceptedBytes;
        PrinterStatus status;
        int error;
        int location;
        // Still 0 while the header prints, as the initial value has not reached the swept field by
        // then; 1000 once the first row is on, since the field then holds that row's distance.
        const char* keptSwept;
    } cases[] = {
        {"out of paper at the title", distance, 0, outOfPaper, 27, 682, " 0 "},
        {"all faults at once: out of paper first", distance, 5, everything, 27, 682, " 0 "},
        {"I/O error in the wavelength line", distance, firstLine + 2 + 20, ioError, 57, 684, " 0 "},
        {"time-out at the first row", distance, distanceHeader + 3, timeout, 24, 750, " 1000 "},
        {"EFL sweep time-out at the title", eflHardcopySample(), 0, timeout, 24, 1682, " 0 "},
    };
    for (const auto& c : cases)
        expectPrinterFaultAt(c.sample, c.acceptedBytes, c.status, c.error, c.location, c.keptSwept, c.name);
}

// A printer that took every row but reports, when the job ends, that it
// does not have the hardcopy (a spooler that lost the job): the fault of
// the step that ends the job, after the whole table was sent.
TEST(SweepFaults, PrinterFaultAtTheEndOfTheJobIsTheLastStepsFault) {
    PrinterStatus outOfPaper, timeout;
    outOfPaper.outOfPaper = true;
    timeout.timeout = true;
    const struct {
        HardcopySample sample;
        PrinterStatus status;
        int error;
        int location;
    } cases[] = {
        {distanceHardcopySample(), timeout, 24, 780},
        {eflHardcopySample(), timeout, 24, 1780},
        {distanceHardcopySample(), outOfPaper, 27, 780},
    };
    for (const auto& c : cases) {
        HeadlessProgram program;
        program.printer.failAtEnd(c.status);
        program.keys.type(skipTitlePages);
        program.keys.type(c.sample.keys);
        EXPECT_FALSE(program.run()) << c.sample.name;
        EXPECT_EQ(program.row(10), at(15, "Error No. " + std::to_string(c.error) +
                                              "  has occurred at location " + std::to_string(c.location)))
            << c.sample.name;
        EXPECT_EQ(program.printer.bytes, c.sample.bytes) << c.sample.name;
    }
}

// A fault at the first and at the last byte of every printed line, in both
// modes: each line of the header and each row reports its own step.
TEST(SweepFaults, PrinterFaultAtEveryPrintedLineReportsItsStep) {
    PrinterStatus outOfPaper, ioError, timeout;
    outOfPaper.outOfPaper = true;
    ioError.ioError = true;
    timeout.timeout = true;
    const struct {
        PrinterStatus status;
        int error;
    } faults[] = {{outOfPaper, 27}, {ioError, 57}, {timeout, 24}};
    // Title, empty line, three parameter lines, empty line, two headings,
    // then the rows; the kept value of the swept field once a row is on.
    const struct {
        HardcopySample sample;
        // One entry per printed line. Steps that print two lines appear twice, such as 682 for the
        // title and the empty line below it, and each row has its own entry: the distance sample
        // has two rows and the EFL sample one.
        std::vector<int> locations;
        std::vector<const char*> kept;
    } modes[] = {
        {distanceHardcopySample(),
         {682, 682, 684, 686, 688, 688, 690, 700, 750, 750},
         {" 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 1000 ", " 1010 "}},
        {eflHardcopySample(),
         {1682, 1682, 1684, 1686, 1688, 1688, 1690, 1700, 1750},
         {" 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 0 ", " 100 "}},
    };
    // Counts across both modes and is not reset, so the three faults take turns over all
    // positions: 19 lines with two positions each make 38 runs, and no position needs to be run
    // three times.
    std::size_t round = 0;
    for (const auto& m : modes) {
        std::vector<std::size_t> lineStarts{0};
        // Ends with the size of the text as a last entry, so lineStarts has one entry more than
        // there are lines and the index line + 1 below stays valid for the last line.
        for (std::size_t end; (end = m.sample.bytes.find("\r\n", lineStarts.back())) != std::string::npos;)
            lineStarts.push_back(end + 2);
        ASSERT_EQ(lineStarts.back(), m.sample.bytes.size()) << m.sample.name;
        ASSERT_EQ(lineStarts.size() - 1, m.locations.size()) << m.sample.name;
        for (std::size_t line = 0; line < m.locations.size(); ++line) {
            // Accepting lineStarts[line] bytes makes the line's first byte fail; accepting one
            // less than the next start makes its line feed fail. For an empty line these are its
            // CR and its LF. Both must report this line's step and not the next one's.
            for (const std::size_t accepted : {lineStarts[line], lineStarts[line + 1] - 1}) {
                const auto& fault = faults[round++ % 3];
                const std::string name = std::string(m.sample.name) + ", line " + std::to_string(line + 1) +
                                         ", byte " + std::to_string(accepted);
                expectPrinterFaultAt(m.sample, accepted, fault.status, fault.error, m.locations[line],
                                     m.kept[line], name);
            }
        }
    }
}

}  // namespace
}  // namespace kw::test
