// The spooler printer against a real CUPS scheduler: a private cupsd that
// scripts/cups-test-server.sh starts for this test process, with a capture
// backend of our own, so the bytes a job delivers can be compared exactly.
// Where no such scheduler can run (not root, no cupsd), those tests skip.
// The time-out cases need no scheduler and always run.

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "HardcopySamples.h"
#include "Headless.h"
#include "ScopedEnvironment.h"
#include "console/Failure.h"
#include "console/Printer.h"
#include "platform/PrinterPorts.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

std::string repeat(std::size_t count, char c) { return std::string(count, c); }

// The error number a failure carries, 0 for none; compared with the numbers
// the error screen shows (27 out of paper, 57 I/O error, 24 time-out).
int errorOf(auto&& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.errorNumber();
    }
    return 0;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

const fs::path serverScript =
    fs::path(__FILE__).parent_path().parent_path().parent_path() / "scripts" / "cups-test-server.sh";

// The private scheduler, shared by the tests of one process.
struct PrivateCups {
    bool running = false;
    std::string whyNot;
    std::map<std::string, std::string> settings;  // CUPS_SERVER, KW_CUPS_DIR, ...

    void start() {
        const std::string command =
            "'" + serverScript.string() + "' start " + std::to_string(::getpid()) + " 2>&1";
        FILE* out = ::popen(command.c_str(), "r");
        if (out == nullptr) {
            whyNot = "cannot run " + serverScript.string();
            return;
        }
        std::string messages;
        char line[4096];
        while (std::fgets(line, sizeof line, out) != nullptr) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            const auto equals = text.find('=');
            if (text.rfind("CUPS_SERVER=", 0) == 0 || text.rfind("KW_CUPS_", 0) == 0) {
                settings[text.substr(0, equals)] = text.substr(equals + 1);
            } else {
                messages += text + "\n";
            }
        }
        const int status = ::pclose(out);
        const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (exitCode == 0 && settings.count("CUPS_SERVER") != 0) {
            running = true;
        } else {
            while (!messages.empty() && messages.back() == '\n') messages.pop_back();
            whyNot = "no private CUPS scheduler (exit " + std::to_string(exitCode) + "): " + messages;
        }
    }

    void stop() {
        if (!running) return;
        const std::string command = "'" + serverScript.string() + "' stop '" + settings["KW_CUPS_DIR"] + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "stopping the private cupsd failed";
        running = false;
    }

    std::string socket() { return settings["CUPS_SERVER"]; }
    fs::path capture() { return settings["KW_CUPS_CAPTURE"]; }
    bool mediaEmptyReported() { return settings["KW_CUPS_MEDIA_EMPTY"] == "yes"; }
};

int jobCount(const char* queue) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    return count;
}

class CupsPrinter : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        server_ = new PrivateCups;
        server_->start();
        if (!server_->running) return;
        // Only the private scheduler: no client.conf, lpoptions or default
        // printer of this machine or user may steer the tests.
        ::setenv("CUPS_SERVER", server_->socket().c_str(), 1);
        ::setenv("CUPS_SERVERROOT", (fs::path(server_->settings["KW_CUPS_DIR"]) / "etc").c_str(), 1);
        ::setenv("HOME", server_->settings["KW_CUPS_DIR"].c_str(), 1);
        ::unsetenv("LPDEST");
        ::unsetenv("PRINTER");
    }
    static void TearDownTestSuite() {
        server_->stop();
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->running) GTEST_SKIP() << server_->whyNot;
        cupsSetServer(server_->socket().c_str());
    }

    // The capture backend renames each finished job into place.
    static std::string waitForCapture(const fs::path& file) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return readFile(file);
    }

    static PrivateCups* server_;
};

PrivateCups* CupsPrinter::server_ = nullptr;

// One hardcopy: header lines, a full line with its automatic line end, the
// codes the raw queue must pass unchanged.
std::string printHardcopy(PrinterChannel& channel) {
    channel.printerTab(25);
    channel.printerText("Kestrelwave Optics   ");
    channel.printerText("12-21-1987");
    channel.printerNewLine();
    channel.printerNewLine();
    channel.printerTab(20);
    channel.printerText("Wavelength:        ");
    channel.printerNumber(0.000633f);
    channel.printerNewLine();
    channel.printerText(repeat(80, '-'));
    channel.printerText(
        "\xb0\xb1\xb2\x0c\x1b"
        "E");
    channel.printerNewLine();
    channel.endJob();
    return repeat(24, ' ') + "Kestrelwave Optics   12-21-1987\r\n\r\n" + repeat(19, ' ') +
           "Wavelength:         .000633 \r\n" + repeat(80, '-') + "\r\n" +
           "\xb0\xb1\xb2\x0c\x1b"
           "E\r\n";
}

