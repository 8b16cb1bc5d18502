// SPDX-License-Identifier: MIT
// Table rows on a device or file: one system call for a row the device takes
// at once, and for a device that takes it in parts, the same bytes, column
// and fault as the texts sent one by one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ErrorOf.h"
#include "Fifo.h"
#include "ReadFile.h"
#include "MemoryPrinter.h"
#include "ScopedEnvironment.h"
#include "base/Failure.h"
#include "printer/Printer.h"
#include "platform/PrinterPorts.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::MemoryPrinter;
using test::ScopedEnvironment;
using SteadyClock = std::chrono::steady_clock;

using test::errorOf;

std::unique_ptr<PrinterPort> portFor(const std::string& path, const char* timeout) {
    ScopedEnvironment printer(printerVariable, path);
    ScopedEnvironment patience(printerTimeoutVariable, timeout);
    return openConfiguredPrinter();
}

// The sanitizer runtime makes write calls of its own (it probes memory
// through a pipe), so the count of calls is only exact without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ownWritesOnly = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ownWritesOnly = false;
#else
constexpr bool ownWritesOnly = true;
#endif
#else
constexpr bool ownWritesOnly = true;
#endif

// The write calls this process has made so far, as the kernel counts them.
long writeCalls() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long value = 0;
    while (io >> name >> value) {
        if (name == "syscw:") return value;
    }
    return -1;
}

// The bytes, column and fault the texts and a line end give when sent one
// by one to a printer that takes `budget` characters.
struct Reference {
    std::string bytes;
    int column = 0;
    int error = 0;
};
Reference oneByOne(const std::vector<std::string>& texts, std::size_t budget, PrinterStatus fault) {
    MemoryPrinter port;
    PrinterChannel channel(port);
    port.failAfter(budget, fault);
    Reference reference;
    reference.error = errorOf([&] {
        for (const std::string& text : texts) channel.printerText(text);
        channel.printerNewLine();
    });
    reference.bytes = port.bytes;
    reference.column = channel.column();
    return reference;
}

std::vector<std::string_view> views(const std::vector<std::string>& texts) {
    return {texts.begin(), texts.end()};
}

