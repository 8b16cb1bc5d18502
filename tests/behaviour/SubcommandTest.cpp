// SPDX-License-Identifier: MIT
// The subcommands against the full-screen program: the same inputs typed at
// the prompts and given as options must give the same texts, the same faults
// and the same numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ExtendedText.h"
#include "Headless.h"
#include "ScriptRun.h"
#include "base/Failure.h"
#include "numbers/NumberParse.h"
#include "model/Beam.h"
#include "model/FocusRow.h"
#include "model/SingleStore.h"
#include "modes/SweepMode.h"
#include "script/CsvColumns.h"
#include "script/Subcommands.h"

namespace kw::test {
namespace {

// Gives the same inputs to a subcommand as options and to a headless run of the full-screen
// program as typed keys, and compares the results. One list of strings in prompt order feeds both
// sides: pointArguments and tableArguments build the options, the interactive helpers type the
// keys. Text output is held against the result screen or the hardcopy, and faults against the
// error screen. The CSV tests have no screen to compare with, so they read the numbers back and
// match them bit for bit with rows computed directly from the same strings.
std::vector<std::string> pointArguments(const std::vector<std::string>& v, const char* format = nullptr) {
    std::vector<std::string> arguments{"point",      "--wavelength", v[0],       "--efl", v[1],
                                       "--distance", v[2],           "--radius", v[3]};
    if (format) arguments.insert(arguments.end(), {"--format", format});
    return arguments;
}

// Picks the subcommand name, menu option 2 or 3 in interactiveTable and the sweep mode in the CSV
// table test. The enumerator names the swept quantity: a distance table holds the EFL fixed, an
// EFL table the distance.
enum class Table { distance, efl };

// Options in the order of the mode's prompts.
std::vector<std::string> tableArguments(Table table, const std::vector<std::string>& v,
                                        const char* format = nullptr) {
    std::vector<std::string> arguments;
    // v[1] is the fixed quantity, so its option name changes with the table while its place in the
    // list does not. The list needs six entries, as they are indexed unchecked: wavelength, fixed
    // quantity, radius, first value, last value and step.
    if (table == Table::distance)
        arguments = {"distance-table", "--wavelength", v[0], "--efl", v[1], "--radius", v[2]};
    else
        arguments = {"efl-table", "--wavelength", v[0], "--distance", v[1], "--radius", v[2]};
    arguments.insert(arguments.end(), {"--from", v[3], "--to", v[4], "--step", v[5]});
    if (format) arguments.insert(arguments.end(), {"--format", format});
    return arguments;
}

// Option 1 typed at the prompts: the result rows 14 to 18 from the label's
// column on, as lines.
std::string interactivePoint(const std::vector<std::string>& replies) {
    HeadlessProgram program;
    program.keys.type(skipTitlePages);
    program.keys.typeLine("1");
    for (const std::string& reply : replies) program.keys.typeLine(reply);
    EXPECT_FALSE(program.run());
    std::string text;
    // The line feed is added for an empty row too, so the text has five lines whatever the screen
    // shows, and a missing result cannot shift the ones after it.
    for (int row = 14; row <= 18; ++row) text += program.at(row, 20) + "\n";
    return text;
}

// The two column headings that follow are not counted, because the subcommand writes them as well
// and they take part in the comparison. SweepTest.cpp skips the headings too and so counts eight
// header lines for such a printout.
constexpr std::size_t printedHeaderLines = 6;  // title and date, blank, three values, blank

// Option 2 or 3 typed at the prompts with a hardcopy: what the printer got
// after its header, with LF line ends.
std::string interactiveTable(Table table, const std::vector<std::string>& replies) {
    HeadlessProgram program;
    program.keys.type(skipTitlePages);
    program.keys.typeLine(table == Table::distance ? "2" : "3");
    for (const std::string& reply : replies) program.keys.typeLine(reply);
    program.keys.typeLine("Y");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.at(23, 20), "Press <ENTER> to return to main menu ?") << program.snapshot();
    std::string lines;
    std::size_t start = 0;
    std::size_t line = 0;
    // Each pass takes the bytes up to the next CR LF and steps two past it. For two lines of one
    // letter each, start goes 0, 3, 6 and the search then finds nothing. Bytes after the last CR
    // LF are not returned. The line number has to advance for skipped header lines too.
    for (std::size_t end; (end = program.printer.bytes.find("\r\n", start)) != std::string::npos;
         start = end + 2, ++line)
        if (line >= printedHeaderLines) lines += program.printer.bytes.substr(start, end - start) + "\n";
    return lines;
}

// The error screen's two numbers after the given replies, "" when there is
// no error screen.
std::string interactiveFault(const std::string& option, const std::vector<std::string>& replies, bool table) {
    HeadlessProgram program;
    program.keys.type(skipTitlePages);
    program.keys.typeLine(option);
    for (const std::string& reply : replies) program.keys.typeLine(reply);
    if (table) program.keys.typeLine("N");
    EXPECT_FALSE(program.run());
    return program.at(10, 15);
}

// Each entry holds wavelength, EFL, distance and radius. The strings go unchanged to the prompts,
// to the options and to parseSingle in the CSV test, so a new entry must be readable by all three
// and must not end in a fault: both tests expect status 0.
const std::vector<std::vector<std::string>> pointCases{
    {"0.0006328", "100", "1000", "0.5"},        // worked example
    {"0.0006328", "100", "50", "0.5"},          // d < f
    {"0.0006328", "100", "100", "0.5"},         // d = f
    {"0.0006328", "100", "100.001", "0.0001"},  // both results at the limit
    {"0.0006328", "100", "99.999", "0.0001"},   // at the lower limit
    {"0.0006328", "-100", "1000", "0.5"},       // a diverging lens
    {"0.0106", "50", "2000", "5"},
    {"-0.0006328", "100", "1D3", "-.5"},  // the prompts' number forms
};

// The five lines of the result screen, then the output beam's lines, which
// the screen does not show (their values: BeamOutputTest).
TEST(Subcommands, PointTextIsTheResultScreen) {
    const std::vector<std::string> outputBeamLabels{
        "New Rayleigh Range:  ", "Depth of Focus:  ", "Divergence (radians):  ", "Beam Radius at Lens:  ",
        "Paraxial Model:  "};
    for (const auto& replies : pointCases) {
        SCOPED_TRACE(replies[0] + " " + replies[1] + " " + replies[2] + " " + replies[3]);
        const ScriptRun run = runScript(pointArguments(replies));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errorLine, "");
        const std::string screen = interactivePoint(replies);
        EXPECT_EQ(run.out.substr(0, screen.size()), screen);
        // substr throws when its start lies past the end. The minimum turns output that is too
        // short into an empty rest, so the failure shows up at the getline below with its trace
        // instead of as an exception.
        std::istringstream rest(run.out.substr(std::min(screen.size(), run.out.size())));
        std::string line;
        for (const std::string& label : outputBeamLabels) {
            ASSERT_TRUE(std::getline(rest, line));
            EXPECT_EQ(line.rfind(label, 0), 0u) << line;
        }
    }
}