TEST_F(CupsPrinter, JobDeliversTheExactBytes) {
    const int before = jobCount("capture");
    auto port = makeCupsPort("capture", 5);
    PrinterChannel channel(*port);
    channel.endJob();  // nothing sent: no job
    EXPECT_EQ(jobCount("capture"), before);

    fs::remove(server_->capture());
    const std::string expected = printHardcopy(channel);
    EXPECT_EQ(waitForCapture(server_->capture()), expected);
    EXPECT_EQ(jobCount("capture"), before + 1);

    // The next hardcopy is a job of its own.
    fs::remove(server_->capture());
    channel.printerText("second");
    channel.printerNewLine();
    channel.endJob();
    EXPECT_EQ(waitForCapture(server_->capture()), "second\r\n");
    EXPECT_EQ(jobCount("capture"), before + 2);
}

TEST_F(CupsPrinter, TableHardcopyIsOneJobWithTheExactBytes) {
    for (const test::HardcopySample& sample : {test::distanceHardcopySample(), test::eflHardcopySample()}) {
        const int before = jobCount("capture");
        fs::remove(server_->capture());
        auto port = makeCupsPort("capture", 5);
        test::HeadlessProgram program;
        program.printTo(*port);
        program.keys.type(test::skipTitlePages);
        program.keys.type(sample.keys);
        program.keys.typeLine("");  // back to the menu: the job is finished
        EXPECT_FALSE(program.run()) << sample.name;
        EXPECT_EQ(waitForCapture(server_->capture()), sample.bytes) << sample.name;
        EXPECT_EQ(jobCount("capture"), before + 1) << sample.name;
    }
}

TEST_F(CupsPrinter, DefaultDestinationWhenNoPrinterIsNamed) {
    test::ScopedEnvironment noPrinter(printerVariable, nullptr);
    auto port = openConfiguredPrinter();
    PrinterChannel channel(*port);
    fs::remove(server_->capture());
    const std::string expected = printHardcopy(channel);
    EXPECT_EQ(waitForCapture(server_->capture()), expected);
}

TEST_F(CupsPrinter, QueueThatCannotPrintRaisesItsFaultBeforeAJobExists) {
    struct QueueCase {
        const char* queue;
        int errorNumber;
    };
    const QueueCase cases[] = {
        {"stopped", 24},
        {"rejecting", 24},
        {"no-such-queue", 24},
    };
    for (const auto& c : cases) {
        test::ScopedEnvironment queue(printerVariable, c.queue);
        auto port = openConfiguredPrinter();
        PrinterChannel channel(*port);
        const int before = jobCount(c.queue);
        EXPECT_EQ(errorOf([&] { channel.printerText("Kestrelwave Optics   "); }), c.errorNumber) << c.queue;
        EXPECT_EQ(channel.column(), 0) << c.queue;
        EXPECT_EQ(jobCount(c.queue), before) << c.queue;
        channel.endJob();
    }
}

TEST_F(CupsPrinter, MediaEmptyIsOutOfPaperBeforeTheStoppedQueue) {
    // The reason only appears once the backend has tried the device; the
    // start script does that with one probe job.
    if (!server_->mediaEmptyReported()) GTEST_SKIP() << "the media-empty queue never reported media-empty";
    auto port = makeCupsPort("media-empty", 5);
    PrinterChannel channel(*port);
    const int before = jobCount("media-empty");
    EXPECT_EQ(errorOf([&] { channel.printerText("Kestrelwave Optics   "); }), 27);
    EXPECT_EQ(channel.column(), 0);
    EXPECT_EQ(jobCount("media-empty"), before);
}

// A scheduler socket that takes connections and never answers.
class SilentServer {
   public:
    SilentServer() {
        char pattern[] = "/tmp/kw-silent-cups.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        dir_ = pattern;
        path_ = (dir_ / "cups.sock").string();
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof address.sun_path - 1);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 8) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    bool ok() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

   private:
    fs::path dir_;
    std::string path_;
    int fd_ = -1;
};

TEST(CupsPrinterTimeout, SchedulerThatNeverAnswersTimesOut) {
    SilentServer silent;
    ASSERT_TRUE(silent.ok());
    cupsSetServer(silent.path().c_str());
    auto port = makeCupsPort("capture", 0.3);
    PrinterChannel channel(*port);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] { channel.printerText("x"); }), 24);
    const double waited = Seconds(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 0.29);
    EXPECT_LT(waited, 5.0);
    cupsSetServer(nullptr);
}

TEST(CupsPrinterTimeout, NoSchedulerAtAllTimesOut) {
    cupsSetServer("/nonexistent-kestrelwave-dir/cups.sock");
    auto port = makeCupsPort("", 1);
    PrinterChannel channel(*port);
    EXPECT_EQ(errorOf([&] { channel.printerText("x"); }), 24);
    EXPECT_EQ(channel.column(), 0);
    cupsSetServer(nullptr);
}

}  // namespace
}  // namespace kw
