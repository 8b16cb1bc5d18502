// SPDX-License-Identifier: MIT
// The built binary as scripts use it: cases on standard input or from a
// file, the CSV read by Python's csv module and by cut and awk, help where
// users look for it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "ReadFile.h"
#include "script/CsvColumns.h"

namespace {

using kw::test::readFile;
namespace fs = std::filesystem;

// A scratch directory in which shell commands run, `kestrelwave` on PATH.
class BatchE2E : public ::testing::Test {
   protected:
    struct Result {
        int status = -1;
        std::string out;
        std::string err;
    };

    void SetUp() override {
        char name[] = "/tmp/kw-batch-e2e-XXXXXX";
        // mkdtemp fills in the X's in place, which is why name is a writable array and not a
        // string literal.
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& file, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // command reads it. Binary mode keeps CRLF and LF as given.
        std::ofstream(dir_ / file, std::ios::binary) << text;
    }

    Result shell(const std::string& command) {
        const std::string program = KW_BINARY;
        // The braces make the redirections cover a whole pipeline or list, not just its last
        // command. The cd comes first so that out and err land in the scratch directory. A command
        // must not end in a semicolon or newline of its own, as "; }" follows it.
        const std::string line = "cd '" + dir_.string() + "' && PATH='" +
                                 fs::path(program).parent_path().string() +
                                 "':\"$PATH\" && export PATH && { " + command + "; } >out 2>err";
        const int raw = std::system(line.c_str());
        Result result;
        // For a pipeline this is the status of its last command; a shell ended by a signal gives
        // -1.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readFile(dir_ / "out");
        result.err = readFile(dir_ / "err");
        return result;
    }

    fs::path dir_;
};

const char* const cases =
    "id,wavelength,efl,distance,radius\n"
    "hene,0.0006328,100,1000,0.5\n"
    "zero efl,0.0006328,0,1000,0.5\n"
    "co2,0.0106,50,2000,5\n";

TEST_F(BatchE2E, StandardInputAndAFileGiveTheSameRows) {
    write("cases.csv", cases);
    const Result fromFile = shell("kestrelwave point --input cases.csv --format csv");
    const Result fromStdin = shell("kestrelwave point --input - --format csv < cases.csv");
    const Result fromPipe = shell("cat cases.csv | kestrelwave point --input - --format csv");
    EXPECT_EQ(fromFile.status, 3);
    EXPECT_EQ(fromStdin.status, 3);
    EXPECT_EQ(fromPipe.status, 3);
    EXPECT_EQ(fromFile.err, "");
    EXPECT_EQ(fromStdin.out, fromFile.out);
    EXPECT_EQ(fromPipe.out, fromFile.out);
    EXPECT_NE(fromFile.out.find("\nzero efl,0.0006328,0,1000,0.5,,,,,,1,,,,,,11,1010,division by zero\n"),
              std::string::npos)
        << fromFile.out;

    // A malformed line: the rows before it, then its number on standard error.
    write("bad.csv", std::string(cases) + "bad,0.0006328,abc,1000,0.5\n");
    const Result bad = shell("kestrelwave point --input - --format csv < bad.csv");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, fromFile.out);
    EXPECT_EQ(
        bad.err,
        "kestrelwave point: line 5 of standard input: efl 'abc' is not a number; try 'kestrelwave point "
        "--help'\n");
}

// The field number (from 1, as cut and awk count) of a column in the rows
// of `cases`: the id, then the program's columns and the fault's.
std::string fieldOf(std::string_view name) {
    using Columns = std::span<const kw::CsvColumn>;
    std::size_t field = 1;  // the id
    for (const Columns columns : {Columns(kw::csvColumns), Columns(kw::csvFaultColumns)})
        for (const kw::CsvColumn& column : columns) {
            ++field;
            if (column.name == name) return std::to_string(field);
        }
    ADD_FAILURE() << "no column " << name;
    return "0";
}