struct TableCase {
    const char* name;
    Table table;
    std::vector<std::string> replies;  // the prompts' order
};

// Both the text and the CSV test run these. A distance may pass through zero, as in -10 to 10 by
// 5, but may not start there, because the subcommand refuses --from 0 for distances; an EFL table
// accepts it. In the case with the small interval, singles near 100000000 are 8 apart, so adding 1
// gives the same value back.
const std::vector<TableCase> tableCases{
    {"distances 100 to 200, d = f in the first row",
     Table::distance,
     {"0.0006328", "100", "0.5", "100", "200", "10"}},
    {"downwards", Table::distance, {"0.0006328", "100", "0.5", "200", "100", "-10"}},
    {"results at the limit", Table::distance, {"0.0006328", "100", "0.0001", "99.998", "100.002", "0.001"}},
    {"negative EFL, a zero distance replaced",
     Table::distance,
     {"0.0006328", "-100", "0.5", "-10", "10", "5"}},
    {"an overflowing first field: 81 characters",
     Table::distance,
     {"0.0006328", "100", "0.5", "1000000", "1000000", "1"}},
    {"an interval too small to move the value",
     Table::distance,
     {"0.0006328", "100", "0.5", "100000000", "200000000", "1"}},
    {"more than a screen page", Table::distance, {"0.0106", "50", "5", "10", "400", "10"}},
    {"EFLs 50 to 150", Table::efl, {"0.0006328", "1000", "0.5", "50", "150", "25"}},
    {"EFLs through zero and negative", Table::efl, {"0.0006328", "1000", "0.5", "-10", "10", "5"}},
    {"EFL equal to the distance", Table::efl, {"0.0006328", "100", "0.5", "90", "110", "10"}},
    {"EFLs from zero", Table::efl, {"0.0006328", "100", "0.5", "0", "0", "1"}},
};

