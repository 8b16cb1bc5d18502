// SPDX-License-Identifier: MIT
// The device and file printer against real operating-system objects: a
// plain file, /dev/full, a FIFO nobody reads, a pseudo-terminal whose other
// side has gone. Everything goes through PrinterChannel, as in the program.

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ErrorOf.h"
#include "Fifo.h"
#include "ReadFile.h"
#include "ScopedEnvironment.h"
#include "base/Failure.h"
#include "printer/Printer.h"
#include "platform/PrinterPorts.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

std::string repeat(std::size_t count, char c) { return std::string(count, c); }

using test::errorOf;

using test::readFile;

// Everything a descriptor has to give right now.
using test::drain;
using test::fifoWithReader;

using test::ScopedEnvironment;

class DevicePrinter : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/kw-printer-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The port the program would get for this path and time-out.
    static std::unique_ptr<PrinterPort> configuredPort(const std::string& path, const char* timeout) {
        ScopedEnvironment printer(printerVariable, path);
        ScopedEnvironment patience(printerTimeoutVariable, timeout);
        return openConfiguredPrinter();
    }

    fs::path dir_;
};

TEST(PrinterSettingsTest, ChoosesDestinationAndTimeoutFromTheTwoVariables) {
    using Kind = PrinterSettings::Kind;
    struct SettingsCase {
        const char* printer;
        const char* timeout;
        Kind kind;
        const char* destination;
        double timeoutSeconds;
    };
    const SettingsCase cases[] = {
        {nullptr, nullptr, Kind::spoolerDefault, "", 5.0},
        {"", "0.2", Kind::spoolerDefault, "", 0.2},
        {"laser", nullptr, Kind::spoolerQueue, "laser", 5.0},
        {"/dev/usb/lp0", "2.5", Kind::device, "/dev/usb/lp0", 2.5},
        {"out/hardcopy.txt", "10", Kind::device, "out/hardcopy.txt", 10.0},
        {"lp; rm -rf ~", nullptr, Kind::spoolerQueue, "lp; rm -rf ~", 5.0},  // a name, nothing more
        {"q", " 7 ", Kind::spoolerQueue, "q", 5.0},  // refused at start: only plain decimals
        {"q", "0", Kind::spoolerQueue, "q", 0.0},
        {"q", "1e1", Kind::spoolerQueue, "q", 5.0},
        {"q", "3600", Kind::spoolerQueue, "q", 3600.0},
        {"q", "3600.5", Kind::spoolerQueue, "q", 5.0},
        {"q", "abc", Kind::spoolerQueue, "q", 5.0},
        {"q", "-1", Kind::spoolerQueue, "q", 5.0},
        {"q", "inf", Kind::spoolerQueue, "q", 5.0},
        {"q", "0,5", Kind::spoolerQueue, "q", 5.0},
        {"q", "", Kind::spoolerQueue, "q", 5.0},
        {"q", " ", Kind::spoolerQueue, "q", 5.0},
        {"q", "nan", Kind::spoolerQueue, "q", 5.0},
        {"q", "1e400", Kind::spoolerQueue, "q", 5.0},  // beyond a double
        {"q", "0.001", Kind::spoolerQueue, "q", 0.001},
        {"./hardcopy.txt", nullptr, Kind::device, "./hardcopy.txt", 5.0},
        {"/", nullptr, Kind::device, "/", 5.0},
    };
    for (const auto& c : cases) {
        const PrinterSettings s = printerSettingsFrom(c.printer, c.timeout);
        const std::string label =
            std::string(c.printer ? c.printer : "(unset)") + " / " + (c.timeout ? c.timeout : "(unset)");
        EXPECT_EQ(s.kind, c.kind) << label;
        EXPECT_EQ(s.destination, c.destination) << label;
        EXPECT_DOUBLE_EQ(s.timeoutSeconds, c.timeoutSeconds) << label;
    }
}

