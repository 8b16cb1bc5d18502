// SPDX-License-Identifier: MIT
// The subcommands' beam beyond its waist: M² as the embedded Gaussian's
// wavelength, the output beam in every row, the caustic, and the words that
// tell a user what a table does.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Headless.h"
#include "ScriptRun.h"
#include "model/BeamQuality.h"
#include "model/Caustic.h"
#include "model/OutputBeam.h"
#include "numbers/ExactText.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

// Equality of bits is stricter than float equality: 0 and -0 differ here though they compare
// equal, and two NaNs of the same pattern match though NaN never equals itself.
std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

// getline drops the line end, so a final line feed adds no empty line at the back, while blank
// lines inside the text stay as empty strings. Empty text gives an empty list, hence the size
// checks before the tests index into the result.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Splits at every comma with no regard to quotes, which is enough for rows whose fields hold no
// comma.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) out.push_back(field);
    // getline reports no field after a comma that ends the line, so that last empty one is added
    // here. "a,,," yields "a" and two empty fields from the loop and a fourth field from this
    // line.
    if (!line.empty() && line.back() == ',') out.push_back("");
    return out;
}

// Rounds the decimal text straight to a single, with no double in between that could round twice.
// Text that is no number gives 0, so an empty column reads as 0.
float single(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// The values stay text, so each test decides how a number is spelled on the command line. The
// order of the parameters is that of a row of pointCases.
std::vector<std::string> point(const std::string& wavelength, const std::string& efl,
                               const std::string& distance, const std::string& radius) {
    return {"point", "--wavelength", wavelength, "--efl", efl, "--distance", distance, "--radius", radius};
}

// The first list is taken by value, so a list used for several cases stays as it was. The
// additions go to the end and replace nothing: an option already in the list is then given twice.
std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The cases in a file of their own, removed at the end.
class CaseFile {
   public:
    explicit CaseFile(const std::string& text) {
        // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/kw-beam-XXXXXX";
        const int fd = ::mkstemp(name);
        // An EXPECT and not an ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_GE(fd, 0);
        ::close(fd);
        path_ = name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // whole text is on disk before a run opens the path. Binary mode keeps the line ends as
        // given.
        std::ofstream(path_, std::ios::binary) << text;
    }
    // The file lives as long as this object, so the object has to outlast the run that reads it.
    ~CaseFile() { fs::remove(path_); }
    const std::string& path() const { return path_; }

   private:
    std::string path_;
};

ScriptRun runBatch(const std::string& subcommand, const std::string& cases, const std::string& format) {
    // A named local, not a temporary inside the argument list: it is destroyed after runScript has
    // returned, when the result no longer needs the file.
    const CaseFile file(cases);
    return runScript({subcommand, "--input", file.path(), "--format", format});
}

// Each row is wavelength, efl, distance, radius. The fourth has a negative efl; the last has a new
// waist too small for the paraxial model at M² = 1, so that the paraxial column is seen as false
// as well as true.
const std::vector<std::vector<std::string>> pointCases{
    {"0.0006328", "100", "1000", "0.5"}, {"0.001064", "50", "300", "2"},      {"0.0106", "250", "2000", "5"},
    {"0.000532", "-80", "500", "0.8"},   {"0.001064", "10", "1000", "0.005"},
};

// --m2 M with λ gives what λ' = the single nearest M²·λ gives as the
// wavelength; M² = 1 given is M² left out, byte for byte.
TEST(BeamQuality, FactorIsTheEmbeddedWavelength) {
    const char* const factors[] = {"1", "1.3", "2", "17.5"};
    for (const auto& c : pointCases)
        for (const char* m2 : factors) {
            SCOPED_TRACE(c[0] + " " + c[1] + " " + c[2] + " " + c[3] + " m2 " + m2);
            const float lambda = single(c[0]), factor = single(m2);
            // The product of two singles has at most 48 significant bits and is exact in a double,
            // so the cast is the one rounding and gives the single nearest to M²·λ.
            const float embedded = static_cast<float>(static_cast<double>(lambda) * factor);
            // This text has to read back as the very same single, or the second run would start
            // from another wavelength and the comparison below would mean nothing.
            const std::string embeddedText = shortestSingleText(embedded);
            const ScriptRun withFactor = runScript(with(point(c[0], c[1], c[2], c[3]), {"--m2", m2}));
            const ScriptRun atEmbedded = runScript(point(embeddedText, c[1], c[2], c[3]));
            ASSERT_EQ(withFactor.status, 0) << withFactor.errorLine;
            const auto a = lines(withFactor.out), b = lines(atEmbedded.out);
            // The size checks guard the indexing in the loop, which compares the first five lines
            // of the two texts.
            ASSERT_GE(a.size(), 5u);
            ASSERT_GE(b.size(), 5u);
            for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(a[i], b[i]);

            // Element 0 is the header and element 1 the one row of a point run.
            const auto csvA = fields(lines(
                runScript(with(point(c[0], c[1], c[2], c[3]), {"--m2", m2, "--format", "csv"})).out)[1]);
            const auto csvB = fields(
                lines(runScript(with(point(embeddedText, c[1], c[2], c[3]), {"--format", "csv"})).out)[1]);
            ASSERT_EQ(csvA.size(), 15u);
            EXPECT_EQ(csvA[0], c[0]);  // the wavelength as given
            // The two rows are bound to differ in column 0, where one has λ and the other M²·λ,
            // and in the factor of column 9, which is checked on its own. Columns 1 to 8 must
            // agree as text; the message counts columns from 1.
            for (std::size_t i = 1; i < 9; ++i) EXPECT_EQ(csvA[i], csvB[i]) << "column " << i + 1;
            EXPECT_EQ(bitsOf(single(csvA[9])), bitsOf(factor));
        }
    // Here the whole output is compared, header and later columns included, since leaving out a
    // factor of 1 must change nothing at all.
    for (const auto& c : pointCases) {
        for (const char* format : {"text", "csv"})
            EXPECT_EQ(runScript(with(point(c[0], c[1], c[2], c[3]), {"--m2", "1", "--format", format})).out,
                      runScript(with(point(c[0], c[1], c[2], c[3]), {"--format", format})).out);
    }
    // The list ends with "--format" and no value, so whatever is added must begin with the format,
    // as both calls below do.
    const std::vector<std::string> table{
        "distance-table", "--wavelength", "0.001064", "--efl", "100",    "--radius", "2",
        "--from",         "50",           "--to",     "250",   "--step", "25",       "--format"};
    for (const char* format : {"text", "csv"})
        EXPECT_EQ(runScript(with(table, {format, "--m2", "1"})).out, runScript(with(table, {format})).out);
}

// The output beam's columns are the model's values for the row's inputs,
// to the bit; paraxial is true or false.
TEST(BeamQuality, OutputBeamColumnsAreTheModels) {
    for (const auto& c : pointCases)
        for (const char* m2 : {"1", "1.3"}) {
            SCOPED_TRACE(c[0] + " " + c[1] + " " + c[2] + " " + c[3] + " m2 " + m2);
            // at() throws if the run gave no row, where plain indexing would read past the end.
            const auto row = fields(
                lines(runScript(with(point(c[0], c[1], c[2], c[3]), {"--m2", m2, "--format", "csv"})).out)
                    .at(1));
            ASSERT_EQ(row.size(), 15u);
            // The model gets singles read from the same texts the program was given; a double here
            // could differ in the last bits and fail the comparison.
            const BeamParameters beam{single(c[0]), single(c[1]), single(c[2]), single(c[3])};
            const float factor = single(m2);
            // The output beam is worked out from the focus, so the two calls share beam, factor
            // and pi. Matching bits then prove two things at once: that the program calculates as
            // the model does, and that the text in the column reads back to the exact single.
            const FocusResult focus = computeFocus(beam, factor, programPi);
            const OutputBeam out = computeOutputBeam(beam, factor, focus, programPi);
            EXPECT_EQ(bitsOf(single(row[10])), bitsOf(out.newRayleighRange));
            EXPECT_EQ(bitsOf(single(row[11])), bitsOf(out.depthOfFocus));
            EXPECT_EQ(bitsOf(single(row[12])), bitsOf(out.divergence));
            EXPECT_EQ(bitsOf(single(row[13])), bitsOf(out.radiusAtLens));
            EXPECT_EQ(row[14], out.paraxial() ? "true" : "false");
        }
}

// Where the paraxial model fails, the text names the waist that is too
// small: the bound 2·M²·λ/π is 6.773634E-4 for 0.001064 at M² = 1.
TEST(BeamQuality, TextNamesTheWaistTooSmall) {
    // In the last case the radius 0.001 lies above 6.773634E-4 but below 1.354727E-3, so it is the
    // factor 2 that makes the incoming waist too small. The case before it has 0.0005, below the
    // bound at M² = 1 already.
    const struct {
        std::vector<std::string> arguments;
        const char* last;
    } cases[] = {
        {point("0.001064", "100", "1000", "2"), "Paraxial Model:                holds"},
        {point("0.001064", "10", "1000", "0.005"),
         "The new beam waist is below 2*M2*wavelength/pi = 6.773634E-4"},
        {point("0.001064", "1E4", "1E4", "0.0005"),
         "The incoming beam waist is below 2*M2*wavelength/pi = 6.773634E-4"},
        {point("0.001064", "1", "1000", "0.0005"),
         "Both beam waists are below 2*M2*wavelength/pi = 6.773634E-4"},
        {with(point("0.001064", "1E4", "1E4", "0.001"), {"--m2", "2"}),
         "The incoming beam waist is below 2*M2*wavelength/pi = 1.354727E-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        const auto text = lines(runScript(c.arguments).out);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), c.last);
        // rfind with position 0 asks whether the line starts with the word. Where the model holds,
        // the verdict is the last line; where it fails, the verdict moves up one and the reason
        // comes last.
        if (text.back().rfind("Paraxial", 0) != 0) {
            ASSERT_GE(text.size(), 2u);
            EXPECT_EQ(text[text.size() - 2], "Paraxial Model:                does not hold");
        }
    }
}

// A refused command line ends with status 2, one error line and no output, unlike a fault in the
// calculation. A second --m2 is refused although both values are good, and with --input the factor
// has to come from the m2 column.
TEST(BeamQuality, FactorRefusals) {
    const auto good = point("0.0006328", "100", "1000", "0.5");
    const struct {
        std::vector<std::string> arguments;
        const char* what;
    } cases[] = {
        {with(good, {"--m2", "0.999"}), "--m2 must be at least 1"},
        {with(good, {"--m2", "0"}), "--m2 must be at least 1"},
        {with(good, {"--m2", "-2"}), "--m2 must be at least 1"},
        {with(good, {"--m2", "x"}), "--m2 'x' is not a number"},
        {with(good, {"--m2", "2", "--m2", "3"}), "--m2 is given twice"},
        {{"point", "--input", "-", "--m2", "2"}, "--m2 cannot be given with --input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptRun run = runScript(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errorLine,
                  std::string("kestrelwave point: ") + c.what + "; try 'kestrelwave point --help'");
        EXPECT_EQ(run.out, "");
    }
    // Stored as every value is: beyond single, error 6 at its store; M²·λ
    // beyond single, error 6 where it is formed.
    EXPECT_EQ(runScript(with(good, {"--m2", "1e39"})).errorLine,
              "kestrelwave: error 6 at location 985 (overflow)");
    // 3E38 is still below the largest single, about 3.4E38, so the wavelength itself is accepted;
    // twice that is 6E38 and does not fit. The location tells this fault from the one above.
    EXPECT_EQ(runScript(with(point("3e38", "100", "1000", "0.5"), {"--m2", "2"})).errorLine,
              "kestrelwave: error 6 at location 990 (overflow)");
}

// The m2 column of a batch: 1 where absent, a row's own where given; a
// value below 1 is a malformed line.
TEST(BeamQuality, BatchColumn) {
    // The two cases differ in m2 alone, so a factor carried over from one row to the next would
    // show in the second.
    const ScriptRun batch = runBatch("point",
                                     "id,wavelength,efl,distance,radius,m2\n"
                                     "a,0.0006328,100,1000,0.5,1\n"
                                     "b,0.0006328,100,1000,0.5,2\n",
                                     "csv");
    ASSERT_EQ(batch.status, 0) << batch.errorLine;
    const auto rows = lines(batch.out);
    ASSERT_EQ(rows.size(), 3u);
    const auto single1 = lines(
        runScript(with(point("0.0006328", "100", "1000", "0.5"), {"--m2", "1", "--format", "csv"})).out);
    const auto single2 = lines(
        runScript(with(point("0.0006328", "100", "1000", "0.5"), {"--m2", "2", "--format", "csv"})).out);
    // A batch row is the id, the single run's row, and three empty fields for error, location and
    // error name.
    EXPECT_EQ(rows[1], "a," + single1[1] + ",,,");
    EXPECT_EQ(rows[2], "b," + single2[1] + ",,,");
    const ScriptRun without =
        runBatch("point", "id,wavelength,efl,distance,radius\na,0.0006328,100,1000,0.5\n", "csv");
    EXPECT_EQ(lines(without.out).at(1), rows[1]);

    const ScriptRun low =
        runBatch("point", "wavelength,efl,distance,radius,m2\n0.0006328,100,1000,0.5,0.5\n", "csv");
    EXPECT_EQ(low.status, 2);
    EXPECT_EQ(low.errorLine.rfind("kestrelwave point: line 2 of '", 0), 0u) << low.errorLine;
    EXPECT_NE(low.errorLine.find("': m2 must be at least 1; try 'kestrelwave point --help'"),
              std::string::npos)
        << low.errorLine;
}

// Every text table of a batch is headed by its parameters as the hardcopy
// prints them (the hardcopy of the same table on the screens is the
// oracle), with a line for M² where it is not 1.
TEST(BeamQuality, BatchTextTablesNameTheirParameters) {
    // All keys are queued before the program runs, in the order the screens ask: past the title
    // pages, menu entry 2, wavelength, efl, radius, from, to, step, and Y for the hardcopy.
    HeadlessProgram program;
    program.keys.type(skipTitlePages);
    program.keys.typeLine("2");
    for (const char* reply : {"0.0006328", "100", "0.5", "100", "200", "50"}) program.keys.typeLine(reply);
    program.keys.typeLine("Y");
    EXPECT_FALSE(program.run());
    std::vector<std::string> printed;
    const std::string& bytes = program.printer.bytes;
    // The printer's lines end in CR LF, so the next one starts two bytes on. Bytes after the last
    // line end are not taken.
    for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        printed.push_back(bytes.substr(start, end - start));
    ASSERT_GE(printed.size(), 8u);
    // Title, blank, three parameter lines, blank, two headings, rows.
    const std::vector<std::string> header(printed.begin() + 2, printed.begin() + 8);

    const ScriptRun batch = runBatch("distance-table",
                                     "id,wavelength,efl,radius,from,to,step,m2\n"
                                     "a,0.0006328,100,0.5,100,200,50,1\n"
                                     "b,0.0006328,100,0.5,100,200,50,2.5\n",
                                     "text");
    ASSERT_EQ(batch.status, 0) << batch.errorLine;
    const auto out = lines(batch.out);
    ASSERT_GE(out.size(), 10u);
    EXPECT_EQ(out[0], "id: a");
    for (std::size_t i = 0; i < header.size(); ++i) EXPECT_EQ(out[1 + i], header[i]) << i;
    EXPECT_EQ(std::vector<std::string>(out.begin() + 7, out.begin() + 10),
              std::vector<std::string>(printed.begin() + 8, printed.begin() + 11));
    // The second table: its M² below the three lines, in their form.
    const auto b = std::find(out.begin(), out.end(), "id: b");
    ASSERT_NE(b, out.end());
    // Guards the indexing up to b[5]: the id, three parameter lines, the M² line and the blank
    // line after it.
    ASSERT_GE(out.end() - b, 6);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(b[static_cast<long>(1 + i)], header[i]);
    EXPECT_EQ(b[4], "                   Beam Quality M2:    2.5 ");
    EXPECT_EQ(b[5], "");
    // A single table's text is the hardcopy's rows alone, as ever.
    EXPECT_EQ(lines(runScript({"distance-table", "--wavelength", "0.0006328", "--efl", "100", "--radius",
                               "0.5", "--from", "100", "--to", "200", "--step", "50"})
                        .out)
                  .at(0),
              printed[6]);
}

// The screens keep their table for a step that points away from the end:
// the headings alone.
TEST(BeamQuality, ScreensKeepAStepAwayFromTheEnd) {
    HeadlessProgram program;
    program.keys.type(skipTitlePages);
    program.keys.typeLine("2");
    // From 100 to 200 with step -10: the end lies in the other direction, so no row is due.
    for (const char* reply : {"0.0006328", "100", "0.5", "100", "200", "-10"}) program.keys.typeLine(reply);
    program.keys.typeLine("N");
    EXPECT_FALSE(program.run());
    EXPECT_EQ(program.at(1, 1),
              "Distance   Distance to     Geometrical       Focal       Distance    Beam Waist");
    EXPECT_EQ(program.at(3, 1), "");
    EXPECT_EQ(program.at(23, 20), "Press <ENTER> to return to main menu ?");
    // In a batch such a line ends the run as a malformed line.
    const ScriptRun batch = runBatch("distance-table",
                                     "wavelength,efl,radius,from,to,step\n0.0006328,100,0.5,100,200,50\n"
                                     "0.0006328,100,0.5,100,200,-50\n",
                                     "csv");
    EXPECT_EQ(batch.status, 2);
    EXPECT_NE(batch.errorLine.find("line 3 of "), std::string::npos) << batch.errorLine;
    EXPECT_NE(batch.errorLine.find(": step -50 points away from to (from 100, to 200);"), std::string::npos)
        << batch.errorLine;
    EXPECT_EQ(lines(batch.out).size(), 4u);  // the header and the first table's rows
}

// Takes seven values in the order wavelength, efl, distance, radius, from, to, step. The refusal
// tests rely on these places: 4 is from, 5 is to, 6 is step.
std::vector<std::string> caustic(const std::vector<std::string>& values) {
    return {"caustic", "--wavelength", values[0], "--efl", values[1], "--distance", values[2], "--radius",
            values[3], "--from",       values[4], "--to",  values[5], "--step",     values[6]};
}

// The caustic's rows are the model's, position by position; position 0
// stays 0; the table ends as every table ends.
TEST(Caustic, RowsAreTheModels) {
    // The step does not divide the range: 28 steps reach 196 and the 29th reaches 203, which is 3
    // past the end and within half a step, 3.5. The next, 210, would be too far, which leaves 30
    // rows.
    const std::vector<std::string> values{"0.001064", "100", "1000", "2", "0", "200", "7"};
    const ScriptRun run = runScript(with(caustic(values), {"--m2", "1.3", "--format", "csv"}));
    ASSERT_EQ(run.status, 0) << run.errorLine;
    const auto rows = lines(run.out);
    ASSERT_EQ(rows[0], "wavelength,efl,distance,radius,m2,position,beam_radius,curvature_radius");
    // The literals carry the f suffix so that they are the same singles the program reads from the
    // texts above.
    const BeamParameters beam{0.001064f, 100, 1000, 2};
    const CausticBeam model = causticBeam(beam, 1.3f, programPi);
    ASSERT_EQ(rows.size(), 1u + 30u);  // 0, 7, ..., 203: half a step beyond 200 at most
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto f = fields(rows[i]);
        ASSERT_EQ(f.size(), 8u);
        EXPECT_EQ(f[0] + "," + f[1] + "," + f[2] + "," + f[3] + "," + f[4], "0.001064,100,1000,2,1.3");
        const float position = single(f[5]);
        // Multiples of 7 up to 203 are exact in a single, so plain equality holds with no
        // tolerance.
        EXPECT_EQ(position, 7.0f * static_cast<float>(i - 1));
        // The beam is set up once and then evaluated at the position read back from the row, so
        // the two radii are tested against the position the row itself states.
        const CausticPoint point = causticAt(model, position);
        EXPECT_EQ(bitsOf(single(f[6])), bitsOf(point.beamRadius));
        EXPECT_EQ(bitsOf(single(f[7])), bitsOf(point.curvatureRadius));
    }
    // Text: two headings and one 80-column row per position.
    const auto text = lines(runScript(with(caustic(values), {"--m2", "1.3"})).out);
    ASSERT_EQ(text.size(), 2u + 30u);
    EXPECT_EQ(text[0], "    Position             Beam      Curvature");
    EXPECT_EQ(text[1], " behind Lens           Radius         Radius");
    EXPECT_EQ(text[2], "      0.0000       2.01207924      -100.1199");
    for (const std::string& line : text) EXPECT_LE(line.size(), 80u);
}

// Covers three outcomes: a refused command line (status 2), a table with few rows, and a fault in
// the calculation (status 3).
TEST(Caustic, Refusals) {
    const std::vector<std::string> good{"0.0006328", "100", "1000", "0.5", "0", "200", "10"};
    // Replaces one value in a copy, so every case starts again from the good set-up.
    const auto changed = [&](std::size_t i, const char* value) {
        std::vector<std::string> values = good;
        values[i] = value;
        return caustic(values);
    };
    // With --to -1 the step of 10 also points away from the end, yet the message expected is the
    // one about the sign: that check has to come first.
    const struct {
        std::vector<std::string> arguments;
        const char* what;
    } cases[] = {
        {changed(4, "-1"), "--from cannot be negative"},
        {changed(5, "-1"), "--to cannot be negative"},
        {changed(6, "0"), "--step cannot be 0"},
        {changed(6, "-10"), "--step -10 points away from --to (--from 0, --to 200)"},
        {changed(2, "0"), "--distance cannot be 0"},
        {with(caustic(good), {"--m2", "0.5"}), "--m2 must be at least 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptRun run = runScript(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errorLine,
                  std::string("kestrelwave caustic: ") + c.what + "; try 'kestrelwave caustic --help'");
        EXPECT_EQ(run.out, "");
    }
    // From equal to to: one row with any step; downwards to the lens.
    EXPECT_EQ(lines(runScript(changed(5, "0")).out).size(), 3u);
    // The list still holds --from 0 and --to 200, since with() only appends, and a step of -10
    // leads away from 200. No line comes out, not even the headings.
    EXPECT_EQ(lines(runScript(with(changed(6, "-10"), {"--from", "20"})).out).size(), 0u);
    // A downward table needs from, to and step changed together, so the values are edited in place
    // here.
    std::vector<std::string> down = good;
    down[4] = "20";
    down[5] = "0";
    down[6] = "-10";
    // Two headings and the rows for 20, 10 and 0.
    EXPECT_EQ(lines(runScript(caustic(down)).out).size(), 5u);
    // A set-up the focusing steps refuse faults as a point does.
    const ScriptRun zeroEfl = runScript(changed(1, "0"));
    EXPECT_EQ(zeroEfl.status, 3);
    EXPECT_EQ(zeroEfl.errorLine, "kestrelwave: error 11 at location 1010 (division by zero)");
    // The fault leaves no headings behind, so the set-up must be calculated before anything is
    // written.
    EXPECT_EQ(zeroEfl.out, "");
}

// Case a gives two rows, at 100 and 110, and case b faults before its first position, so it gives
// one row whatever its range. One faulting case is enough to make the status 3, and the rows of
// the good case are kept.
TEST(Caustic, Batch) {
    const ScriptRun batch = runBatch("caustic",
                                     "id,wavelength,efl,distance,radius,from,to,step,m2\n"
                                     "a,0.0006328,100,1000,0.5,100,110,10,1.2\n"
                                     "b,0.0006328,0,1000,0.5,100,110,10,1.2\n",
                                     "csv");
    EXPECT_EQ(batch.status, 3);
    const auto rows = lines(batch.out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0],
              "id,wavelength,efl,distance,radius,m2,position,beam_radius,curvature_radius,error,location,"
              "error_name");
    const auto single = lines(runScript(with(caustic({"0.0006328", "100", "1000", "0.5", "100", "110", "10"}),
                                             {"--m2", "1.2", "--format", "csv"}))
                                  .out);
    EXPECT_EQ(rows[1], "a," + single[1] + ",,,");
    EXPECT_EQ(rows[2], "a," + single[2] + ",,,");
    // The inputs and the factor are shown because they were stored before the fault; position and
    // both radii are empty, and the last three columns name the fault.
    EXPECT_EQ(rows[3], "b,0.0006328,0,1000,0.5,1.2,,,,11,1010,division by zero");
}

}  // namespace
}  // namespace kw::test