TEST(Subcommands, TableTextIsTheHardcopyWithLineFeeds) {
    for (const TableCase& c : tableCases) {
        SCOPED_TRACE(c.name);
        const ScriptRun run = runScript(tableArguments(c.table, c.replies));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errorLine, "");
        EXPECT_EQ(run.out, interactiveTable(c.table, c.replies));
        EXPECT_EQ(run.out.find('\r'), std::string::npos);
    }
}

// Faults: the same error number and location as the error screen, exit
// status 3, and what came before the fault written.
TEST(Subcommands, FaultsNameNumberAndLocationAfterTheRowsBefore) {
    // One fault seen from both sides. The option list is complete in each case, but the replies
    // stop at the one that overflows, because the full-screen program stores a value as soon as it
    // is typed and goes to the error screen before asking for the next.
    struct FaultCase {
        const char* name;
        std::vector<std::string> arguments;
        std::string menuOption;
        std::vector<std::string> replies;
        const char* errorLine;
        const char* screenLine;
        std::size_t linesBefore;  // lines of output before the fault
    };
    // Zero wavelength and zero EFL pass the option check and fail in the calculation with status
    // 3, whereas a zero distance or radius is refused beforehand with status 2. The two lines
    // before a table's fault are its headings. In the EFL table that steps too far, the row for
    // 3e38 is written first, broken over two lines, and then 3e38 + 8e37 = 3.8e38 exceeds the
    // largest single, about 3.4e38.
    const FaultCase cases[] = {
        {"zero wavelength",
         pointArguments({"0", "100", "1000", "0.5"}),
         "1",
         {"0", "100", "1000", "0.5"},
         "kestrelwave: error 11 at location 1000 (division by zero)",
         "Error No. 11  has occurred at location 1000",
         0},
        {"zero EFL",
         pointArguments({"0.0006328", "0", "1000", "0.5"}),
         "1",
         {"0.0006328", "0", "1000", "0.5"},
         "kestrelwave: error 11 at location 1010 (division by zero)",
         "Error No. 11  has occurred at location 1010",
         0},
        {"wavelength beyond single",
         pointArguments({"1e39", "100", "1000", "0.5"}),
         "1",
         {"1e39"},
         "kestrelwave: error 6 at location 207 (overflow)",
         "Error No. 6  has occurred at location 207",
         0},
        {"EFL beyond single",
         pointArguments({"1", "-1E39", "1000", "0.5"}),
         "1",
         {"1", "-1E39"},
         "kestrelwave: error 6 at location 220 (overflow)",
         "Error No. 6  has occurred at location 220",
         0},
        {"radius beyond single",
         pointArguments({"1", "1", "1", "4e38"}),
         "1",
         {"1", "1", "1", "4e38"},
         "kestrelwave: error 6 at location 260 (overflow)",
         "Error No. 6  has occurred at location 260",
         0},
        {"a tiny waist",
         pointArguments({"0.0006328", "100", "1000", "1e-30"}),
         "1",
         {"0.0006328", "100", "1000", "1e-30"},
         "kestrelwave: error 6 at location 1020 (overflow)",
         "Error No. 6  has occurred at location 1020",
         0},
        {"table with a zero EFL",
         tableArguments(Table::distance, {"0.0006328", "0", "0.5", "10", "20", "5"}),
         "2",
         {"0.0006328", "0", "0.5", "10", "20", "5"},
         "kestrelwave: error 11 at location 1010 (division by zero)",
         "Error No. 11  has occurred at location 1010",
         2},
        {"table whose sweep limit overflows",
         tableArguments(Table::distance, {"0.0006328", "100", "0.5", "1", "3e38", "1e38"}),
         "2",
         {"0.0006328", "100", "0.5", "1", "3e38", "1e38"},
         "kestrelwave: error 6 at location 720 (overflow)",
         "Error No. 6  has occurred at location 720",
         2},
        {"EFL table stepping past the single range",
         tableArguments(Table::efl, {"1", "1", "1", "3e38", "3e38", "8e37"}),
         "3",
         {"1", "1", "1", "3e38", "3e38", "8e37"},
         "kestrelwave: error 6 at location 1780 (overflow)",
         "Error No. 6  has occurred at location 1780",
         4},  // one row, too wide for one line
        {"EFL table wavelength beyond single",
         tableArguments(Table::efl, {"1e39", "1", "1", "1", "2", "1"}),
         "3",
         {"1e39"},
         "kestrelwave: error 6 at location 1507 (overflow)",
         "Error No. 6  has occurred at location 1507",
         0},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptRun run = runScript(c.arguments);
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.errorLine, c.errorLine);
        std::size_t lines = 0;
        for (char ch : run.out) lines += ch == '\n';
        EXPECT_EQ(lines, c.linesBefore) << run.out;
        // Six replies mean that the program got as far as the hardcopy question. The EFL table
        // with wavelength 1e39 has one reply and stops at location 1507, so no N is typed for it.
        const bool table = c.arguments[0] != "point" && c.replies.size() == 6;
        EXPECT_EQ(interactiveFault(c.menuOption, c.replies, table), c.screenLine);
    }
}