TEST_F(DevicePrinter, PlainFileGetsTheExactBytesAppended) {
    const fs::path file = dir_ / "hardcopy.txt";
    {
        std::ofstream earlier(file, std::ios::binary);
        earlier << "earlier hardcopy\r\n";
    }
    auto port = configuredPort(file.string(), "1");
    PrinterChannel channel(*port);
    channel.printerTab(25);
    channel.printerText("Kestrelwave Optics   ");
    channel.printerText("12-21-1987");
    channel.printerNewLine();
    channel.printerText(repeat(80, '#'));  // automatic line end
    channel.printerText("\xb0\x1b!");
    channel.endJob();
    channel.printerText("next");
    channel.printerNewLine();
    channel.endJob();

    EXPECT_EQ(readFile(file), "earlier hardcopy\r\n" + repeat(24, ' ') +
                                  "Kestrelwave Optics   12-21-1987\r\n" + repeat(80, '#') + "\r\n" +
                                  "\xb0\x1b!" + "next\r\n");
}

TEST_F(DevicePrinter, FileIsCreatedAtTheFirstCharacterWithMode0644) {
    const fs::path file = dir_ / "new.txt";
    const mode_t previousMask = ::umask(0);  // the mode as given, nothing masked off
    auto port = configuredPort(file.string(), "1");
    PrinterChannel channel(*port);
    channel.endJob();
    channel.printerText("");  // no character yet
    EXPECT_FALSE(fs::exists(file));
    channel.printerText("x");
    ::umask(previousMask);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(readFile(file), "x");
}

TEST_F(DevicePrinter, FullDeviceIsOutOfPaper) {
    auto port = configuredPort("/dev/full", "1");
    PrinterChannel channel(*port);
    EXPECT_EQ(errorOf([&] { channel.printerText("Kestrelwave Optics   "); }), 27);
    EXPECT_EQ(channel.column(), 0);
    // Still out of paper on the next try: the device is opened afresh.
    EXPECT_EQ(errorOf([&] { channel.printerNewLine(); }), 27);
}

TEST_F(DevicePrinter, MissingDirectoryIsAnIoErrorUntilItExists) {
    const fs::path file = dir_ / "later" / "hardcopy.txt";
    auto port = configuredPort(file.string(), "1");
    PrinterChannel channel(*port);
    EXPECT_EQ(errorOf([&] { channel.printerText("abc"); }), 57);
    EXPECT_EQ(channel.column(), 0);
    fs::create_directory(dir_ / "later");
    channel.printerText("def");
    EXPECT_EQ(readFile(file), "def");
    EXPECT_EQ(channel.column(), 3);
}

TEST_F(DevicePrinter, FifoNobodyReadsTimesOutAndKeepsTheAcceptedPart) {
    const fs::path fifo = dir_ / "printer.fifo";
    // A reader that never reads: the FIFO can be opened for writing, and
    // fills up. One page keeps the test quick.
    const int reader = fifoWithReader(fifo);
    ASSERT_GE(reader, 0);

    auto port = configuredPort(fifo.string(), "0.2");
    PrinterChannel channel(*port);
    channel.printerText(repeat(30, 'a'));
    // 40 printable, then control codes (no column, so no split), then 10
    // printable that never get in.
    const std::string second = repeat(40, 'b') + repeat(10000, '\x01') + repeat(10, 'c');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] { channel.printerText(second); }), 24);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 0.19);
    EXPECT_LT(waited, 60.0) << "gave up, not waited for ever";

    const std::string got = drain(reader);
    ::close(reader);
    const std::string all = repeat(30, 'a') + second;
    ASSERT_GT(got.size(), 70u);
    ASSERT_LT(got.size(), all.size() - 10);
    EXPECT_EQ(got, all.substr(0, got.size()));
    EXPECT_EQ(channel.column(), 70);  // the a's and b's, none of the c's
}

// A time-out of 0: whatever the device takes at once is sent, and the first
// wait is a time-out at once.
TEST_F(DevicePrinter, ZeroTimeoutTakesWhatFitsAndGivesUpAtTheFirstWait) {
    const fs::path fifo = dir_ / "printer.fifo";
    const int reader = fifoWithReader(fifo);
    ASSERT_GE(reader, 0);

    auto port = configuredPort(fifo.string(), "0");
    PrinterChannel channel(*port);
    channel.printerText("hello");  // room enough: no wait, no time-out
    EXPECT_EQ(drain(reader), "hello");

    const std::string tooMuch = repeat(20, 'a') + repeat(8000, '\x01');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] { channel.printerText(tooMuch); }), 24);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At once: well below the default time-out of 5 s however loaded the
    // machine is.
    EXPECT_LT(waited, 4.0);
    const std::string got = drain(reader);
    ::close(reader);
    EXPECT_GE(got.size(), 4096u);
    EXPECT_LT(got.size(), tooMuch.size());
    EXPECT_EQ(got, tooMuch.substr(0, got.size()));
    EXPECT_EQ(channel.column(), 25);
}

