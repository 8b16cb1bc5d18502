// SPDX-License-Identifier: MIT
// The printer's cause line however a run ends after a printer fault: by a
// signal that the main flow acts on, by one whose handler ends the run
// itself (a crash, a limit), sent with kill or by the kernel; and never
// cut short on standard error under a file-size limit.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "PtyHarness.h"
#include "ReadFile.h"

namespace {

using namespace kw::e2e;
namespace fs = std::filesystem;
using kw::test::readFile;

constexpr const char* menuPrompt = "Enter Number of Option you Require ? ";
// A two-row table with hardcopy: to /dev/full it ends on the error screen.
constexpr const char* smallTableWithHardcopy = "2\r.0006328\r100\r.5\r1\r2\r1\ry\r";
// The longest table there is, without hardcopy: far more than a second of
// CPU, a screenful at a time.
constexpr const char* longestTableOnScreen = "2\r.0006328\r100\r.5\r1\r1e30\r1\rn\r";

// "Error No. 27  has occurred at location 750" as the cause line says it.
std::string causeLineOf(const std::string& screenLine) {
    std::istringstream words(screenLine);
    std::string error, no, number, has, occurred, at, location, where;
    words >> error >> no >> number >> has >> occurred >> at >> location >> where;
    return "kestrelwave: error " + number + " at location " + where +
           " (printer out of paper): '/dev/full': No space left on device\n";
}

class EndingCause : public testing::Test {
   protected:
    void SetUp() override {
        char name[] = "/tmp/kw-ending-cause-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The program at its menu with standard error appended to a file, after
    // `setup` in the shell that starts it.
    void startWithErrorsInFile(PtyHarness& pty, const std::string& setup = ":") {
        startAtMenu(pty, {"KESTRELWAVE_PRINTER=/dev/full"},
                    {"/bin/bash", "-c", setup + "; exec \"$0\" 2>>'" + errors().string() + "'", KW_BINARY});
    }
    // A hardcopy that fails; the error screen's line, as standard error will
    // give it.
    std::string printerFault(PtyHarness& pty) {
        pty.type(smallTableWithHardcopy);
        EXPECT_TRUE(pty.waitForText(10, 15, "Error No. 27")) << pty.dump();
        const std::string line = causeLineOf(pty.textAt(10, 15, 60));
        EXPECT_EQ(readFile(errors()), "") << "nothing while the screen is the program's";
        return line;
    }
    fs::path errors() const { return dir_ / "stderr"; }

    fs::path dir_;
};

// Standard error as the program wrote it: under qemu-user, without the
// emulator's own report of a signal that ended the program.
std::string programErrors(const fs::path& file) {
    std::string text = readFile(file);
#ifdef KW_UNDER_EMULATOR
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("qemu: ", 0) != 0) kept += line + "\n";
    text = kept;
#endif
    return text;
}

void expectTerminalGivenBack(const PtyHarness& pty) {
    EXPECT_TRUE(sameModes(pty.modesBeforeStart(), pty.modesAfterExit()));
    EXPECT_TRUE(pty.cursor().visible);
    EXPECT_FALSE(pty.onAlternateScreen());
}

struct EndingSignal {
    const char* name;
    int signal;
    bool handlerEndsTheRun;  // else the main flow ends it and exits 128 + signal
};

void PrintTo(const EndingSignal& ending, std::ostream* out) { *out << "SIG" << ending.name; }

class EndingCauseBySignal : public EndingCause, public testing::WithParamInterface<EndingSignal> {};

TEST_P(EndingCauseBySignal, SaysWhyThePrinterFailedOnceAfterGivingTheTerminalBack) {
    const EndingSignal& c = GetParam();
    PtyHarness pty;
    startWithErrorsInFile(pty);
    const std::string line = printerFault(pty);
    pty.sendSignal(c.signal);
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    if (c.handlerEndsTheRun) {
        EXPECT_FALSE(status.exited);
        EXPECT_EQ(status.code, c.signal);
    } else {
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, 128 + c.signal);
    }
    EXPECT_EQ(programErrors(errors()), line);
    expectTerminalGivenBack(pty);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingCauseBySignal,
    testing::Values(EndingSignal{"TERM", SIGTERM, false}, EndingSignal{"HUP", SIGHUP, false},
                    EndingSignal{"SEGV", SIGSEGV, true}, EndingSignal{"ABRT", SIGABRT, true},
                    EndingSignal{"XCPU", SIGXCPU, true}, EndingSignal{"BUS", SIGBUS, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndingCause, CpuTimeLimitAfterAPrinterFaultStillSaysWhy) {
    PtyHarness pty;
    // The kernel sends SIGXCPU at the soft limit (at the hard one, SIGKILL).
    startWithErrorsInFile(pty, "ulimit -St 1");
    const std::string line = printerFault(pty);
    pty.pressEnter();
    ASSERT_TRUE(pty.waitForText(23, 10, menuPrompt));
    pty.type(longestTableOnScreen);
    // Each screenful waits for Enter: it is pressed again and again until
    // the second of CPU has gone (however slowly a loaded machine gives it)
    // and the limit ends the run. Enter typed ahead only goes on sooner.
    const auto giveUp = std::chrono::steady_clock::now() + milliseconds(300000);
    while (!pty.outputEnded() && std::chrono::steady_clock::now() < giveUp) {
        pty.pressEnter();
        pty.pump(milliseconds(100));
    }
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_FALSE(status.exited);
    EXPECT_EQ(status.code, SIGXCPU);
    EXPECT_EQ(programErrors(errors()), line);
    expectTerminalGivenBack(pty);
}

// Standard error in a file under a limit of 1024 bytes (ulimit -f counts
// 1024-byte blocks): the cause line is written whole where it fits, and not
// at all where it would cross the limit; the run ends as it would anyway.
TEST_F(EndingCause, UnderAFileSizeLimitTheLineIsWrittenWholeOrNotAtAll) {
    struct Case {
        std::size_t alreadyThere;
        bool fits;
    };
    for (const Case c : {Case{0, true}, Case{1000, false}, Case{1024, false}}) {
        SCOPED_TRACE(c.alreadyThere);
        const std::string before(c.alreadyThere, 'x');
        std::ofstream(errors(), std::ios::binary | std::ios::trunc) << before;
        PtyHarness pty;
        startWithErrorsInFile(pty, "ulimit -f 1");
        pty.type(smallTableWithHardcopy);
        ASSERT_TRUE(pty.waitForText(10, 15, "Error No. 27")) << pty.dump();
        const std::string line = causeLineOf(pty.textAt(10, 15, 60));
        pty.pressEnter();
        ASSERT_TRUE(pty.waitForText(23, 10, menuPrompt));
        pty.type("4\r");
        ExitStatus status;
        ASSERT_TRUE(pty.waitForExit(status));
        EXPECT_TRUE(status.exited && status.code == 0) << status.exited << " " << status.code;
        EXPECT_EQ(readFile(errors()), c.fits ? before + line : before);
        expectTerminalGivenBack(pty);
    }
}

}  // namespace
