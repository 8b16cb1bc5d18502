// SPDX-License-Identifier: MIT
// Many cases in one run: each row of a batch must be what a single run of
// the same case gives, with the batch's own columns around it; a faulting
// case is a row, a malformed line the end of the run.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ScriptRun.h"
#include "script/CsvColumns.h"
#include "script/Subcommands.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

// The cases in a file of their own, removed at the end.
class CaseFile {
   public:
    explicit CaseFile(const std::string& text) {
        char name[] = "/tmp/kw-batch-XXXXXX";
        const int fd = ::mkstemp(name);
        EXPECT_GE(fd, 0);
        ::close(fd);
        path_ = name;
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~CaseFile() { fs::remove(path_); }
    const std::string& path() const { return path_; }

   private:
    std::string path_;
};

ScriptRun runBatch(const std::string& subcommand, const std::string& cases,
                   const std::string& format = "csv") {
    const CaseFile file(cases);
    return runScript({subcommand, "--input", file.path(), "--format", format});
}

// A single run's CSV rows, without the header.
std::string singleRows(const std::vector<std::string>& arguments) {
    std::vector<std::string> withFormat = arguments;
    withFormat.insert(withFormat.end(), {"--format", "csv"});
    const std::string out = runScript(withFormat).out;
    const std::size_t headerEnd = out.find('\n');
    return headerEnd == std::string::npos ? "" : out.substr(headerEnd + 1);
}

// Each line of `rows` framed as a batch frames it.
std::string framed(const std::string& prefix, const std::string& rows) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t end; (end = rows.find('\n', start)) != std::string::npos; start = end + 1)
        out += prefix + rows.substr(start, end - start) + ",,,\n";
    return out;
}

const std::string pointColumns = csvHeader(true) + "\n";

// A faulting case's row: its four inputs as far as stored, every other
// column of the row empty but M², which shows once its case stored it, then
// its fault's columns.
std::string faultRow(const std::string& inputs, const std::string& m2, const std::string& fault) {
    std::string row = inputs;
    for (std::size_t i = 4; i < csvColumns.size(); ++i) row += "," + (csvColumns[i].name == "m2" ? m2 : "");
    return row + "," + fault;
}

// The values of a point case, and what a single run of it ends with.
struct PointCase {
    std::vector<std::string> values;  // wavelength, efl, distance, radius
    const char* inputColumns;         // a faulting case's inputs as far as stored
    const char* m2 = "1";             // M² in a faulting case's row: empty before it is stored
};

const std::vector<PointCase> pointCases{
    {{"0.0006328", "100", "1000", "0.5"}, nullptr},
    // The same values given otherwise, then texts that read to a single
    // whose shortest text they are not: each row has the shortest texts.
    {{"0.00063280", "100.0", "1000.", ".5"}, nullptr},
    {{"0.0006328000001", "16777217", "123456790", "0.10000000149"}, nullptr},
    {{"-0.0006328", "99.999999999", "-1000", "0.1"}, nullptr},
    {{"0.0006328", "0", "1000", "0.5"}, "0.0006328,0,1000,0.5"},  // error 11 at 1010
    {{"0.0006328", "100", "50", "0.5"}, nullptr},
    {{"0", "100", "1000", "0.5"}, "0,100,1000,0.5"},  // error 11 at 1000
    {{"0.0006328", "100", "100", "0.5"}, nullptr},
    {{"1e39", "100", "1000", "0.5"}, "1e39,100,1000,0.5", ""},  // error 6 at 207, nothing stored
    {{"0.0006328", "-100", "1D3", "-.5"}, nullptr},
    {{"1", "1", "1", "4e38"}, "1,1,1,4e38", ""},                          // error 6 at 260
    {{"0.0006328", "100", "1000", "1e-30"}, "0.0006328,100,1000,1e-30"},  // error 6 at 1020
    {{"0.0106", "50", "2000", "5"}, nullptr},
};

// The error columns a single run's fault line names.
std::string errorColumns(const std::string& faultLine) {
    // "kestrelwave: error N at location L (name)"
    const std::string afterError = faultLine.substr(faultLine.find("error ") + 6);
    const std::string number = afterError.substr(0, afterError.find(' '));
    const std::size_t at = afterError.find("location ") + 9;
    const std::string location = afterError.substr(at, afterError.find(' ', at) - at);
    const std::size_t open = afterError.find('(');
    return number + "," + location + "," + afterError.substr(open + 1, afterError.size() - open - 2);
}