TEST_F(DevicePrinter, ZeroTimeoutToAFileLosesNothing) {
    const fs::path file = dir_ / "hardcopy.txt";
    auto port = configuredPort(file.string(), "0");
    PrinterChannel channel(*port);
    channel.printerText(repeat(80, 'x'));
    channel.printerText("end");
    channel.printerNewLine();
    channel.endJob();
    EXPECT_EQ(readFile(file), repeat(80, 'x') + "\r\nend\r\n");
}

// A time-out far beyond any printer (kept to a day inside) waits for a slow
// reader rather than overflowing into a time-out at once.
TEST_F(DevicePrinter, HugeTimeoutWaitsForASlowReader) {
    const fs::path fifo = dir_ / "printer.fifo";
    const int reader = fifoWithReader(fifo);
    ASSERT_GE(reader, 0);

    const std::string text = repeat(3 * 4096, '\x02');
    std::string got;
    // Timed from before the reader starts its pause, so that a slow start of
    // the writer (an emulator) cannot eat into the wait it is to show.
    const auto start = std::chrono::steady_clock::now();
    std::thread slowReader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);  // a safety net
        while (got.size() < text.size() && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{reader, POLLIN, 0};
            ::poll(&wait, 1, 100);
            got += drain(reader);
        }
    });
    auto port = configuredPort(fifo.string(), "1e300");
    PrinterChannel channel(*port);
    EXPECT_EQ(errorOf([&] { channel.printerText(text); }), 0);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    slowReader.join();
    ::close(reader);
    EXPECT_GE(waited, 0.19);
    EXPECT_EQ(got, text);
}

// The time-out is for each wait, as a printer answers every character: a
// reader that takes a little every 0.05 s keeps a long text going well past
// the 3 s time-out, which is 60 times the reader's pause, so a loaded machine
// does not stretch one pause into a time-out.
TEST_F(DevicePrinter, TimeoutIsForEachWaitNotForTheWholeText) {
    const fs::path fifo = dir_ / "printer.fifo";
    const int reader = fifoWithReader(fifo);
    ASSERT_GE(reader, 0);

    const std::string text = repeat(80 * 4096, '\x03');
    std::string got;
    std::thread paced([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);  // a safety net
        char chunk[4096];
        while (got.size() < text.size() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const ssize_t n = ::read(reader, chunk, sizeof chunk);
            if (n > 0) got.append(chunk, static_cast<std::size_t>(n));
        }
    });
    auto port = configuredPort(fifo.string(), "3");
    PrinterChannel channel(*port);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] { channel.printerText(text); }), 0);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    paced.join();
    ::close(reader);
    EXPECT_GT(waited, 3.0) << "the reader was not slow enough to show anything";
    EXPECT_EQ(got, text);
}

TEST_F(DevicePrinter, FifoWhoseReaderLeftIsAnIoErrorNotADeadProgram) {
    const fs::path fifo = dir_ / "printer.fifo";
    const int reader = fifoWithReader(fifo, 0);
    ASSERT_GE(reader, 0);
    // SIGPIPE as a program starts with it: the default action ends the run.
    struct sigaction defaultAction {
    }, previous{};
    defaultAction.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &defaultAction, &previous);

    auto port = configuredPort(fifo.string(), "0.2");
    PrinterChannel channel(*port);
    channel.printerText("hello");
    ::close(reader);
    EXPECT_EQ(errorOf([&] { channel.printerText("world"); }), 57);
    EXPECT_EQ(channel.column(), 5);

    sigset_t pending, blocked;
    ::sigpending(&pending);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "a SIGPIPE was left pending";
    EXPECT_FALSE(sigismember(&blocked, SIGPIPE)) << "SIGPIPE was left blocked";
    ::sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(DevicePrinter, PseudoTerminalWithItsOtherSideClosedIsAnIoError) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);

    auto port = configuredPort(terminal, "0.2");
    PrinterChannel channel(*port);
    channel.printerText("hello");
    ::close(master);
    EXPECT_EQ(errorOf([&] { channel.printerText("world"); }), 57);
    EXPECT_EQ(channel.column(), 5);
}

}  // namespace
}  // namespace kw
