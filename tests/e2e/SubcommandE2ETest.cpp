// SPDX-License-Identifier: MIT
// The built binary without a terminal: --help and --version, the
// subcommands' output and exit statuses through pipes, a reader that goes
// away, a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessState.h"
#include "Spawn.h"
#include "script/CsvColumns.h"

extern char** environ;

namespace {

struct Outcome {
    int status = -1;  // raw wait status
    std::string out;
    std::string err;
};

using kw::test::readAll;
using kw::test::spawnWith;

// Runs the program with standard input from /dev/null. Standard output goes
// to `outputPath` when given, else to a pipe read until it ends, or, with
// `readLimit`, until that many bytes have come, when the reading end is
// closed while the program still writes.
Outcome run(const std::vector<std::string>& arguments, const char* outputPath = nullptr,
            std::size_t readLimit = std::string::npos) {
    int outPipe[2];
    int errPipe[2];
    EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    const int outputFile = outputPath ? ::open(outputPath, O_WRONLY | O_CLOEXEC) : -1;
    std::vector<std::string> argv{KW_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = spawnWith(argv, outputPath ? outputFile : outPipe[1], errPipe[1]);
    EXPECT_NE(pid, -1);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (outputFile >= 0) ::close(outputFile);
    Outcome outcome;
    outcome.out = readAll(outPipe[0], readLimit);
    ::close(outPipe[0]);  // a reader that has seen enough
    outcome.err = readAll(errPipe[0]);
    ::close(errPipe[0]);
    ::waitpid(pid, &outcome.status, 0);
    return outcome;
}

bool exitedWith(const Outcome& outcome, int code) {
    return WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == code;
}

const std::vector<std::string> workedPoint{"point",      "--wavelength", "0.0006328", "--efl", "100",
                                           "--distance", "1000",         "--radius",  "0.5"};

TEST(CommandLine, HelpAndVersionNeedNoTerminal) {
    const Outcome version = run({"--version"});
    EXPECT_TRUE(exitedWith(version, 0));
    EXPECT_EQ(version.out, "kestrelwave 1.0.0\n");
    EXPECT_EQ(version.err, "");
    const Outcome help = run({"--help"});
    EXPECT_TRUE(exitedWith(help, 0));
    EXPECT_EQ(help.out.rfind("Usage: kestrelwave\n", 0), 0u) << help.out;
    for (const char* part : {"point", "distance-table", "efl-table", "KESTRELWAVE_PRINTER_TIMEOUT",
                             "Exit status:", "man kestrelwave"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_EQ(help.err, "");
    // Fit for a terminal: no line beyond 80 columns.
    std::size_t start = 0;
    for (std::size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
    EXPECT_TRUE(exitedWith(run({"--bogus"}), 2));
}

// help2man builds a manual page from --help and --version alone.
TEST(CommandLine, Help2manMakesAPageOfIt) {
    if (::access("/usr/bin/help2man", X_OK) != 0) GTEST_SKIP() << "help2man not installed";
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const pid_t pid = spawnWith({"/usr/bin/help2man", "--no-info", KW_BINARY}, pipeEnds[1]);
    ::close(pipeEnds[1]);
    ASSERT_NE(pid, -1);
    const std::string page = readAll(pipeEnds[0]);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(page.find("kestrelwave 1.0.0"), std::string::npos);
    EXPECT_NE(page.find(".SH SYNOPSIS"), std::string::npos);
    EXPECT_NE(page.find("SUBCOMMAND"), std::string::npos);
    EXPECT_NE(page.find(".SH OPTIONS"), std::string::npos);
}

TEST(Subcommands, ResultsOnStandardOutputWithoutATerminal) {
    const Outcome point = run(workedPoint);
    EXPECT_TRUE(exitedWith(point, 0));
    EXPECT_EQ(point.out,
              "Distance to New Beam Waist:    103.8291\n"
              "Geometrical Focus:             111.1111\n"
              "Focal Shift:                  -7.282059\n"
              "Distance from EFL:             3.829056\n"
              "New Beam Waist Radius:         .0326133\n"
              "New Rayleigh Range:            5.280474\n"
              "Depth of Focus:                10.56095\n"
              "Divergence (radians):          6.176207E-3\n"
              "Beam Radius at Lens:           .6420985\n"
              "Paraxial Model:                holds\n");
    EXPECT_EQ(point.err, "");
}

// A point 1e-19 before a lens of EFL 1: the focal shift is the extended
// value 0.999999999999999999892..., whose 18 digits round up to a new
// leading digit. It shows as 1 (not .1), in a table field as 1.0000, and in
// the CSV with its 21 digits.
TEST(Subcommands, FocalShiftJustBelowOneShowsAsOne) {
    const std::vector<std::string> point{"point",      "--wavelength", "1e-6",     "--efl", "1",
                                         "--distance", "-1e-19",       "--radius", "1"};
    const Outcome text = run(point);
    EXPECT_TRUE(exitedWith(text, 0));
    EXPECT_EQ(text.out,
              "Distance to New Beam Waist:    1\n"
              "Geometrical Focus:             1E-19\n"
              "Focal Shift:                   1\n"
              "Distance from EFL:             0\n"
              "New Beam Waist Radius:         3.183099E-7\n"
              "New Rayleigh Range:            3.183099E-7\n"
              "Depth of Focus:                6.366197E-7\n"
              "Divergence (radians):          1\n"
              "Beam Radius at Lens:           1\n"
              "Paraxial Model:                does not hold\n"
              "The new beam waist is below 2*M2*wavelength/pi = 6.366198E-7\n");
    std::vector<std::string> csvPoint = point;
    csvPoint.insert(csvPoint.end(), {"--format", "csv"});
    const Outcome csv = run(csvPoint);
    EXPECT_TRUE(exitedWith(csv, 0));
    EXPECT_EQ(csv.out.substr(csv.out.find('\n') + 1),
              "1e-06,1,-1e-19,1,1,1.00000003e-19,0.999999999999999999892,0,3.1830987e-07,1,3.1830987e-07,"
              "6.3661975e-07,1,1,false\n");

    const Outcome table = run({"distance-table", "--wavelength", "1e-6", "--efl", "1", "--radius", "1",
                               "--from", "-1e-19", "--to", "-1e-19", "--step", "1"});
    EXPECT_TRUE(exitedWith(table, 0));
    const auto heading = table.out.find("Radius\n") + 7;  // the second heading line ends there
    EXPECT_EQ(table.out.substr(heading),
              "    -0.000        1.0000         0.0000        1.0000       0.0000     0.000000\n");
}

// The rows before a fault reach the reader before the fault line; then
// status 3.
TEST(Subcommands, FaultAfterTheOutputSoFar) {
    const Outcome fault = run({"efl-table", "--wavelength", "1", "--distance", "1", "--radius", "1", "--from",
                               "3e38", "--to", "3e38", "--step", "8e37", "--format", "csv"});
    EXPECT_TRUE(exitedWith(fault, 3));
    EXPECT_EQ(fault.out.substr(0, fault.out.find('\n')), kw::csvHeader(false));
    EXPECT_EQ(fault.out.rfind("1,3e+38,1,1,", fault.out.find('\n') + 1), fault.out.find('\n') + 1)
        << fault.out;
    EXPECT_EQ(fault.err, "kestrelwave: error 6 at location 1780 (overflow)\n");
    std::vector<std::string> badArguments = workedPoint;
    badArguments[2] = "1,5";
    const Outcome bad = run(badArguments);
    EXPECT_TRUE(exitedWith(bad, 2));
    EXPECT_EQ(bad.err,
              "kestrelwave point: --wavelength '1,5' is not a number; try 'kestrelwave point --help'\n");
    EXPECT_EQ(bad.out, "");
}

const std::vector<std::string> longTable{"distance-table", "--wavelength", "0.0006328", "--efl", "100",
                                         "--radius",       "0.5",          "--from",    "1",     "--to",
                                         "1000000",        "--step",       "1"};

// A reader that stops early (| head) ends the run quietly, whether the
// closed pipe is a signal or, with SIGPIPE ignored, a write error.
TEST(Subcommands, ClosedPipeEndsQuietly) {
    const Outcome byDefault = run(longTable, nullptr, 200);
    EXPECT_TRUE((WIFSIGNALED(byDefault.status) && WTERMSIG(byDefault.status) == SIGPIPE) ||
                exitedWith(byDefault, 128 + SIGPIPE));
    EXPECT_EQ(byDefault.err, "");

    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous);  // inherited by the program
    const Outcome ignored = run(longTable, nullptr, 200);
    ::sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_TRUE(exitedWith(ignored, 128 + SIGPIPE));
    EXPECT_EQ(ignored.err, "");
}

// A table in text form with a million rows, running far longer than any
// test reads it.
struct LongTextTable {
    const char* name;
    std::vector<std::string> arguments;
    std::size_t rowLength;  // without the line end
};

const LongTextTable longTextTables[] = {
    {"distance", longTable, 79},
    {"efl",
     {"efl-table", "--wavelength", "0.0006328", "--distance", "1000", "--radius", "0.5", "--from", "1",
      "--to", "1000000", "--step", "1", "--format", "text"},
     78},
};

// The program writing into a pipe that the test reads.
struct Writing {
    pid_t pid = -1;
    int out = -1;
};

Writing startWriting(const std::vector<std::string>& arguments) {
    int outPipe[2];
    EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDERR_FILENO);
    std::vector<std::string> argv{KW_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // A quit signal must not leave a core file behind.
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    const rlimit noCore{0, core.rlim_max};
    ::setrlimit(RLIMIT_CORE, &noCore);
    Writing writing;
    EXPECT_EQ(::posix_spawn(&writing.pid, pointers[0], &actions, nullptr, pointers.data(), environ), 0);
    ::setrlimit(RLIMIT_CORE, &core);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(devNull);
    writing.out = outPipe[0];
    return writing;
}

// The first read: everything the pipe held when it came.
std::string firstOutput(int fd) {
    std::string text(1 << 16, '\0');
    ssize_t got;
    while ((got = ::read(fd, text.data(), text.size())) < 0 && errno == EINTR) {
    }
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

// The two heading lines, then rows 1, 2, 3, ... each whole with its line
// end.
testing::AssertionResult wholeRows(const std::string& text, std::size_t rowLength) {
    if (text.empty() || text.back() != '\n')
        return testing::AssertionFailure()
               << text.size() << " characters, ending in the middle of a line: \""
               << text.substr(text.size() - std::min<std::size_t>(text.size(), 40)) << "\"";
    std::size_t start = 0;
    std::size_t row = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++row) {
        if (row < 2) continue;  // the headings
        const std::string line = text.substr(start, end - start);
        const bool whole =
            line.size() == rowLength && std::atof(line.substr(0, 10).c_str()) == double(row - 1);
        if (!whole)
            return testing::AssertionFailure()
                   << "line " << row + 1 << " is not row " << row - 1 << ": " << line;
    }
    if (row < 3) return testing::AssertionFailure() << "no rows";
    return testing::AssertionSuccess() << row - 2 << " rows";
}

// A signal or a reader that goes away ends the text table after a whole
// row. The program is caught while the pipe is full and it waits to write
// more, so what it had handed over is all in the pipe.
TEST(Subcommands, TextTableEndsAfterAWholeRowOnASignal) {
    for (const LongTextTable& table : longTextTables) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            SCOPED_TRACE(std::string(table.name) + " table, SIG" + sigabbrev_np(signal));
            const Writing writing = startWriting(table.arguments);
            std::string out = firstOutput(writing.out);
            ASSERT_FALSE(out.empty());
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            bool waits = false;
            while (!(waits = kw::test::sleepsIn(writing.pid, "pipe_write")) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(waits) << "the program never waited for the pipe";
            ::kill(writing.pid, signal);
            out += readAll(writing.out);
            ::close(writing.out);
            int status = 0;
            ::waitpid(writing.pid, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_TRUE(wholeRows(out, table.rowLength));
        }
    }
}

TEST(Subcommands, TextTableReaderThatGoesAwaySeesWholeRows) {
    for (const LongTextTable& table : longTextTables) {
        SCOPED_TRACE(std::string(table.name) + " table");
        const Writing writing = startWriting(table.arguments);
        const std::string out = firstOutput(writing.out);
        ::close(writing.out);
        int status = 0;
        ::waitpid(writing.pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
        EXPECT_TRUE(wholeRows(out, table.rowLength));
    }
}

TEST(Subcommands, OutputThatCannotBeWrittenIsReported) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const Outcome full = run(workedPoint, "/dev/full");
    EXPECT_TRUE(exitedWith(full, 1));
    EXPECT_EQ(full.err, "kestrelwave: cannot write the results: No space left on device\n");
}

// What a run to /dev/null cost: peak resident size and processor time.
struct Cost {
    long peakKilobytes = 0;
    double seconds = 0;
};

Cost tableToDevNull(const std::string& rows, const char* format) {
    std::vector<std::string> arguments = longTable;
    arguments[10] = rows;  // --to
    arguments.insert(arguments.end(), {"--format", format});
    std::vector<std::string> argv{KW_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = spawnWith(argv, devNull);
    EXPECT_NE(pid, -1);
    ::close(devNull);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {usage.ru_maxrss, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// Tables stream: ten times the rows take about ten times the processor time
// and no more memory. (The README gives the figures for 10,000,000 rows.)
TEST(Subcommands, TablesStreamInConstantMemoryAndLinearTime) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "sizes and times under AddressSanitizer say nothing about the program";
#endif
    for (const char* format : {"csv", "text"}) {
        SCOPED_TRACE(format);
        const Cost small = tableToDevNull("30000", format);
        const Cost large = tableToDevNull("300000", format);
        EXPECT_LT(large.peakKilobytes - small.peakKilobytes, 1024)
            << small.peakKilobytes << " kB, then " << large.peakKilobytes << " kB";
        const double ratio = large.seconds / std::max(small.seconds, 1e-3);
        EXPECT_GT(ratio, 4.0) << small.seconds << " s, then " << large.seconds << " s";
        EXPECT_LT(ratio, 25.0) << small.seconds << " s, then " << large.seconds << " s";
    }
}

}  // namespace