TEST(Subcommands, BadArgumentsAreRefusedWithOneLine) {
    const std::vector<std::string> good{"0.0006328", "100", "1000", "0.5"};
    const auto withWavelength = [&](const std::string& w) {
        return pointArguments({w, "100", "1000", "0.5"});
    };
    struct BadCase {
        std::vector<std::string> arguments;
        const char* what;  // between the subcommand's name and the hint
    };
    // What counts as zero is the stored single: -0 is zero, and 1e-50 lies below the smallest
    // single above zero, about 1.4e-45, and rounds to 0. The text cases show that a number must
    // fill its whole argument, with no blank before or after it and no unit.
    const BadCase cases[] = {
        {withWavelength("1,5"), "--wavelength '1,5' is not a number"},
        {withWavelength("abc"), "--wavelength 'abc' is not a number"},
        {withWavelength(""), "--wavelength '' is not a number"},
        {withWavelength(" 1"), "--wavelength ' 1' is not a number"},
        {withWavelength("1 "), "--wavelength '1 ' is not a number"},
        {withWavelength("1.2.3"), "--wavelength '1.2.3' is not a number"},
        {withWavelength("+"), "--wavelength '+' is not a number"},
        {withWavelength("0.5mm"), "--wavelength '0.5mm' is not a number"},
        {pointArguments({"1", "1", "0", "1"}), "--distance cannot be 0"},
        {pointArguments({"1", "1", "1", "-0"}), "--radius cannot be 0"},
        {pointArguments({"1", "1", "1", "1e-50"}), "--radius cannot be 0"},  // stored as 0
        {{"point", "--wavelength", "1", "--efl", "1", "--distance", "1"}, "--radius is missing"},
        {{"point", "--wavelength", "1", "--efl", "1", "--distance", "1", "--radius"},
         "--radius is missing its value"},
        {{"point", "--wavelength", "1", "--wavelength", "2", "--efl", "1", "--distance", "1", "--radius",
          "1"},
         "--wavelength is given twice"},
        {{"point", "--wavelength", "1", "--efl", "1", "--distance", "1", "--radius", "1", "--from", "1"},
         "unknown option '--from'"},
        {{"point", "extra"}, "unexpected argument 'extra'"},
        {pointArguments(good, "xml"), "--format 'xml' is not one of text, csv"},
        // An option followed by an option has no value: named, not the value after.
        {{"point", "--wavelength", "1", "--efl", "1", "--distance", "--radius", "5"},
         "--distance is missing its value"},
        {{"point", "--wavelength", "--efl", "1", "--distance", "1", "--radius", "5"},
         "--wavelength is missing its value"},
        {[&] {
             auto arguments = pointArguments(good);
             arguments.push_back("--crlf");
             return arguments;
         }(),
         "--crlf is only for --format csv"},
        {{"point", "--input", "-", "--efl", "1"}, "--efl cannot be given with --input"},
        {{"point", "--input"}, "--input is missing its value"},
        {tableArguments(Table::distance, {"1", "1", "1", "0", "1", "1"}), "--from cannot be 0"},
        {tableArguments(Table::distance, {"1", "1", "1", "1", "0", "1"}), "--to cannot be 0"},
        {tableArguments(Table::distance, {"1", "1", "0", "1", "1", "1"}), "--radius cannot be 0"},
        {tableArguments(Table::efl, {"1", "1", "1", "1", "2", "0"}), "--step cannot be 0"},
        {tableArguments(Table::efl, {"1", "0", "1", "1", "2", "1"}), "--distance cannot be 0"},
        {{"distance-table", "--wavelength", "1", "--efl", "1", "--radius", "1", "--from", "1", "--to", "2"},
         "--step is missing"},
        {{"efl-table", "--wavelength", "1", "--efl", "1"}, "unknown option '--efl'"},
        // A step that points away from the end would give no row at all.
        {tableArguments(Table::distance, {"0.0006328", "100", "0.5", "100", "200", "-10"}),
         "--step -10 points away from --to (--from 100, --to 200)"},
        {tableArguments(Table::efl, {"0.0006328", "1000", "0.5", "-10", "-20", "5"}),
         "--step 5 points away from --to (--from -10, --to -20)"},
    };
    for (const BadCase& c : cases) {
        std::string label;
        for (const auto& a : c.arguments) label += "[" + a + "]";
        SCOPED_TRACE(label);
        const ScriptRun run = runScript(c.arguments);
        // Status 2 is for arguments that are refused before any work, status 3 for a fault while
        // running. The empty output checked below belongs to that: a refused table must not have
        // written its headings.
        EXPECT_EQ(run.status, 2);
        const std::string& name = c.arguments[0];
        EXPECT_EQ(run.errorLine,
                  "kestrelwave " + name + ": " + c.what + "; try 'kestrelwave " + name + " --help'");
        EXPECT_EQ(run.out, "");
    }
    // "--name=value" is the same as "--name value".
    EXPECT_EQ(
        runScript({"point", "--wavelength=0.0006328", "--efl=100", "--distance=1000", "--radius=0.5"}).out,
        runScript(pointArguments(good)).out);
}

