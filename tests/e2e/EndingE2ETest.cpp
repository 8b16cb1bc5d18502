// SPDX-License-Identifier: MIT
// How a run ends when it is not by option 4, with the built program in a real
// pseudo-terminal: under a resource limit, with the terminal window closed
// while SIGHUP is ignored, and on a signal while a hardcopy goes to a real
// CUPS scheduler (a private one; those tests skip where it cannot run).
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AbsentName.h"
#include "HardcopySamples.h"
#include "PrivateCups.h"
#include "ProcessState.h"
#include "PtyHarness.h"
#include "ReadFile.h"

namespace {

using namespace kw::e2e;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* menuPrompt = "Enter Number of Option you Require ? ";
constexpr const char* closingPrompt = "Press <ENTER> to return to main menu ? ";
// A distance table of a million rows with hardcopy: it runs on without
// pausing, about 80 MB of hardcopy, far more than a full printer pipe or a
// file size limit lets through. It takes only a second or so of CPU, so a
// test that waits for a moment in the middle uses the longest table instead.
constexpr const char* millionRowTable = "2\r.0006328\r100\r.5\r1\r1000000\r1\ry\r";
// The longest table there is: from 1 by 1 towards 1e30 it runs until the
// single-precision distance stops moving at 2^24, 16,777,216 rows, each drawn
// on the screen and printed; some ten seconds of CPU on a fast machine.
constexpr const char* longestTable = "2\r.0006328\r100\r.5\r1\r1e30\r1\ry\r";
// The program ends within a second of a signal or a closed terminal (the
// tests print how long it took). The bound is far above that, so a loaded
// machine does not fail it, and far below what a fault would take: the end
// of the longest table, the printer's 30 s time-out, a prompt for ever.
constexpr double endingBound = 10.0;
constexpr std::size_t headerLines = 8;  // title, empty, three parameters, empty, two headings

using kw::test::readFile;

// A file of the test's own in /tmp, removed when the test ends, pass or fail.
struct ScratchFile {
    fs::path path;
    ScratchFile() {
        char name[] = "/tmp/kestrelwave-ending-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) ::close(fd);
        path = name;
    }
    ~ScratchFile() {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
};

// The program started by a shell line that sets something up first ("$0" is
// the program).
std::vector<std::string> throughShell(const std::string& setup) {
    return {"/bin/bash", "-c", setup + "; exec \"$0\"", KW_BINARY};
}

// The distance in the first field of a table row, or -1 for a line that is
// not a row.
double rowDistance(const std::string& line) {
    if (line.size() < 10 || line[6] != '.') return -1;
    const std::string field = line.substr(0, 10);
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    return end != nullptr && *end == '\0' ? value : -1;
}

// The largest distance of a row on the screen right now.
double lastRowShown(const PtyHarness& pty) {
    double last = -1;
    for (int row = 1; row <= 24; ++row) last = std::max(last, rowDistance(pty.rowText(row)));
    return last;
}

std::vector<std::string> printedLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

// A hardcopy cut short by the end of the run: whole lines only, the header,
// then the rows 1, 2, 3, ... without a gap, up to at least `seen`.
testing::AssertionResult wholeRowsUpTo(const std::string& bytes, double seen) {
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
        return testing::AssertionFailure() << "the hardcopy does not end with a whole line";
    const auto lines = printedLines(bytes);
    if (lines.size() <= headerLines || lines[0].find("Kestrelwave Optics") == std::string::npos)
        return testing::AssertionFailure() << "no header and rows: " << lines.size() << " lines";
    for (std::size_t i = headerLines; i < lines.size(); ++i) {
        if (rowDistance(lines[i]) != static_cast<double>(i - headerLines + 1))
            return testing::AssertionFailure()
                   << "line " << i + 1 << " is not row " << i - headerLines + 1 << ": " << lines[i];
    }
    const double last = static_cast<double>(lines.size() - headerLines);
    if (last < seen)
        return testing::AssertionFailure()
               << "the hardcopy ends at row " << last << ", the screen showed row " << seen;
    return testing::AssertionSuccess() << last << " rows";
}

void expectTerminalGivenBack(const PtyHarness& pty) {
    EXPECT_TRUE(sameModes(pty.modesBeforeStart(), pty.modesAfterExit()));
    EXPECT_TRUE(pty.cursor().visible);
    EXPECT_FALSE(pty.onAlternateScreen());
}

TEST(ResourceLimits, FileSizeLimitIsOutOfPaperAndKeepsWhatWasWritten) {
    const ScratchFile scratch;
    const fs::path& file = scratch.path;
    PtyHarness pty;
    startAtMenu(pty, {"KESTRELWAVE_PRINTER=" + file.string()}, throughShell("ulimit -f 16"));
    pty.type(millionRowTable);
    ASSERT_TRUE(pty.waitForText(10, 15, "Error No. 27  has occurred at location 750 "));
    EXPECT_EQ(fs::file_size(file), 16u * 1024u) << "every byte up to the limit is kept";
    pty.pressEnter();
    ASSERT_TRUE(pty.waitForText(23, 10, menuPrompt));
    pty.type("4\r");
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
    expectTerminalGivenBack(pty);
}

TEST(ResourceLimits, CpuTimeLimitGivesTheTerminalBackAndDiesOfTheSignal) {
    PtyHarness pty;
    startAtMenu(pty, {}, throughShell("ulimit -St 1"));
    pty.type(longestTable);
    ASSERT_TRUE(pty.waitUntil([&] { return lastRowShown(pty) >= 1; }, "the table's first rows"));
    ExitStatus status;
    // The second of CPU comes however slowly a loaded machine gives it.
    ASSERT_TRUE(pty.waitForExit(status, std::chrono::milliseconds(300000)));
    EXPECT_FALSE(status.exited);
    EXPECT_EQ(status.code, SIGXCPU);
    expectTerminalGivenBack(pty);
}

TEST(TerminalGone, ClosedWindowEndsALongTableWithinASecondThoughSighupIsIgnored) {
    const ScratchFile scratch;
    const fs::path& file = scratch.path;
    PtyHarness pty;
    startAtMenu(pty, {"KESTRELWAVE_PRINTER=" + file.string()}, throughShell("trap '' HUP"));
    pty.type(longestTable);
    ASSERT_TRUE(pty.waitUntil([&] { return lastRowShown(pty) >= 2000; }, "rows 2000 and on"));
    const double seen = lastRowShown(pty);
    const auto closed = SteadyClock::now();
    pty.hangUp();
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - closed).count();
    std::printf("terminal closed with SIGHUP ignored: the program ended %.3f s later\n", seconds);
    EXPECT_LT(seconds, endingBound);
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 128 + SIGHUP);
    EXPECT_TRUE(wholeRowsUpTo(readFile(file), seen));
}