// The oracle of every row: a single run of the same case, good or faulting,
// in input order, with the case id passed through, the columns in another
// order than the output's.
TEST(Batch, PointRowsAreTheSingleRunsRows) {
    std::string cases = "radius,case,distance,wavelength,efl\n";
    std::string expected = "case," + pointColumns;
    bool anyFault = false;
    for (std::size_t i = 0; i < pointCases.size(); ++i) {
        const auto& v = pointCases[i].values;
        const std::string id = "c" + std::to_string(i);
        cases += v[3] + "," + id + "," + v[2] + "," + v[0] + "," + v[1] + "\n";
        const std::vector<std::string> single{"point",      "--wavelength", v[0],       "--efl", v[1],
                                              "--distance", v[2],           "--radius", v[3]};
        const ScriptRun run = runScript(single);
        if (pointCases[i].inputColumns == nullptr) {
            ASSERT_EQ(run.status, 0);
            expected += framed(id + ",", singleRows(single));
        } else {
            ASSERT_EQ(run.status, 3) << id;
            anyFault = true;
            expected += id + "," +
                        faultRow(pointCases[i].inputColumns, pointCases[i].m2, errorColumns(run.errorLine)) +
                        "\n";
        }
    }
    ASSERT_TRUE(anyFault);
    const ScriptRun batch = runBatch("point", cases);
    EXPECT_EQ(batch.out, expected);
    EXPECT_EQ(batch.status, 3);
    EXPECT_EQ(batch.errorLine, "");

    // Only good cases: status 0.
    const ScriptRun good = runBatch("point", "wavelength,efl,distance,radius\n0.0006328,100,1000,0.5\n");
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out,
              pointColumns + framed("", singleRows({"point", "--wavelength", "0.0006328", "--efl", "100",
                                                    "--distance", "1000", "--radius", "0.5"})));
}

// A batch's CSV output is a batch's input: each row read back, its fault
// row too, gives the same row again, the old row's other columns passed
// through ahead of it.
TEST(Batch, CsvOutputReadsBackAsTheSameCases) {
    std::string cases = "case,wavelength,efl,distance,radius\n";
    for (std::size_t i = 0; i < pointCases.size(); ++i) {
        const auto& v = pointCases[i].values;
        cases += "c" + std::to_string(i) + "," + v[0] + "," + v[1] + "," + v[2] + "," + v[3] + "\n";
    }
    const ScriptRun first = runBatch("point", cases);
    ASSERT_EQ(first.status, 3);
    const ScriptRun again = runBatch("point", first.out);
    ASSERT_EQ(again.status, 3) << again.errorLine;
    const auto linesOf = [](const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    };
    const std::vector<std::string> before = linesOf(first.out);
    const std::vector<std::string> after = linesOf(again.out);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 1; i < before.size(); ++i) {
        SCOPED_TRACE(before[i]);
        // Past the case id, the twelve columns the program writes.
        const std::string own = before[i].substr(before[i].find(',') + 1);
        ASSERT_GT(after[i].size(), own.size());
        EXPECT_EQ(after[i].substr(after[i].size() - own.size()), own);
        EXPECT_EQ(after[i][after[i].size() - own.size() - 1], ',');
    }
}