TEST(GatheredRows, ARowToAFileIsOneWriteCall) {
    char pattern[] = "/tmp/kw-rows-test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path file = fs::path(pattern) / "hardcopy.txt";
    const std::vector<std::string> row = {"   100.000  ",     "    105.2632   ", "    105.2632  ",
                                          "      0.0000    ", "   5.2632   ",    "  0.042100"};
    const std::vector<std::string> wide = {"%1234567.000  ",   "    105.2632   ", "    105.2632  ",
                                           "      0.0000    ", "   5.2632   ",    "  0.042100"};
    {
        auto port = portFor(file.string(), "1");
        PrinterChannel channel(*port);
        const long before = writeCalls();
        ASSERT_GE(before, 0);
        channel.printerRow(views(row));
        channel.printerRow(views(wide));  // 81 characters: a line end inside, still one call
        channel.printerRow(views(row));
        if (ownWritesOnly) {
            EXPECT_EQ(writeCalls() - before, 3);
        }
        EXPECT_EQ(channel.column(), 0);
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string expected = oneByOne(row, std::string::npos, {}).bytes +
                                 oneByOne(wide, std::string::npos, {}).bytes +
                                 oneByOne(row, std::string::npos, {}).bytes;
    EXPECT_EQ(content.str(), expected);
    fs::remove_all(pattern);
}

TEST(GatheredRows, RowsToAFileGoOutTogetherInOneWriteCall) {
    char pattern[] = "/tmp/kw-rows-test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path file = fs::path(pattern) / "hardcopy.txt";
    const std::vector<std::string> row = {"   100.000  ",     "    105.2632   ", "    105.2632  ",
                                          "      0.0000    ", "   5.2632   ",    "  0.042100"};
    {
        auto port = portFor(file.string(), "1");
        PrinterChannel channel(*port);
        EXPECT_FALSE(port->takesGatheredRows()) << "nothing is open before the first character";
        channel.printerText("head");
        channel.printerNewLine();
        EXPECT_TRUE(port->takesGatheredRows());
        const long before = writeCalls();
        for (int i = 0; i < 100; ++i) EXPECT_TRUE(channel.gatherRow(views(row)));
        EXPECT_EQ(channel.gatheredRows(), 100u);
        if (ownWritesOnly) {
            EXPECT_EQ(writeCalls() - before, 0);
        }
        channel.writeGatheredRows();
        EXPECT_EQ(channel.rowsWritten(), 100u);
        if (ownWritesOnly) {
            EXPECT_EQ(writeCalls() - before, 1);
        }
        EXPECT_EQ(channel.column(), 0);
        // Any other output sends the gathered rows first.
        EXPECT_TRUE(channel.gatherRow(views(row)));
        channel.printerText("tail");
        EXPECT_EQ(channel.gatheredRows(), 0u);
    }
    std::string expected = "head\r\n";
    for (int i = 0; i < 101; ++i) expected += oneByOne(row, std::string::npos, {}).bytes;
    EXPECT_EQ(test::readFile(file), expected + "tail");
    fs::remove_all(pattern);
}

TEST(GatheredRows, AFifoTakesEveryRowAsItComes) {
    char pattern[] = "/tmp/kw-rows-test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path fifo = fs::path(pattern) / "printer";
    const int reader = test::fifoWithReader(fifo, 0);
    ASSERT_GE(reader, 0);
    const std::vector<std::string> row = {"   100.000  ", "  0.042100"};
    {
        auto port = portFor(fifo.string(), "1");
        PrinterChannel channel(*port);
        channel.printerText("head");
        EXPECT_FALSE(port->takesGatheredRows());
        EXPECT_FALSE(channel.gatherRow(views(row))) << "sent at once";
        EXPECT_EQ(channel.gatheredRows(), 0u);
        EXPECT_EQ(test::drain(reader), "head" + oneByOne(row, std::string::npos, {}).bytes);
    }
    ::close(reader);
    fs::remove_all(pattern);
}

// A pseudo-terminal in raw mode as a printer whose reader the test paces.
class PacedTerminal : public ::testing::Test {
   protected:
    void SetUp() override {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        path_ = ::ptsname(master_);
        // Held open for the raw mode: the bytes must arrive as sent.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        termios modes{};
        ASSERT_EQ(::tcgetattr(slave_, &modes), 0);
        ::cfmakeraw(&modes);
        ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &modes), 0);
    }
    void TearDown() override {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }

    // Reads `count` bytes in chunks of `chunk`, pausing `pause` after each.
    std::string readPaced(std::size_t count, std::size_t chunk, std::chrono::milliseconds pause) const {
        std::string got;
        char buffer[4096];
        while (got.size() < count) {
            const std::size_t goal = std::min(count, got.size() + chunk);
            while (got.size() < goal) {
                // A writer that gave up sends nothing more: stop then.
                pollfd ready{master_, POLLIN, 0};
                if (::poll(&ready, 1, 5000) <= 0) return got;
                const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, goal - got.size()));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return got;
                got.append(buffer, static_cast<std::size_t>(n));
            }
            std::this_thread::sleep_for(pause);
        }
        return got;
    }

    // Everything still on its way, once every writer has closed the device.
    std::string readToTheEnd() const {
        std::string got;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return got;  // EIO: the other side is closed and empty
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// A row far larger than what the terminal buffers: the device takes it in
// many parts, with a wait before each.
std::vector<std::string> longRow() {
    std::vector<std::string> texts;
    for (char c = 'a'; c <= 'd'; ++c) texts.push_back(std::string(40000, c) + "\x1b" + std::string(17, c));
    texts.push_back("tail");
    return texts;
}

TEST_F(PacedTerminal, ATerminalTakesEveryRowAsItComes) {
    auto port = portFor(path_, "1");
    PrinterChannel channel(*port);
    const std::vector<std::string> row = {"   100.000  ", "  0.042100"};
    channel.printerText("head");
    EXPECT_FALSE(port->takesGatheredRows());
    EXPECT_FALSE(channel.gatherRow(views(row))) << "sent at once";
    const std::string expected = "head" + oneByOne(row, std::string::npos, {}).bytes;
    EXPECT_EQ(readPaced(expected.size(), expected.size(), std::chrono::milliseconds(0)), expected);
}

TEST_F(PacedTerminal, RowTakenInPartsArrivesWholeWhenEachWaitIsShorterThanTheTimeOut) {
    const std::vector<std::string> texts = longRow();
    const Reference expected = oneByOne(texts, std::string::npos, {});
    // Each pause is a small part of the time-out, so a loaded machine does
    // not stretch one into a time-out; the pauses together are far longer.
    auto port = portFor(path_, "2");
    PrinterChannel channel(*port);

    auto reader = std::async(std::launch::async, [&] {
        return readPaced(expected.bytes.size(), 4096, std::chrono::milliseconds(150));
    });
    const auto start = SteadyClock::now();
    EXPECT_EQ(errorOf([&] { channel.printerRow(views(texts)); }), 0);
    const double took = std::chrono::duration<double>(SteadyClock::now() - start).count();
    const std::string got = reader.get();

    EXPECT_TRUE(got == expected.bytes) << "got " << got.size() << " of " << expected.bytes.size() << " bytes";
    EXPECT_EQ(channel.column(), expected.column);
    // Several waits, together longer than the time-out: each wait has its own.
    EXPECT_GT(took, 2.0);
}

TEST_F(PacedTerminal, RowThatStopsInThePartsTimesOutWithWhatWasTakenCounted) {
    const std::vector<std::string> texts = longRow();
    const std::size_t total = oneByOne(texts, std::string::npos, {}).bytes.size();
    auto port = portFor(path_, "1");  // 50 times the reader's pauses
    PrinterChannel channel(*port);

    // The reader takes part of the row, slowly, then stops reading.
    auto reader = std::async(std::launch::async,
                             [&] { return readPaced(total / 2, 16384, std::chrono::milliseconds(50)); });
    EXPECT_EQ(errorOf([&] { channel.printerRow(views(texts)); }), error::printerTimeout);
    std::string got = reader.get();
    // The port closed the device after its fault; with the test's own end
    // closed too, what the terminal still holds can be read to the end.
    ::close(slave_);
    slave_ = -1;
    got += readToTheEnd();

    ASSERT_GT(got.size(), total / 2);
    ASSERT_LT(got.size(), total);
    PrinterStatus timeout;
    timeout.timeout = true;
    const Reference expected = oneByOne(texts, got.size(), timeout);
    // Everything before the stop was sent, nothing after it; the column
    // counts what was taken of the text the fault belongs to.
    EXPECT_TRUE(got == expected.bytes) << "the " << got.size() << " bytes received differ from what was sent";
    EXPECT_EQ(expected.error, error::printerTimeout);
    EXPECT_EQ(channel.column(), expected.column);
}

TEST_F(PacedTerminal, TableRowsThatStopMidRowTimeOutWithWhatWasTakenCounted) {
    // Ordinary rows, each in one call, until the reader stops and one of
    // them is left part taken (or, by chance, not begun).
    const std::vector<std::string> row = {"%1234567.000  ",   "    105.2632   ", "    105.2632  ",
                                          "      0.0000    ", "   5.2632   ",    "  0.042100"};
    auto port = portFor(path_, "1");  // 50 times the reader's pauses
    PrinterChannel channel(*port);
    auto reader = std::async(std::launch::async,
                             [&] { return readPaced(100000, 16384, std::chrono::milliseconds(20)); });
    int rows = 0;
    int error = 0;
    while (error == 0 && rows < 100000) {
        error = errorOf([&] { channel.printerRow(views(row)); });
        ++rows;
    }
    std::string got = reader.get();
    ::close(slave_);
    slave_ = -1;
    got += readToTheEnd();
    EXPECT_EQ(error, error::printerTimeout);

    // The same rows sent text by text to a printer that takes what the
    // terminal took.
    MemoryPrinter reference;
    PrinterChannel referenceChannel(reference);
    PrinterStatus timeout;
    timeout.timeout = true;
    reference.failAfter(got.size(), timeout);
    int referenceError = 0;
    for (int i = 0; i < rows && referenceError == 0; ++i) {
        referenceError = errorOf([&] {
            for (const std::string& text : row) referenceChannel.printerText(text);
            referenceChannel.printerNewLine();
        });
    }
    EXPECT_EQ(referenceError, error::printerTimeout);
    EXPECT_TRUE(got == reference.bytes)
        << "the " << got.size() << " bytes received differ from what was sent";
    EXPECT_EQ(channel.column(), referenceChannel.column());
}

}  // namespace
}  // namespace kw