TEST(IgnoredSignals, ASignalTheParentIgnoredStaysIgnored) {
    // SIGALRM among them, although the program also uses it for its own
    // deadline when ending.
    for (int signal : {SIGALRM, SIGUSR1, SIGTERM}) {
        const std::string name = sigabbrev_np(signal);
        SCOPED_TRACE(name);
        PtyHarness pty;
        startAtMenu(pty, {}, throughShell("trap '' " + name));
        pty.sendSignal(signal);
        pty.type("4\r");
        ExitStatus status;
        ASSERT_TRUE(pty.waitForExit(status));
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, 0) << "option 4 ends the run, not the signal";
    }
}

TEST(PrinterStalled, CtrlCEndsTheRunWithinASecondWhileThePrinterTakesNothing) {
    // A FIFO whose reader never reads: once the pipe is full, the program
    // waits on the printer (for 30 s before a time-out).
    const kw::test::AbsentName stall(fs::temp_directory_path() /
                                     ("kestrelwave-stall-" + std::to_string(::getpid())));
    ASSERT_TRUE(stall.missingAtStart());
    const fs::path& fifo = stall.path();  // removed with `stall`, pass or fail
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
    PtyHarness pty;
    startAtMenu(pty, {"KESTRELWAVE_PRINTER=" + fifo.string(), "KESTRELWAVE_PRINTER_TIMEOUT=30"});
    pty.type(millionRowTable);
    int before = -1;
    ASSERT_TRUE(pty.waitUntil(
        [&] {
            // Full to its last page, and no more taken since the last look.
            int buffered = 0;
            if (::ioctl(reader, FIONREAD, &buffered) != 0) return false;
            const bool stalled = buffered > capacity - 4096 && buffered == before;
            before = buffered;
            return stalled;
        },
        "the printer's pipe full"));
    const auto pressed = SteadyClock::now();
    pty.type("\x03");
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - pressed).count();
    std::printf("Ctrl-C with the printer taking nothing: exit after %.3f s\n", seconds);
    EXPECT_LT(seconds, endingBound) << "waited for the printer's 30 s time-out";
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 128 + SIGINT);
    expectTerminalGivenBack(pty);
    ::close(reader);
}