TEST(Subcommands, EveryErrorNumberHasItsWords) {
    const std::pair<int, const char*> names[] = {
        {5, "illegal function call"},       {6, "overflow"},
        {11, "division by zero"},           {15, "text too long"},
        {24, "printer time-out"},           {27, "printer out of paper"},
        {57, "printer input/output error"},
    };
    for (const auto& [number, words] : names) EXPECT_STREQ(errorName(number), words) << number;
}

// --- CSV -------------------------------------------------------------------

// Records without quoted fields, each ending in `lineEnd`.
std::vector<std::vector<std::string>> csvRecords(const std::string& text, const std::string& lineEnd = "\n") {
    std::vector<std::vector<std::string>> records;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(lineEnd, start)) != std::string::npos;
         start = end + lineEnd.size()) {
        std::vector<std::string> fields;
        std::stringstream line(text.substr(start, end - start));
        // getline gives no field after a final comma, so a record whose last column is empty comes
        // out one field short. Quoted fields would be cut at their commas, which is why the input
        // must have none.
        for (std::string field; std::getline(line, field, ',');) fields.push_back(field);
        records.push_back(fields);
    }
    // After the loop, start stands just behind the last line end found. It equals the size only if
    // nothing follows; a last record without its line end would otherwise be dropped unnoticed.
    // Empty text passes and gives no records.
    EXPECT_EQ(start, text.size()) << "every record ends in the line end";
    if (lineEnd == "\n") {
        EXPECT_EQ(text.find('\r'), std::string::npos);
    }
    return records;
}