// One table per line: all its rows, then the next table's; a table that
// faults has its rows before the fault, then the fault's row.
TEST(Batch, TableRowsAreTheSingleRunsRows) {
    struct TableBatch {
        const char* subcommand;
        const char* columns;  // the table's options, as columns
        std::vector<std::vector<std::string>> tables;
        // The faulting row's inputs and fault; "" for a table that ends well.
        std::vector<std::pair<std::string, std::string>> faultRows;
    };
    const TableBatch batches[] = {
        {"distance-table",
         "wavelength,efl,radius,from,to,step",
         {{"0.0006328", "100", "0.5", "100", "200", "25"},
          {"0.0006328", "0", "0.5", "10", "20", "5"},
          {"0.0006328", "100", "0.5", "1", "3e38", "1e38"},
          {"0.0106", "50", "5", "10", "40", "10"}},
         {{},
          {"0.0006328,0,10,0.5", "11,1010,division by zero"},
          {"0.0006328,100,1,0.5", "6,720,overflow"},
          {}}},
        {"efl-table",
         "wavelength,distance,radius,from,to,step",
         {{"0.0006328", "1000", "0.5", "50", "150", "25"},
          {"1", "1", "1", "3e38", "3e38", "8e37"},
          {"0.0006328", "100", "0.5", "90", "110", "10"}},
         {{}, {"1,3e+38,1,1", "6,1780,overflow"}, {}}},
    };
    for (const TableBatch& b : batches) {
        SCOPED_TRACE(b.subcommand);
        const std::string columns = b.columns;
        std::vector<std::string> options;
        for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
            end = columns.find(',', start);
            options.push_back("--" + columns.substr(start, end - start));
        }
        std::string cases = "id," + columns + "\n";
        std::string expected = "id," + pointColumns;
        for (std::size_t t = 0; t < b.tables.size(); ++t) {
            const std::string id = "t" + std::to_string(t);
            std::vector<std::string> single{b.subcommand};
            cases += id;
            for (std::size_t k = 0; k < options.size(); ++k) {
                single.insert(single.end(), {options[k], b.tables[t][k]});
                cases += "," + b.tables[t][k];
            }
            cases += "\n";
            expected += framed(id + ",", singleRows(single));
            if (const auto& [inputs, fault] = b.faultRows[t]; !fault.empty()) {
                const ScriptRun run = runScript(single);
                ASSERT_EQ(run.status, 3);
                EXPECT_EQ(errorColumns(run.errorLine), fault);
                expected += id + "," + faultRow(inputs, "1", fault) + "\n";
            }
        }
        const ScriptRun batch = runBatch(b.subcommand, cases);
        EXPECT_EQ(batch.out, expected);
        EXPECT_EQ(batch.status, 3);
    }
}

// A line that cannot be a case ends the run, named by its number, after the
// rows before it.
TEST(Batch, MalformedLinesEndTheRunNamingTheLine) {
    const std::string header = "id,wavelength,efl,distance,radius\n";
    const std::string good = "a,0.0006328,100,1000,0.5\n";
    struct Malformed {
        const char* name;
        std::string cases;
        const char* problem;   // after "line N of FILE: "
        std::size_t linesOut;  // the header and the rows before, as line ends
    };
    const Malformed cases[] = {
        {"not a number", header + good + "b,abc,100,1000,0.5\n", "line 3: wavelength 'abc' is not a number",
         2},
        {"too many fields", header + good + "b,0.0006328,1,5,1000,0.5\n",
         "line 3: 6 fields where the header has 5", 2},
        {"a unit after the number", header + good + good + "b,0.0006328mm,100,1000,0.5\n",
         "line 4: wavelength '0.0006328mm' is not a number", 3},
        {"an empty value", header + "b,0.0006328,,1000,0.5\n", "line 2: efl '' is not a number", 1},
        {"too few fields", header + good + "b,0.0006328,100,1000\n",
         "line 3: 4 fields where the header has 5", 2},
        {"an empty line before a case", header + good + "\n\r\n" + good,
         "line 3: an empty line before the cases that follow it", 2},
        {"one field", header + good + "x\n", "line 3: 1 field where the header has 5", 2},
        {"a quoted empty field alone", header + good + "\"\"\n", "line 3: 1 field where the header has 5", 2},
        {"a CR alone", header + good + "b,1,1,1,1\rc,1,1,1,1\n",
         "line 3: lines end in CR alone; they must end in LF or CR LF", 2},
        {"CR alone everywhere", "id,wavelength,efl,distance,radius\r" + good,
         "line 1: lines end in CR alone; they must end in LF or CR LF", 0},
        {"UTF-16 with its mark", std::string("\xff\xfei\0d\0,\0", 8),
         "line 1: the file looks like UTF-16; the cases must be UTF-8 or ASCII", 0},
        {"UTF-16 big-endian without a mark", std::string("\0i\0d\0,", 6),
         "line 1: the file looks like UTF-16; the cases must be UTF-8 or ASCII", 0},
        {"a byte order mark inside",
         header + good +
             "b,\xef\xbb\xbf"
             "0.0006328,100,1000,0.5\n",
         "line 3: wavelength '<U+FEFF>0.0006328' is not a number", 2},
        {"a refused zero", header + good + "b,1,1,0,1\n", "line 3: distance cannot be 0", 2},
        {"a zero radius after a fault", header + "f,0,1,1,1\n" + "b,1,1,1,-0\n", "line 3: radius cannot be 0",
         2},
        {"a missing column", "id,wavelength,efl,distance\n" + good, "line 1: no column 'radius'", 0},
        {"a column twice", "efl,wavelength,efl,distance,radius\n" + good,
         "line 1: column 'efl' is given twice", 0},
        {"a quote left open", header + good + "\"b,1,1,1,1\n" + good, "line 3: a quoted field is not closed",
         2},
        {"a quote inside a field", header + "b\"c,1,1,1,1\n", "line 2: a quote inside a field not in quotes",
         1},
        {"text after a closing quote", header + "\"b\"c,1,1,1,1\n",
         "line 2: text after the closing quote of a field", 1},
        // A quoted line end is part of its field: the lines after it count on.
        {"after a field of two lines", header + "\"two\nlines\",0.0006328,100,1000,0.5\n" + "b,x,1,1,1\n",
         "line 4: wavelength 'x' is not a number", 3},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        const CaseFile file(c.cases);
        const ScriptRun run = runScript({"point", "--input", file.path(), "--format", "csv"});
        EXPECT_EQ(run.status, 2);
        std::string problem = c.problem;
        problem.insert(problem.find(':'), " of '" + file.path() + "'");
        EXPECT_EQ(run.errorLine, "kestrelwave point: " + problem + "; try 'kestrelwave point --help'");
        std::size_t lines = 0;
        for (const char ch : run.out) lines += ch == '\n';
        EXPECT_EQ(lines, c.linesOut) << run.out;
    }
    EXPECT_EQ(runScript({"point", "--input", "/nonexistent/cases.csv"}).errorLine,
              "kestrelwave point: cannot read '/nonexistent/cases.csv': No such file or directory; try "
              "'kestrelwave "
              "point --help'");
    const ScriptRun empty = runBatch("point", "");
    EXPECT_EQ(empty.status, 2);
    EXPECT_NE(empty.errorLine.find(": no header line in '"), std::string::npos) << empty.errorLine;
}