TEST(TerminalGone, ClosedWindowAtAPromptEndsTheRunThoughSighupIsIgnored) {
    PtyHarness pty;
    startAtMenu(pty, {}, throughShell("trap '' HUP"));
    const auto closed = SteadyClock::now();
    pty.hangUp();
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_LT(std::chrono::duration<double>(SteadyClock::now() - closed).count(), endingBound);
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 128 + SIGHUP);
}

// Two ending signals pending together: the program is stopped at the menu,
// both are sent, then it is let go, so both are there before it can act on
// either. The kernel then delivers them at once; unless the first handler
// holds the second back, the second one's handler runs first. The first
// signal sent decides the status.
TEST(EndingSignals, TheFirstOfTwoSignalsPendingTogetherDecidesTheStatus) {
    struct Pair {
        int first;
        int second;
    };
    for (const Pair pair : {Pair{SIGINT, SIGTERM}, Pair{SIGHUP, SIGTERM}, Pair{SIGINT, SIGQUIT}}) {
        SCOPED_TRACE(std::string(sigabbrev_np(pair.first)) + " then " + sigabbrev_np(pair.second));
        PtyHarness pty;
        startAtMenu(pty);
        pty.sendSignal(SIGSTOP);
        ASSERT_TRUE(
            pty.waitUntil([&] { return kw::test::processState(pty.pid()) == 'T'; }, "the program stopped"));
        pty.sendSignal(pair.first);
        pty.sendSignal(pair.second);
        pty.sendSignal(SIGCONT);
        ExitStatus status;
        ASSERT_TRUE(pty.waitForExit(status));
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, 128 + pair.first);
        expectTerminalGivenBack(pty);
    }
}

struct FaultThenEnding {
    const char* name;
    const char* printer;     // an absolute path, or a name in the test's folder
    const char* errorWords;  // the error's number in words, as on standard error
    const char* cause;
    bool atErrorScreen;  // the signal while the error screen is up; else at the menu after it
    const char* typed;   // the key that raises it, or nullptr to send it
    int signal;
};

// A run ended by a signal after a printer fault still says why the fault
// happened, on standard error once the terminal is back: the same line an
// ordinary end gives, exactly once.
TEST(EndingSignals, ASignalAfterAPrinterFaultStillGivesTheCauseLine) {
    const FaultThenEnding cases[] = {
        {"SIGTERM at the menu after error 57", "a-directory", "57", "Is a directory", false, nullptr,
         SIGTERM},
        {"SIGHUP at the error screen of error 57", "a-directory", "57", "Is a directory", true, nullptr,
         SIGHUP},
        {"Ctrl-C at the menu after error 27", "/dev/full", "27", "No space left on device", false, "\x03",
         SIGINT},
        {"SIGQUIT at the error screen of error 27", "/dev/full", "27", "No space left on device", true,
         nullptr, SIGQUIT},
    };
    for (const FaultThenEnding& c : cases) {
        SCOPED_TRACE(c.name);
        char folder[] = "/tmp/kestrelwave-fault-ending-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        const fs::path dir = folder;
        struct Removed {
            const fs::path& dir;
            ~Removed() {
                std::error_code ignored;
                fs::remove_all(dir, ignored);
            }
        } removed{dir};
        const std::string printer = c.printer[0] == '/' ? c.printer : (dir / c.printer).string();
        fs::create_directory(dir / "a-directory");
        const fs::path errorFile = dir / "stderr";
        PtyHarness pty;
        startAtMenu(pty, {"KESTRELWAVE_PRINTER=" + printer},
                    {"/bin/sh", "-c", "exec \"$0\" 2>'" + errorFile.string() + "'", KW_BINARY});
        pty.type("2\r.0006328\r100\r.5\r1\r2\r1\ry\r");
        const std::string screenLine =
            "Error No. " + std::string(c.errorWords) + "  has occurred at location 682 ";
        ASSERT_TRUE(pty.waitForText(10, 15, screenLine)) << pty.dump();
        ASSERT_TRUE(pty.waitForText(20, 10, "Press <ENTER> to start over? "));
        if (!c.atErrorScreen) {
            pty.pressEnter();
            ASSERT_TRUE(pty.waitForText(23, 10, menuPrompt));
        }
        EXPECT_EQ(readFile(errorFile), "") << "nothing while the screen is the program's";
        pty.typeOrSend(c.typed, c.signal);
        ExitStatus status;
        ASSERT_TRUE(pty.waitForExit(status));
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, 128 + c.signal);
        expectTerminalGivenBack(pty);
        const std::string words =
            std::string(c.errorWords) == "57" ? "printer input/output error" : "printer out of paper";
        EXPECT_EQ(readFile(errorFile), "kestrelwave: error " + std::string(c.errorWords) +
                                           " at location 682 (" + words + "): '" + printer + "': " + c.cause +
                                           "\n");
    }
}

