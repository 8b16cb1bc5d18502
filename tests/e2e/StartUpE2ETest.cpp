// SPDX-License-Identifier: MIT
// Start-ups that never reach the screens: the conventional command line,
// settings the program cannot use, terminals that cannot show the screens.
// Each runs in a real pseudo-terminal, with standard error caught in a file,
// and must leave the terminal exactly as it found it, with nothing drawn.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PtyHarness.h"
#include "ReadFile.h"

namespace {

using namespace kw::e2e;
namespace fs = std::filesystem;

using kw::test::readFile;

// Runs the built program through start-ups that should end early, and through a few that should
// reach the menu. For each test the fixture makes a temporary directory with compiled terminal
// types. The first test walks a table of cases, each with its own arguments, environment, expected
// status, error line and first screen row. Each case gets a fresh pseudo-terminal, and the checks
// on screen, modes and captured error text come after the program has exited. The second test
// starts the screens with usable time-outs and leaves them through the menu.
class StartUp : public testing::Test {
   protected:
    void SetUp() override {
        char directory[] = "/tmp/kw-startup-XXXXXX";
        ASSERT_NE(::mkdtemp(directory), nullptr);
        // mkdtemp writes the final name over the X's in place, so the array must be writable and
        // is copied only after the call has succeeded.
        dir_ = directory;
        // Two terminal descriptions that lack one of the two things the
        // screens need: cursor addressing, or a screen clear.
        std::ofstream(dir_ / "types.ti") << "kw-no-cup|can clear but not address the cursor,\n"
                                            "\tam, cols#80, lines#25,\n"
                                            "\tbel=^G, clear=\\E[H\\E[2J, cr=\\r, cud1=\\n, ind=\\n,\n"
                                            "kw-no-clear|can address the cursor but not clear,\n"
                                            "\tam, cols#80, lines#25,\n"
                                            "\tbel=^G, cr=\\r, cud1=\\n, cup=\\E[%i%p1%d;%p2%dH, ind=\\n,\n";
        // The unnamed stream above is destroyed at the end of its statement, so types.ti is
        // flushed and closed before tic reads it. With -o the compiled types go into the test's
        // own directory, not into the user's or the system's database.
        const std::string compile = "tic -x -o '" + (dir_ / "terminfo").string() + "' '" +
                                    (dir_ / "types.ti").string() + "' 2>/dev/null";
        // Zero means that the shell found tic and that tic succeeded. A missing tic makes the
        // shell return 127, which leaves this false without failing the set-up.
        haveTic_ = std::system(compile.c_str()) == 0;
    }
    // Runs even when SetUp fails. The path is then still empty and nothing is removed.
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    bool haveTic_ = false;
};

struct StartCase {
    // Labels failures through SCOPED_TRACE. The loop also looks for a leading "no " when tic has
    // failed, so renaming a case can change how it runs.
    const char* name;
    // An empty list and a list holding one empty string differ: {} passes no argument, {""} passes
    // one that the program must reject.
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // NAME=value, over the harness's own
    // The table expects 0 for output as asked, 2 for arguments, settings or terminal types that
    // cannot be used, and 3 for a fault in the calculation.
    int status;
    const char* errorLine;  // the whole of standard error; "" for none
    const char* firstRow;   // what the screen shows on row 1; "" for nothing
};

std::string trimmed(std::string text) {
    // For text that is empty or all blanks the search gives npos, and npos + 1 wraps to 0, so
    // everything is erased. For "ab  " it gives 1, and erasing starts at 2.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST_F(StartUp, EachCaseHasItsStatusItsOneLineAndLeavesTheTerminalAlone) {
    const std::string hint = "; try 'kestrelwave --help'\n";
    // Begins with the quote that closes the value, so badTimeout("abc") reads
    // KESTRELWAVE_PRINTER_TIMEOUT='abc' is not usable, and so on.
    const std::string timeoutForm =
        "' is not usable: give a plain decimal number of seconds from 0 to 3600, such as 5 or 1.5\n";
    const auto badTimeout = [&](const std::string& value) {
        return "kestrelwave: KESTRELWAVE_PRINTER_TIMEOUT='" + value + timeoutForm;
    };
    const auto badThreads = [](const std::string& value) {
        return "kestrelwave: KESTRELWAVE_THREADS='" + value +
               "' is not usable: give a whole number of threads from 1 to 256, such as 4\n";
    };
    const std::string cannotShow =
        "' cannot place the cursor or clear the screen; set TERM to the type of a full-screen terminal\n";
    // Points the terminal lookup at the directory tic filled. The cases with the two home-made
    // types need it to have their descriptions found.
    const std::string terminfo = "TERMINFO=" + (dir_ / "terminfo").string();

    // Texts built above live on while the table is used.
    const std::string lines[] = {
        "kestrelwave: unknown option '-v'" + hint,
        "kestrelwave: unknown option '--verbose'" + hint,
        "kestrelwave: unexpected argument 'optics'" + hint,
        "kestrelwave: unexpected argument ''" + hint,
        "kestrelwave: unexpected argument 'extra'" + hint,
        "kestrelwave: unknown option '--help'" + hint,
        badTimeout("-1"),
        badTimeout("abc"),
        badTimeout("nan"),
        badTimeout("inf"),
        badTimeout("0x10"),
        badTimeout("1,5"),
        badTimeout("1e1"),
        badTimeout(" 5"),
        badTimeout("3600.001"),
        "kestrelwave: the terminal type 'dumb" + cannotShow,
        "kestrelwave: the terminal type 'kw-no-cup" + cannotShow,
        "kestrelwave: the terminal type 'kw-no-clear" + cannotShow,
        "kestrelwave: cannot drive a terminal of type 'kw-no-such-type'\n",
        "kestrelwave point: --wavelength '1,5' is not a number; try 'kestrelwave point --help'\n",
        "kestrelwave: error 11 at location 1010 (division by zero)\n",
        badThreads("0"),
        badThreads("abc"),
        badThreads("257"),
        badThreads("-4"),
    };
    // With 0.0006328 and 100 the Rayleigh range is pi*0.5*0.5/0.0006328 = 1241.148, so the new
    // waist lies at 100 + 9000000/(810000 + 1241.148*1241.148) = 103.8291. Both values are passed
    // as text so that a case can give one that is not a number.
    const auto point = [](const char* wavelength, const char* efl) {
        return std::vector<std::string>{"point",      "--wavelength", wavelength, "--efl", efl,
                                        "--distance", "1000",         "--radius", "0.5"};
    };
    // Error lines are picked by position, so a text inserted into the middle of lines shifts the
    // index of those after it.
    const StartCase cases[] = {
        {"--help", {"--help"}, {}, 0, "", "Usage: kestrelwave"},
        {"--version", {"--version"}, {}, 0, "", "kestrelwave 1.0.0"},
        {"-h", {"-h"}, {}, 0, "", "Usage: kestrelwave"},
        {"unknown short option", {"-v"}, {}, 2, lines[0].c_str(), ""},
        {"unknown option", {"--verbose"}, {}, 2, lines[1].c_str(), ""},
        {"stray argument", {"optics"}, {}, 2, lines[2].c_str(), ""},
        {"empty argument", {""}, {}, 2, lines[3].c_str(), ""},
        {"--help with more", {"--help", "extra"}, {}, 2, lines[4].c_str(), ""},
        {"--version then --help", {"--version", "--help"}, {}, 2, lines[5].c_str(), ""},
        {"time-out -1", {}, {"KESTRELWAVE_PRINTER_TIMEOUT=-1"}, 2, lines[6].c_str(), ""},
        {"time-out abc", {}, {"KESTRELWAVE_PRINTER_TIMEOUT=abc"}, 2, lines[7].c_str(), ""},
        {"time-out nan", {}, {"KESTRELWAVE_PRINTER_TIMEOUT=nan"}, 2, lines[8].c_str(), ""},
        {"time-out inf", {}, {"KESTRELWAVE_PRINTER_TIMEOUT=inf"}, 2, lines[9].c_str(), ""},
        {"time-out 0x10", {}, {"KESTRELWAVE_PRINTER_TIMEOUT=0x10"}, 2, lines[10].c_str(), ""},
        {"time-out 1,5", {}, {"KESTRELWAVE_PRINTER_TIMEOUT=1,5"}, 2, lines[11].c_str(), ""},
        {"time-out 1e1", {}, {"KESTRELWAVE_PRINTER_TIMEOUT=1e1"}, 2, lines[12].c_str(), ""},
        {"time-out with a blank", {}, {"KESTRELWAVE_PRINTER_TIMEOUT= 5"}, 2, lines[13].c_str(), ""},
        {"time-out above an hour", {}, {"KESTRELWAVE_PRINTER_TIMEOUT=3600.001"}, 2, lines[14].c_str(), ""},
        {"TERM=dumb", {}, {"TERM=dumb"}, 2, lines[15].c_str(), ""},
        {"no cursor addressing", {}, {"TERM=kw-no-cup", terminfo}, 2, lines[16].c_str(), ""},
        {"no screen clear", {}, {"TERM=kw-no-clear", terminfo}, 2, lines[17].c_str(), ""},
        {"unknown type", {}, {"TERM=kw-no-such-type"}, 2, lines[18].c_str(), ""},
        // The subcommands write to the terminal as to any file, whatever its type.
        {"point", point("0.0006328", "100"), {}, 0, "", "Distance to New Beam Waist:    103.8291"},
        {"point on a dumb terminal",
         point("0.0006328", "100"),
         {"TERM=dumb"},
         0,
         "",
         "Distance to New Beam Waist:    103.8291"},
        {"point with 1,5", point("1,5", "100"), {}, 2, lines[19].c_str(), ""},
        {"point with a zero EFL", point("0.0006328", "0"), {}, 3, lines[20].c_str(), ""},
        {"no threads", {}, {"KESTRELWAVE_THREADS=0"}, 2, lines[21].c_str(), ""},
        {"threads abc", {}, {"KESTRELWAVE_THREADS=abc"}, 2, lines[22].c_str(), ""},
        // A subcommand checks the setting as the screens do, before any output.
        {"point with 257 threads",
         point("0.0006328", "100"),
         {"KESTRELWAVE_THREADS=257"},
         2,
         lines[23].c_str(),
         ""},
        {"point with -4 threads",
         point("0.0006328", "100"),
         {"KESTRELWAVE_THREADS=-4"},
         2,
         lines[24].c_str(),
         ""},
        {"point with one thread",
         point("0.0006328", "100"),
         {"KESTRELWAVE_THREADS=1"},
         0,
         "",
         "Distance to New Beam Waist:    103.8291"},
        {"point with an empty thread count",
         point("0.0006328", "100"),
         {"KESTRELWAVE_THREADS="},
         0,
         "",
         "Distance to New Beam Waist:    103.8291"},
    };
    // One file serves all cases, because the shell's 2> empties it at each start.
    const fs::path errorFile = dir_ / "stderr";
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!haveTic_ && std::string(c.name).find("no ") == 0) {
            // Not fatal, so the remaining cases still run.
            ADD_FAILURE() << "tic could not compile the test terminal types";
            continue;
        }
        PtyHarness pty(70, 80);  // room for the whole of --help
        // Standard input and output stay the terminal; only standard error
        // goes to the file.
        std::vector<std::string> command{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$KW_STDERR\"", KW_BINARY};
        // The shell takes KW_BINARY as $0 and these as "$@", which keeps empty arguments and
        // blanks intact. Because of exec the program replaces the shell, and the status is its
        // own.
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> environment = c.environment;
        // Handing the path over in a variable spares quoting it inside the script.
        environment.push_back("KW_STDERR=" + errorFile.string());
        pty.start(environment, command);
        ExitStatus status;
        // Fatal, and so ends the whole table: the checks below need the program to have finished.
        ASSERT_TRUE(pty.waitForExit(status));
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, c.status);
        EXPECT_EQ(readFile(errorFile), c.errorLine);
        EXPECT_EQ(trimmed(pty.rowText(1)), c.firstRow) << pty.dump();
        // Only cases that expect an empty first row have the other rows checked. Where output is
        // expected, the rest of it is not compared here.
        if (*c.firstRow == '\0') {
            for (int row = 2; row <= pty.rows(); ++row)
                EXPECT_EQ(trimmed(pty.rowText(row)), "") << pty.dump();
        }
        EXPECT_FALSE(pty.onAlternateScreen());
        EXPECT_TRUE(pty.cursor().visible);
        EXPECT_TRUE(sameModes(pty.modesBeforeStart(), pty.modesAfterExit()));
        EXPECT_TRUE(pty.outputEnded());
    }
}

// Settings that are fine, an empty one among them, start the screens as
// before; option 4 then ends the run.
TEST_F(StartUp, UsableTimeOutsAndAnEmptyOneStartTheScreens) {
    // The limits 0 and 3600 are both accepted, while the table above has 3600.001 refused. The
    // first value sets the variable to nothing, which is not the same as leaving it unset.
    for (const char* value : {"", "0", "5", "1.5", ".25", "3600"}) {
        SCOPED_TRACE(std::string("KESTRELWAVE_PRINTER_TIMEOUT='") + value + "'");
        PtyHarness pty;
        // A fatal failure inside a helper returns only from the helper, so this wrapper is needed
        // to stop the test before it types at a menu that never came.
        ASSERT_NO_FATAL_FAILURE(startAtMenu(pty, {std::string("KESTRELWAVE_PRINTER_TIMEOUT=") + value}));
        pty.type("4\r");
        ExitStatus status;
        ASSERT_TRUE(pty.waitForExit(status));
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, 0);
        EXPECT_TRUE(sameModes(pty.modesBeforeStart(), pty.modesAfterExit()));
    }
}

}  // namespace