// Pass-through fields keep their text, quoted again where CSV needs it; CR LF
// input reads as LF input; the last line may lack its line end.
TEST(Batch, PassThroughFieldsSurviveQuotingAndLineEnds) {
    const std::string rows = framed("", singleRows({"point", "--wavelength", "0.0006328", "--efl", "100",
                                                    "--distance", "1000", "--radius", "0.5"}));
    const std::string row = rows.substr(0, rows.size() - 1);
    struct Quoting {
        const char* name;
        std::string cases;
        std::string expected;
    };
    const Quoting cases[] = {
        {"plain", "id,wavelength,efl,distance,radius,note\n7,0.0006328,100,1000,0.5,ok\n",
         "id,note," + pointColumns + "7,ok," + row + "\n"},
        {"CR LF and no last line end", "id,wavelength,efl,distance,radius\r\n7,0.0006328,100,1000,0.5",
         "id," + pointColumns + "7," + row + "\n"},
        {"a comma, a quote, a line end",
         "\"my id\",wavelength,efl,distance,radius,\"a, b\"\r\n"
         "\"x,y\",\"0.0006328\",100,1000,0.5,\"say \"\"hi\"\"\r\nthere\"\r\n",
         "my id,\"a, b\"," + pointColumns + "\"x,y\",\"say \"\"hi\"\"\r\nthere\"," + row + "\n"},
        {"a byte order mark", "\xef\xbb\xbfwavelength,efl,distance,radius\n0.0006328,100,1000,0.5\n",
         pointColumns + row + "\n"},
    };
    for (const Quoting& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptRun run = runBatch("point", c.cases);
        EXPECT_EQ(run.status, 0) << run.errorLine;
        EXPECT_EQ(run.out, c.expected);
    }
}