// The private scheduler's settings for the program, and a capture queue of
// the test's own as the printer.
class HardcopyJob : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        server_ = new kw::test::PrivateCups;
        server_->start();
        if (server_->running) {
            ::setenv("CUPS_SERVER", server_->socket().c_str(), 1);
            cupsSetServer(server_->socket().c_str());
        }
    }
    static void TearDownTestSuite() {
        ::unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
        server_->stop();
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->running) GTEST_SKIP() << server_->whyNot;
        queue_.emplace(*server_);
        ASSERT_TRUE(queue_->created);
        jobsBefore_ = kw::test::jobCount(queue_->name.c_str());
    }
    void TearDown() override { queue_.reset(); }

    std::vector<std::string> environment() const {
        const std::string dir = server_->settings["KW_CUPS_DIR"];
        return {"CUPS_SERVER=" + server_->socket(), "CUPS_SERVERROOT=" + dir + "/etc", "HOME=" + dir,
                "KESTRELWAVE_PRINTER=" + queue_->name};
    }

    // The job's bytes, once the scheduler has passed them to the device.
    std::string capturedJob() const {
        const auto deadline = SteadyClock::now() + std::chrono::seconds(30);
        while (!fs::exists(queue_->device) && SteadyClock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return readFile(queue_->device);
    }

    // One job more than before, completed: nothing left pending.
    void expectOneCompletedJob() {
        EXPECT_EQ(kw::test::jobCount(queue_->name.c_str()), jobsBefore_ + 1);
        EXPECT_EQ(kw::test::activeJobCountOnceSettled(queue_->name.c_str()), 0);
    }

    static kw::test::PrivateCups* server_;
    std::optional<kw::test::OwnQueue> queue_;
    int jobsBefore_ = 0;
};

kw::test::PrivateCups* HardcopyJob::server_ = nullptr;

std::string todayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%m-%d-%Y", &local);
    return text;
}

TEST_F(HardcopyJob, CtrlCAtTheClosingPromptLeavesTheWholeTablePrinted) {
    kw::test::HardcopySample sample = kw::test::distanceHardcopySample();
    sample.bytes.replace(sample.bytes.find("12-21-1987"), 10, todayText());
    PtyHarness pty;
    startAtMenu(pty, environment());
    pty.type(sample.keys);
    ASSERT_TRUE(pty.waitForText(23, 20, closingPrompt));
    pty.type("\x03");
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 128 + SIGINT);
    expectTerminalGivenBack(pty);
    EXPECT_EQ(capturedJob(), sample.bytes);
    expectOneCompletedJob();
}

struct MidTableEnding {
    const char* name;
    const char* typed;  // the key that raises it, or nullptr to send it
    int signal;
};

void PrintTo(const MidTableEnding& e, std::ostream* out) { *out << e.name; }

class HardcopyJobEnding : public HardcopyJob, public testing::WithParamInterface<MidTableEnding> {};

// Also the figure: how long the program takes from the signal to its exit in
// the middle of a million-row table.
TEST_P(HardcopyJobEnding, MidTableSignalFinishesTheJobWithEverythingSentAndEndsWithinASecond) {
    const MidTableEnding& ending = GetParam();
    PtyHarness pty;
    startAtMenu(pty, environment());
    pty.type(longestTable);
    ASSERT_TRUE(pty.waitUntil([&] { return lastRowShown(pty) >= 2000; }, "rows 2000 and on"));
    const double seen = lastRowShown(pty);
    const auto sent = SteadyClock::now();
    pty.typeOrSend(ending.typed, ending.signal);
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - sent).count();
    std::printf("%s in the middle of a 16,777,216-row hardcopy table: exit after %.3f s\n", ending.name,
                seconds);
    RecordProperty("seconds_to_exit", std::to_string(seconds));
    EXPECT_LT(seconds, endingBound);
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 128 + ending.signal);
    expectTerminalGivenBack(pty);
    EXPECT_TRUE(wholeRowsUpTo(capturedJob(), seen));
    expectOneCompletedJob();
}

INSTANTIATE_TEST_SUITE_P(Signals, HardcopyJobEnding,
                         testing::Values(MidTableEnding{"CtrlC", "\x03", SIGINT},
                                         MidTableEnding{"Term", nullptr, SIGTERM},
                                         MidTableEnding{"Hangup", nullptr, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