// Stricter than ==, which takes 0 and -0 for equal, and usable for a NaN, which is not equal even
// to itself.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One field per column: stored ones read back with strtof, derived ones
// with strtold, each to the very bits of the row's value.
void expectRoundTrip(const std::vector<std::string>& fields, const FocusRow& row) {
    // The count has to be right before fields and columns are paired by index. ASSERT leaves only
    // this helper, so the calling test goes on with its next row.
    ASSERT_EQ(fields.size(), csvColumns.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const CsvColumn& column = csvColumns[i];
        SCOPED_TRACE(std::string(column.name) + ": " + fields[i]);
        char* end = nullptr;
        // Words are compared as they stand. The continue is needed because no number is read and
        // end is still null, which the check at the bottom would dereference.
        if (column.form == CsvForm::words) {
            EXPECT_EQ(fields[i], column.words(row));
            continue;
        }
        if (column.form == CsvForm::single) {
            // Read straight to float: going through a wider type first would round twice and could
            // miss the stored bits.
            const float back = std::strtof(fields[i].c_str(), &end);
            EXPECT_TRUE(sameBits(back, column.single(row).value()));
        } else {
            // value() is called with no test before it, in both number branches, so the row must
            // have a value in each column. The callers pass their rows through withOutputBeam for
            // that.
            ASSERT_EQ(column.form, CsvForm::extended);
            EXPECT_TRUE(sameExtendedBits(readExtended(fields[i], &end), column.extended(row).value()));
        }
        EXPECT_EQ(*end, '\0');
    }
}

// A subcommand's row: M² 1 and the output beam beside the results.
FocusRow withOutputBeam(FocusRow row) {
    // The row is a copy, so the caller's stays as it was. Both CSV round-trip tests need this
    // step, because the subcommands write the output beam beside the results.
    row.m2Stored = true;
    row.setOutputBeam(programPi);
    return row;
}

// The header's names, as the columns name them.
std::vector<std::string> csvHeaderNames() {
    std::vector<std::string> names;
    for (const CsvColumn& column : csvColumns) names.emplace_back(column.name);
    return names;
}