// However the reads cut the input (a line end, a CR before its LF, a
// quoted field, a comma), every line reads as it would alone: files whose
// lines are shifted one byte at a time across the first 64 KiB read and
// the reads after it.
TEST(Batch, LinesReadTheSameWhereverAReadEnds) {
    const std::vector<std::vector<std::string>> values{{"0.0006328", "100", "1000", "0.5"},
                                                       {"0.0106", "50", "2000", "5"},
                                                       {"-0.0006328", "99.5", "-10", "0.1"}};
    std::vector<std::string> rows;
    for (const auto& v : values) {
        const std::string row =
            singleRows({"point", "--wavelength", v[0], "--efl", v[1], "--distance", v[2], "--radius", v[3]});
        rows.push_back(row.substr(0, row.size() - 1) + ",,,\n");
    }
    for (std::size_t shift = 0; shift < 48; ++shift) {
        SCOPED_TRACE(shift);
        std::string cases = "id,wavelength,efl,distance,radius\n";
        std::string expected = "id," + pointColumns;
        const auto add = [&](const std::string& given, const std::string& shown, std::size_t i,
                             const char* lineEnd) {
            const auto& v = values[i % values.size()];
            cases += given + "," + v[0] + "," + v[1] + "," + v[2] + "," + v[3] + lineEnd;
            expected += shown + "," + rows[i % values.size()];
        };
        add(std::string(shift + 1, 'p'), std::string(shift + 1, 'p'), 0, "\n");
        for (std::size_t i = 0; cases.size() < 3 * 65536; ++i) {
            const std::string id = std::to_string(i);
            switch (i % 4) {
                case 0: add(id, id, i, "\n"); break;
                case 1: add(id, id, i, "\r\n"); break;
                case 2: add("\"" + id + "\"", id, i, "\n"); break;
                default: add("\"" + id + ",\"\"x\"\"\"", "\"" + id + ",\"\"x\"\"\"", i, "\r\n"); break;
            }
        }
        const ScriptRun run = runBatch("point", cases);
        ASSERT_EQ(run.status, 0) << run.errorLine;
        ASSERT_EQ(run.out, expected);
    }
}

// A line holds at most 1 MiB, its commas and quotes counted, its line end
// not; one byte more is a malformed line, after the rows before it.
TEST(Batch, ALineHoldsAtMostOneMebibyte) {
    const std::string header = "id,wavelength,efl,distance,radius\n";
    const std::string values = ",0.0006328,100,1000,0.5";
    const std::size_t limit = std::size_t{1} << 20;
    const std::string good = "a" + values + "\n";
    const std::string longest = std::string(limit - values.size(), 'x') + values;
    const std::string quoted = "\"" + std::string(limit - values.size() - 2, ',') + "\"" + values;
    const ScriptRun atLimit = runBatch("point", header + good + longest + "\r\n" + quoted + "\n");
    EXPECT_EQ(atLimit.status, 0) << atLimit.errorLine;
    EXPECT_EQ(std::count(atLimit.out.begin(), atLimit.out.end(), '\n'), 4);
    const std::string problem = "a line longer than 1 MiB (1048576 bytes)";
    for (const std::string& over : {"x" + longest, std::string(limit + 1, ','), "\"" + longest}) {
        const ScriptRun run = runBatch("point", header + good + over + "\n" + good);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.errorLine.find(": line 3 of '"), std::string::npos) << run.errorLine;
        EXPECT_NE(run.errorLine.find(problem), std::string::npos) << run.errorLine;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
    }
}

// In text, each case is its single run's text, after its pass-through line;
// a fault is one line of its own.
TEST(Batch, TextGivesEachCaseAsASingleRunDoes) {
    const ScriptRun run = runBatch("point",
                                   "id,wavelength,efl,distance,radius\n"
                                   "a,0.0006328,100,1000,0.5\n"
                                   "b,0.0006328,0,1000,0.5\n",
                                   "text");
    const std::string single = runScript({"point", "--wavelength", "0.0006328", "--efl", "100", "--distance",
                                          "1000", "--radius", "0.5"})
                                   .out;
    EXPECT_EQ(run.out, "id: a\n" + single + "\nid: b\nerror 11 at location 1010 (division by zero)\n");
    EXPECT_EQ(run.status, 3);
}

// --crlf ends every line of a batch in CR LF, pass-through and fault rows too.
TEST(Batch, CrlfEndsEveryLine) {
    const CaseFile file("id,wavelength,efl,distance,radius\na,0.0006328,100,1000,0.5\nb,0,1,1,1\n");
    const ScriptRun run = runScript({"point", "--input", file.path(), "--format", "csv", "--crlf"});
    std::size_t lineFeeds = 0;
    for (std::size_t i = 0; i < run.out.size(); ++i)
        if (run.out[i] == '\n') {
            ++lineFeeds;
            EXPECT_TRUE(i > 0 && run.out[i - 1] == '\r') << i;
        }
    EXPECT_EQ(lineFeeds, 3u);
}

}  // namespace
}  // namespace kw::test