// The shell tools take the LF output as it is; Python's csv reads either.
TEST_F(BatchE2E, ShellToolsAndPythonReadTheCsv) {
    write("cases.csv", cases);
    const Result cut = shell("kestrelwave point --input cases.csv --format csv | cut -d, -f" +
                             fieldOf("new_waist_radius") + " | sed -n 2p");
    EXPECT_EQ(cut.out, "0.0326133\n");
    // The good cases' rows end in their three empty fault columns.
    const Result grep = shell("kestrelwave point --input cases.csv --format csv | grep -c ',,,$'");
    EXPECT_EQ(grep.out, "2\n");
    const Result awk =
        shell("kestrelwave point --input cases.csv --format csv | awk -F, 'NR > 1 && $" + fieldOf("error") +
              " == \"\" { print $1 \"=\" $" + fieldOf("new_waist_distance") + " }'");
    EXPECT_EQ(awk.out, "hene=103.829056\nco2=50.083046\n");
    // With --crlf, awk sees the CR on the last field; the other fields are
    // clean.
    const Result crlfAwk =
        shell("kestrelwave point --input cases.csv --format csv --crlf | awk -F, 'NR == 2 { print $" +
              fieldOf("new_waist_distance") + "; print length($" + fieldOf("error_name") + ") }'");
    EXPECT_EQ(crlfAwk.out, "103.829056\n1\n");

    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 not installed";
    const char* const reader =
        "import csv, sys\n"
        "rows = list(csv.DictReader(open(sys.argv[1], newline='')))\n"
        "for r in rows:\n"
        "    print(r['id'], float(r['wavelength']), r['new_waist_radius'], r['error'], r['error_name'])\n";
    write("read.py", reader);
    for (const char* ends : {"", " --crlf"}) {
        SCOPED_TRACE(ends);
        const Result python = shell(std::string("kestrelwave point --input cases.csv --format csv") + ends +
                                    " > rows.csv; python3 read.py rows.csv");
        EXPECT_EQ(python.status, 0) << python.err;
        EXPECT_EQ(python.out,
                  "hene 0.0006328 0.0326133  \n"
                  "zero efl 0.0006328  11 division by zero\n"
                  "co2 0.0106 0.032629747  \n");
    }
    // Quoted pass-through fields come back as they went in.
    write("quoted.csv",
          "id,note,wavelength,efl,distance,radius\r\n\"a,1\",\"say \"\"hi\"\"\nagain\",1,1,2,1\r\n");
    write("quoted.py",
          "import csv, sys\n"
          "for r in csv.DictReader(open(sys.argv[1], newline='')):\n"
          "    print(repr(r['id']), repr(r['note']))\n");
    const Result quoted =
        shell("kestrelwave point --input quoted.csv --format csv > rows.csv && python3 quoted.py rows.csv");
    EXPECT_EQ(quoted.out, "'a,1' 'say \"hi\"\\nagain'\n") << quoted.err;
}

TEST_F(BatchE2E, HelpWhereUsersLookForIt) {
    const Result h = shell("kestrelwave -h");
    const Result help = shell("kestrelwave --help");
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, help.out);
    for (const char* subcommand : {"point", "distance-table", "efl-table"}) {
        SCOPED_TRACE(subcommand);
        const Result own = shell(std::string("kestrelwave ") + subcommand + " --help");
        EXPECT_EQ(own.status, 0);
        EXPECT_EQ(own.err, "");
        EXPECT_EQ(own.out.rfind(std::string("Usage: kestrelwave ") + subcommand + " ", 0), 0u) << own.out;
        for (const char* part : {"--format", "--crlf", "--input", "Example:", "Exit status:", "--from"}) {
            // point is the one subcommand whose help need not mention --from.
            if (std::string(subcommand) == "point" && std::string(part) == "--from") continue;
            EXPECT_NE(own.out.find(part), std::string::npos) << part;
        }
        // -h anywhere on the line is the same.
        EXPECT_EQ(shell(std::string("kestrelwave ") + subcommand + " --wavelength 1 -h").out, own.out);
        std::size_t start = 0;
        // Measures each line up to its newline, in bytes, not counting the newline.
        for (std::size_t end; (end = own.out.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 80u) << own.out.substr(start, end - start);
        // The example runs as shown.
        const std::size_t example = own.out.find("Example:\n  ");
        // The offset is used below, so a missing example must end the test here.
        ASSERT_NE(example, std::string::npos);
        // Its first command, with the lines that a backslash continues.
        std::string command;
        // 11 is the length of "Example:\n  " (8 + 1 + 2), so reading starts at the command's first
        // character. Each trailing backslash is dropped and the next line appended with its
        // indentation, which keeps the words apart.
        for (std::size_t at = example + 11;;) {
            const std::size_t end = own.out.find('\n', at);
            command += own.out.substr(at, end - at);
            if (command.back() != '\\') break;
            command.pop_back();
            at = end + 1;
        }
        const Result ran = shell(command);
        EXPECT_EQ(ran.status, 0) << command << "\n" << ran.err;
        EXPECT_EQ(ran.err, "") << command;
        EXPECT_NE(ran.out, "") << command;
    }
    // --distance is followed directly by --radius, which must not be taken as its value.
    const Result missing = shell("kestrelwave point --wavelength 1 --efl 1 --distance --radius 5");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
              "kestrelwave point: --distance is missing its value; try 'kestrelwave point --help'\n");
}

}  // namespace