// The columns of a row: the inputs, the three results as stored, the two
// derived values from the stored results.
TEST(SubcommandsCsv, ColumnsTakeTheRowsValues) {
    const BeamParameters beam{0.0006328f, 100, 1000, 0.5f};
    const FocusResult focus = computeFocus(beam, programPi);
    const FocusRow row = computedRow(beam, focus);
    const std::vector<std::string> inputs{"wavelength", "efl", "distance", "radius"};
    const std::vector<float> inputValues{beam.wavelength, beam.efl, beam.waistDistance, beam.waistRadius};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(csvColumns[i].name, inputs[i]);
        EXPECT_TRUE(sameBits(csvColumns[i].single(row).value(), inputValues[i]));
    }
    const struct {
        const char* name;
        Extended value;
        CsvForm form;
    } results[] = {
        {"new_waist_distance", focus.newWaistDistance, CsvForm::single},
        {"geometric_focus", focus.geometricFocus, CsvForm::single},
        {"focal_shift", focalShift(focus), CsvForm::extended},
        {"distance_from_efl", distanceFromEfl(focus, beam.efl), CsvForm::extended},
        {"new_waist_radius", focus.newWaistRadius, CsvForm::single},
    };
    for (const auto& result : results) {
        SCOPED_TRACE(result.name);
        const auto column = std::find_if(csvColumns.begin(), csvColumns.end(),
                                         [&](const CsvColumn& c) { return c.name == result.name; });
        ASSERT_NE(column, csvColumns.end());
        ASSERT_EQ(column->form, result.form);
        // Widening a single to Extended loses nothing, so one bit comparison serves both forms.
        // The two derived values are compared at full width, where rounding to a single on the way
        // would show.
        const Extended value = result.form == CsvForm::single ? Extended(column->single(row).value())
                                                              : column->extended(row).value();
        EXPECT_TRUE(sameExtendedBits(value, result.value));
    }
    // A faulted case's row: the inputs it stored, nothing else.
    FocusRow faulted;
    // All four inputs are set but only the wavelength is marked as stored, so a column that looked
    // at the value instead of the mark would be caught. Location 220 is where an EFL overflow is
    // reported, which fits a case that got no further than the wavelength.
    faulted.inputs = beam;
    faulted.markStored(&BeamParameters::wavelength);
    faulted.setFault(Failure(error::overflow, 220));
    for (const CsvColumn& column : csvColumns) {
        SCOPED_TRACE(column.name);
        const bool has = column.form == CsvForm::single  ? column.single(faulted).has_value()
                         : column.form == CsvForm::words ? column.words(faulted) != nullptr
                                                         : column.extended(faulted).has_value();
        EXPECT_EQ(has, column.name == "wavelength");
    }
}

TEST(SubcommandsCsv, PointNumbersReadBackToTheSameBits) {
    for (const auto& replies : pointCases) {
        SCOPED_TRACE(replies[0] + " " + replies[1] + " " + replies[2] + " " + replies[3]);
        const ScriptRun run = runScript(pointArguments(replies, "csv"));
        ASSERT_EQ(run.status, 0);
        const auto records = csvRecords(run.out);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0], csvHeaderNames());
        const BeamParameters beam{parseSingle(replies[0]), parseSingle(replies[1]), parseSingle(replies[2]),
                                  parseSingle(replies[3])};
        expectRoundTrip(records[1], withOutputBeam(computedRow(beam, computeFocus(beam, programPi))));
    }
}

TEST(SubcommandsCsv, TableNumbersReadBackToTheSameBits) {
    for (const TableCase& c : tableCases) {
        SCOPED_TRACE(c.name);
        const ScriptRun run = runScript(tableArguments(c.table, c.replies, "csv"));
        ASSERT_EQ(run.status, 0);
        const auto records = csvRecords(run.out);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0], csvHeaderNames());
        // The rows the calculation gives for the same stored inputs.
        const SweepMode& mode = c.table == Table::distance ? distanceSweep : eflSweep;
        BeamParameters beam;
        // fixedFields are pointers to members of the beam, in the order of the first three
        // replies. The swept member is not set here; it gets its values from tableRows.
        for (std::size_t i = 0; i < 3; ++i) beam.*mode.fixedFields[i] = parseSingle(c.replies[i]);
        const SweepRange range{parseSingle(c.replies[3]), parseSingle(c.replies[4]),
                               parseSingle(c.replies[5])};
        // beam and focus are read after each next(), which brings them to the current row. The
        // values must be taken into a FocusRow before the following call changes them.
        FocusResult focus;
        std::vector<FocusRow> rows;
        TableRows tableRun = tableRows(mode, beam, range, programPi, focus);
        while (tableRun.next()) rows.push_back(withOutputBeam(computedRow(beam, focus)));
        // The header is the one record more: the EFL table from 0 to 0 has one row and so two
        // records. An ASSERT, because the loop indexes records by r + 1.
        ASSERT_EQ(records.size(), rows.size() + 1);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r + 1));
            expectRoundTrip(records[r + 1], rows[r]);
        }
    }
}

}  // namespace
}  // namespace kw::test
