// SPDX-License-Identifier: MIT
// The spooler printer against a real CUPS scheduler: a private cupsd, the
// test run's or this test process's own (PrivateCups.h), with a capture
// backend of our own, so the bytes a job delivers can be compared exactly.
// A test that prints or changes a queue does so on a queue of its own.
// Where no such scheduler can run (not root, no cupsd), those tests skip.
// The time-out cases need no scheduler and always run.

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AbsentName.h"
#include "ErrorOf.h"
#include "HardcopySamples.h"
#include "PrivateCups.h"
#include "Headless.h"
#include "ReadFile.h"
#include "ScopedEnvironment.h"
#include "base/Failure.h"
#include "printer/Printer.h"
#include "printer/PrinterFaultLog.h"
#include "platform/PrinterPorts.h"

namespace kw {
namespace {

using test::activeJobCount;
using test::jobCount;
using test::OwnQueue;
using test::PrivateCups;

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

std::string repeat(std::size_t count, char c) { return std::string(count, c); }

using test::errorOf;

using test::readFile;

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
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);  // a safety net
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
    const OwnQueue queue(*server_);
    ASSERT_TRUE(queue.created);
    const char* name = queue.name.c_str();
    const int before = jobCount(name);
    auto port = makeCupsPort(name, 5);
    PrinterChannel channel(*port);
    channel.endJob();  // nothing sent: no job
    EXPECT_EQ(jobCount(name), before);

    fs::remove(queue.device);
    const std::string expected = printHardcopy(channel);
    EXPECT_EQ(waitForCapture(queue.device), expected);
    EXPECT_EQ(jobCount(name), before + 1);

    // The next hardcopy is a job of its own.
    fs::remove(queue.device);
    channel.printerText("second");
    channel.printerNewLine();
    channel.endJob();
    EXPECT_EQ(waitForCapture(queue.device), "second\r\n");
    EXPECT_EQ(jobCount(name), before + 2);
}

TEST_F(CupsPrinter, TableHardcopyIsOneJobWithTheExactBytes) {
    const OwnQueue queue(*server_);
    ASSERT_TRUE(queue.created);
    const char* name = queue.name.c_str();
    for (const test::HardcopySample& sample : {test::distanceHardcopySample(), test::eflHardcopySample()}) {
        const int before = jobCount(name);
        fs::remove(queue.device);
        auto port = makeCupsPort(name, 5);
        test::HeadlessProgram program;
        program.printTo(*port);
        program.keys.type(test::skipTitlePages);
        program.keys.type(sample.keys);
        EXPECT_FALSE(program.run()) << sample.name;
        // The job is finished with the table, while the closing prompt waits.
        EXPECT_EQ(program.at(23, 20), "Press <ENTER> to return to main menu ?") << sample.name;
        EXPECT_EQ(waitForCapture(queue.device), sample.bytes) << sample.name;
        EXPECT_EQ(jobCount(name), before + 1) << sample.name;
        EXPECT_EQ(test::activeJobCountOnceSettled(name), 0) << sample.name;
        program.keys.typeLine("");
        EXPECT_FALSE(program.run()) << sample.name;
        EXPECT_EQ(jobCount(name), before + 1) << "Enter at the prompt starts no job: " << sample.name;
    }
}

// The layout a hardcopy asks of the spooler's text filter, as its backend
// receives it, and the banner pages it refuses. A queue whose defaults are
// the opposite of each (page headers, other pitches and margins, two pages a
// sheet, banners) gets the same job: the same bytes, the same options. Only
// this test uses that queue.
TEST_F(CupsPrinter, HardcopyCarriesItsLayoutWhateverTheQueueDefaults) {
    const OwnQueue plainQueue(*server_);
    ASSERT_TRUE(plainQueue.created);
    const std::map<std::string, std::string> layout = {
        {"cpi", "12"},      {"lpi", "6"},          {"page-left", "36"},      {"page-right", "36"},
        {"page-top", "36"}, {"page-bottom", "36"}, {"prettyprint", "false"}, {"number-up", "1"},
    };
    // What the opposite queue gives a job that sets nothing: its defaults
    // take effect, so the comparison below can tell. (With banner pages the
    // scheduler hands the backend no number-up, hence a job without them.)
    const fs::path document = fs::path(server_->settings["KW_CUPS_DIR"]) / "plain.txt";
    std::ofstream(document) << "plain\n";
    const auto plainJob = [&](int optionCount, cups_option_t* options) {
        fs::remove(server_->deviceFile("opposite"));
        EXPECT_NE(cupsPrintFile("opposite", document.c_str(), "plain", optionCount, options), 0)
            << cupsLastErrorString();
        return waitForCapture(server_->deviceFile("opposite"));
    };
    EXPECT_NE(plainJob(0, nullptr).find("#PDF-BANNER"), std::string::npos) << "the queue's banner pages";
    EXPECT_EQ(test::newestJobAttribute("opposite", "job-sheets"), "standard,standard");
    cups_option_t noBanners{const_cast<char*>("job-sheets"), const_cast<char*>("none,none")};
    EXPECT_EQ(plainJob(1, &noBanners), "plain\n");
    const std::map<std::string, std::string> opposite = {
        {"cpi", "10"},      {"lpi", "8"},          {"page-left", "72"},     {"page-right", "72"},
        {"page-top", "72"}, {"page-bottom", "72"}, {"prettyprint", "true"}, {"number-up", "2"},
    };
    auto defaults = test::backendOptions(server_->optionsFile("opposite"));
    for (const auto& [name, value] : opposite) EXPECT_EQ(defaults[name], value) << name;

    const test::HardcopySample sample = test::distanceHardcopySample();
    std::map<std::string, std::map<std::string, std::string>> received;
    for (const std::string& queue : {plainQueue.name, std::string("opposite")}) {
        SCOPED_TRACE(queue);
        fs::remove(server_->deviceFile(queue));
        fs::remove(server_->optionsFile(queue));
        auto port = makeCupsPort(queue, 5);
        test::HeadlessProgram program;
        program.printTo(*port);
        program.keys.type(test::skipTitlePages);
        program.keys.type(sample.keys);
        EXPECT_FALSE(program.run());
        EXPECT_EQ(waitForCapture(server_->deviceFile(queue)), sample.bytes);
        received[queue] = test::backendOptions(server_->optionsFile(queue));
        for (const auto& [name, value] : layout) EXPECT_EQ(received[queue][name], value) << name;
        // Banner pages are the scheduler's doing, not the backend's: the
        // job's own attribute tells.
        EXPECT_EQ(test::newestJobAttribute(queue.c_str(), "job-sheets"), "none,none");
    }
    // Nothing else reaches the backend but the document's name.
    std::map<std::string, std::string> everything = layout;
    everything["document-name-supplied"] = "hardcopy";
    EXPECT_EQ(received[plainQueue.name], everything);
    EXPECT_EQ(received["opposite"], received[plainQueue.name]);
}

// The server's default destination is "capture", which no other test prints
// to.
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

TEST_F(CupsPrinter, ReasonWithItsErrorSuffixIsOutOfPaperAndAReportIsNot) {
    if (!server_->mediaEmptyReported()) GTEST_SKIP() << "the media queues never reported their reasons";
    {
        auto port = makeCupsPort("media-empty-error", 5);
        PrinterChannel channel(*port);
        EXPECT_EQ(errorOf([&] { channel.printerText("Kestrelwave Optics   "); }), 27);
    }
    // "media-empty-report" is information only: the hardcopy prints.
    fs::remove(server_->deviceFile("media-report"));
    auto port = makeCupsPort("media-report", 5);
    PrinterChannel channel(*port);
    EXPECT_EQ(errorOf([&] {
                  channel.printerText("printed");
                  channel.printerNewLine();
              }),
              0);
    channel.endJob();
    EXPECT_EQ(waitForCapture(server_->deviceFile("media-report")), "printed\r\n");
}

// Passes everything on to a real port, but holds the program at one send
// (the program runs on a thread of its own) until the test lets it go: the
// middle of a job as a state.
class PausingPort final : public PrinterPort {
   public:
    PausingPort(PrinterPort& inner, int pauseAt) : inner_(inner), pauseAt_(pauseAt) {}
    PortResult send(const char* data, std::size_t length) override {
        pauseHere();
        return inner_.send(data, length);
    }
    GatheredResult sendPieces(const PortPiece* pieces, std::size_t count) override {
        pauseHere();
        return inner_.sendPieces(pieces, count);
    }
    PrinterStatus endJob() override { return inner_.endJob(); }

    bool waitUntilPaused() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return paused_; });
    }
    void release() {
        const std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

   private:
    void pauseHere() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (++sends_ != pauseAt_) return;
        paused_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
    }

    PrinterPort& inner_;
    const int pauseAt_;
    int sends_ = 0;
    bool paused_ = false;
    bool released_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
};

struct MidJobCase {
    const char* name;
    const char* action;  // a shell command on the queue named by $Q; nullptr for none
    const char* keys;    // a sweep of 60 rows with hardcopy
    const char* fault;   // the error line, or nullptr for a table that prints
};

// The spooler loses or stops the job while the program is held in the
// middle of the table, with the header and rows sent: the table runs on,
// and the end of the job (where the sweep steps on past its last row)
// reports that the hardcopy will not reach the paper. A queue that was
// stopped holds the job, as a stopped queue would have from the start:
// the same fault.
TEST_F(CupsPrinter, JobLostOrStoppedInTheMiddleIsAPrinterFaultAtTheEndOfTheJob) {
    constexpr const char* distanceKeys = "2\r.0006328\r100\r.5\r1\r60\r1\ry\r";
    constexpr const char* eflKeys = "3\r.0006328\r1000\r.5\r100\r159\r1\ry\r";
    const MidJobCase cases[] = {
        {"untouched", nullptr, distanceKeys, nullptr},
        {"cancelled", "cancel -a \"$Q\"", distanceKeys, "Error No. 24  has occurred at location 780"},
        {"cancelled-efl", "cancel -a \"$Q\"", eflKeys, "Error No. 24  has occurred at location 1780"},
        {"deleted", "lpadmin -x \"$Q\"", distanceKeys, "Error No. 24  has occurred at location 780"},
        {"disabled", "cupsdisable \"$Q\"", distanceKeys, "Error No. 24  has occurred at location 780"},
        // Refusing new jobs does not touch one it already has: it prints.
        {"rejecting", "cupsreject \"$Q\"", eflKeys, nullptr},
    };
    for (const MidJobCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OwnQueue queue(*server_, c.name);
        ASSERT_TRUE(queue.created);
        const std::string& name = queue.name;
        const fs::path& device = queue.device;
        // The job's state is asked only at its end here (while it is sent,
        // the look that would come once an hour); the look during the
        // sends has its own test with the whole program.
        auto cups = makeCupsPort(name, 5, 3600);
        // The header is about twenty sends; then a send a row.
        PausingPort port(*cups, 40);
        test::HeadlessProgram program;
        program.printTo(port);
        program.keys.type(test::skipTitlePages);
        program.keys.type(c.keys);
        auto ran = std::async(std::launch::async, [&] { return program.run(); });
        ASSERT_TRUE(port.waitUntilPaused());
        // The job is at the spooler before anything is done to it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (activeJobCount(name.c_str()) != 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(activeJobCount(name.c_str()), 1);
        if (c.action != nullptr) {
            const std::string command = "Q='" + name + "'; " + c.action + " >/dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        }
        port.release();
        EXPECT_FALSE(ran.get());
        if (c.fault != nullptr) {
            EXPECT_EQ(program.at(10, 15), c.fault);
        } else {
            EXPECT_EQ(program.at(23, 20), "Press <ENTER> to return to main menu ?");
            const char* lastRow = c.keys == distanceKeys ? "\r\n    60.000 " : "\r\n   159.000 ";
            EXPECT_NE(waitForCapture(device).find(lastRow), std::string::npos) << "the last row printed";
        }
    }
}

// Waits for a file the capture backend makes; false at the safety net.
bool waitForFile(const fs::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(file);
}

struct JobStateCase {
    const char* name;
    const char* deviceMode;  // the capture backend's mode
    const char* settings;    // more lpadmin options for the queue
    bool blocker;            // another job holds the device when the hardcopy ends
    const char* action;      // a shell command on queue $Q and job $J mid-table; nullptr for none
    const char* cause;       // the cause of error 24 at 780; "" for any; nullptr: the table prints
};

// The job's state when the hardcopy has been sent, each as the scheduler
// itself brings it about: a job still to print in a queue that runs is
// done; one the spooler holds or no longer knows is error 24 at the end of
// the table, with its cause. (Aborted and processing-stopped cannot be
// brought about before the program asks, since the scheduler starts a job
// only once its document is whole; CupsJobStateTest has them.)
TEST_F(CupsPrinter, JobStateWhenTheHardcopyEndsGivesItsStatus) {
    constexpr const char* distanceKeys = "2\r.0006328\r100\r.5\r1\r60\r1\ry\r";
    const JobStateCase cases[] = {
        {"completed", "", "", false, nullptr, nullptr},
        {"pending behind another job", "wait", "", true, nullptr, nullptr},
        {"at the device", "wait", "", false, nullptr, nullptr},
        {"held by the queue", "", "-o job-hold-until-default=indefinite", false, nullptr, "the job is held"},
        {"purged while it is sent", "", "", false, "cancel -x \"$Q-$J\"", ""},
    };
    for (const JobStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OwnQueue queue(*server_, c.name, c.deviceMode, c.settings);
        ASSERT_TRUE(queue.created);
        const std::string& name = queue.name;
        if (c.blocker) {
            const std::string command = "echo blocker | lp -d '" + name + "' >/dev/null 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0);
            ASSERT_TRUE(waitForFile(queue.waitingFile())) << "the other job at the device";
        }
        auto cups = makeCupsPort(name, 5);
        PausingPort port(*cups, 40);
        const std::size_t faultsBefore = printerFaults().size();  // the process's log only grows
        test::HeadlessProgram program;
        program.printTo(port);
        program.keys.type(test::skipTitlePages);
        program.keys.type(distanceKeys);
        auto ran = std::async(std::launch::async, [&] { return program.run(); });
        ASSERT_TRUE(port.waitUntilPaused());
        if (c.action != nullptr) {
            cups_job_t* jobs = nullptr;
            const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
            int job = 0;
            for (int i = 0; i < count; ++i) job = std::max(job, jobs[i].id);
            cupsFreeJobs(count, jobs);
            EXPECT_NE(job, 0) << "the hardcopy's job at the spooler";
            const std::string command =
                "Q='" + name + "'; J=" + std::to_string(job) + "; " + c.action + " >/dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        }
        port.release();
        EXPECT_FALSE(ran.get());
        if (c.cause == nullptr) {
            EXPECT_EQ(program.at(23, 20), "Press <ENTER> to return to main menu ?");
            EXPECT_EQ(printerFaults().size(), faultsBefore);
            if (std::string(c.deviceMode) == "wait") {
                ASSERT_TRUE(waitForFile(queue.waitingFile()));
                std::ofstream{queue.releaseFile()};
            }
            // The hardcopy's job is the queue's last: its bytes are the
            // device's at the end.
            EXPECT_EQ(test::activeJobCountOnceSettled(name.c_str()), 0);
            EXPECT_NE(readFile(queue.device).find("\r\n    60.000 "), std::string::npos)
                << "the last row printed";
        } else {
            EXPECT_EQ(program.at(10, 15), "Error No. 24  has occurred at location 780");
            ASSERT_EQ(printerFaults().size(), faultsBefore + 1);
            EXPECT_EQ(printerFaults().back().errorNumber, 24);
            if (*c.cause != '\0')
                EXPECT_EQ(printerFaults().back().cause, c.cause);
            else
                EXPECT_NE(printerFaults().back().cause, "");
        }
    }
}

// Runs a command, returns what it wrote on standard output; "" on failure.
std::string commandOutput(const std::string& command) {
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) return "";
    std::string text;
    char buffer[8192];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, got);
    return ::pclose(out) == 0 ? text : "";
}

bool haveCommand(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A page printer's job as a PDF file: the PDF printer's output without the
// job-language wrapper some drivers put round it, or PostScript converted.
fs::path pdfOf(const fs::path& job, const fs::path& scratch) {
    const std::string bytes = readFile(job);
    const fs::path pdf = scratch / "page.pdf";
    if (bytes.rfind("%!", 0) == 0) {
        const std::string command = "ps2pdf '" + job.string() + "' '" + pdf.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return {};
        return pdf;
    }
    const auto start = bytes.find("%PDF");
    if (start == std::string::npos) return {};
    std::ofstream(pdf, std::ios::binary) << bytes.substr(start);
    return pdf;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream in(line);
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

std::vector<std::u32string> splitOn(const std::u32string& line, char32_t space, char32_t glyphSpace) {
    std::vector<std::u32string> result;
    std::u32string word;
    for (char32_t c : line) {
        if (c == space || (glyphSpace != 0 && c == glyphSpace)) {
            if (!word.empty()) result.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) result.push_back(word);
    return result;
}

std::u32string fromUtf8(const std::string& text) {
    std::u32string result;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
        result += c;
        i += length;
    }
    return result;
}

// Whether the extracted text holds the printed lines, one printed line to one
// line of text, in order, nothing more and nothing lost: each line has as
// many words. The text filter embeds its font without a table back to the
// characters, so the extractor sees glyph numbers, not letters; with
// sameGlyphs the check also asks for words of the same lengths and one
// consistent substitution of glyphs for characters over the whole document.
// (Once converted to PostScript the glyphs are spread over several small
// fonts, and the glyph numbers alone no longer tell the characters apart.)
testing::AssertionResult sameLines(const std::string& printed, const std::string& extracted,
                                   bool sameGlyphs) {
    std::vector<std::vector<std::string>> expected;
    std::istringstream printedLines(printed);
    for (std::string line; std::getline(printedLines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!words(line).empty()) expected.push_back(words(line));
    }
    std::vector<std::u32string> found;
    std::u32string line;
    for (char32_t c : fromUtf8(extracted) + U"\n") {
        if (c == U'\n' || c == U'\f') {
            if (!splitOn(line, U' ', 0).empty()) found.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (found.size() != expected.size())
        return testing::AssertionFailure()
               << expected.size() << " printed lines, " << found.size() << " lines of text on the pages";
    std::map<char32_t, char> toCharacter;
    std::map<char, char32_t> toGlyph;
    char32_t glyphSpace = 0;  // what the blank inside a line comes out as
    for (std::size_t n = 0; n < expected.size(); ++n) {
        std::vector<std::u32string> glyphWords = splitOn(found[n], U' ', glyphSpace);
        if (glyphSpace == 0 && glyphWords.size() < expected[n].size() && !glyphWords.empty() &&
            glyphWords[0].size() > expected[n][0].size()) {
            glyphSpace = glyphWords[0][expected[n][0].size()];
            glyphWords = splitOn(found[n], U' ', glyphSpace);
        }
        const auto failure = [&] {
            std::string joined;
            for (const std::string& word : expected[n]) joined += word + " ";
            std::string text;
            for (char32_t c : found[n]) text += c < 0x80 ? static_cast<char>(c) : '?';
            return testing::AssertionFailure()
                   << "printed line " << n + 1 << " (" << joined << ") is not one line of the page: " << text;
        };
        if (glyphWords.size() != expected[n].size()) return failure();
        if (!sameGlyphs) continue;
        for (std::size_t w = 0; w < glyphWords.size(); ++w) {
            if (glyphWords[w].size() != expected[n][w].size()) return failure();
            for (std::size_t i = 0; i < glyphWords[w].size(); ++i) {
                const char32_t glyph = glyphWords[w][i];
                const char character = expected[n][w][i];
                const auto [g, newGlyph] = toCharacter.emplace(glyph, character);
                const auto [c, newCharacter] = toGlyph.emplace(character, glyph);
                if (g->second != character || c->second != glyph) return failure();
            }
        }
    }
    return testing::AssertionSuccess();
}

// A table that fills three pages, with 80-character rows (an EFL of a
// million overflows the first field by one digit) among 78-character ones.
constexpr const char* pageTableKeys = "3\r.0006328\r1e9\r5\r999900\r1000050\r1\ry\r";

TEST_F(CupsPrinter, PagePrinterPrintsEveryLineOnALineOfItsOwnOnA4AndLetter) {
    if (!server_->pageQueues()) GTEST_SKIP() << "no page-printer queues (cups-filters drivers missing)";
    for (const char* tool : {"pdftotext", "pdfinfo", "ps2pdf"})
        if (!haveCommand(tool))
            GTEST_SKIP() << tool << " missing (Debian packages poppler-utils, ghostscript)";

    // The bytes the hardcopy consists of, from the in-memory printer.
    test::HeadlessProgram reference;
    reference.keys.type(test::skipTitlePages);
    reference.keys.type(pageTableKeys);
    reference.run();
    const std::string printed = reference.printer.bytes;
    std::size_t longest = 0;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) longest = std::max(longest, line.size() - 1);
    ASSERT_EQ(longest, 80u) << "the table should have lines of 80 characters\n"
                            << printed.substr(printed.size() - 2000);

    struct PageCase {
        const char* queue;
        const char* pageSize;  // as pdfinfo names it
    };
    const PageCase cases[] = {{"pdf-a4", "595 x 842 pts (A4)"},
                              {"pdf-letter", "612 x 792 pts (letter)"},
                              {"ps-a4", "595 x 842 pts (A4)"},
                              {"ps-letter", "612 x 792 pts (letter)"}};
    const fs::path scratch = fs::path(server_->settings["KW_CUPS_DIR"]) / "pages";
    fs::create_directories(scratch);
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.queue);
        const fs::path device = server_->deviceFile(c.queue);
        fs::remove(device);
        auto port = makeCupsPort(c.queue, 5);
        test::HeadlessProgram program;
        program.printTo(*port);
        program.keys.type(test::skipTitlePages);
        program.keys.type(pageTableKeys);
        program.run();
        EXPECT_EQ(program.at(23, 20), "Press <ENTER> to return to main menu ?");
        waitForCapture(device);
        const bool postScript = readFile(device).rfind("%!", 0) == 0;
        const fs::path pdf = pdfOf(device, scratch);
        ASSERT_FALSE(pdf.empty()) << "the queue's output is neither PDF nor PostScript";
        const std::string info = commandOutput("pdfinfo '" + pdf.string() + "'");
        EXPECT_NE(info.find(c.pageSize), std::string::npos) << info;
        const auto pages = info.find("Pages:");
        ASSERT_NE(pages, std::string::npos) << info;
        EXPECT_GE(std::atoi(info.c_str() + pages + 6), 3) << "the table spans pages";
        EXPECT_TRUE(
            sameLines(printed, commandOutput("pdftotext -layout '" + pdf.string() + "' -"), !postScript));
    }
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

// The error comes at the time-out: never sooner, and not a second later
// (libcups by itself first waits a fixed second for a "100 Continue"). The
// upper bound leaves three quarters of a second for a loaded machine.
TEST(CupsPrinterTimeout, SchedulerThatNeverAnswersTimesOutAtTheSetting) {
    SilentServer silent;
    ASSERT_TRUE(silent.ok());
    cupsSetServer(silent.path().c_str());
    struct TimeoutCase {
        const char* queue;  // "": the default destination
        const char* setting;
        double seconds;
    };
    // The default destination's lookup is libcups's own, with its fixed
    // second inside: there the setting rules from one second on.
    const TimeoutCase cases[] = {
        {"capture", "0.3", 0.3}, {"capture", "1", 1.0}, {"capture", "2", 2.0}, {"", "2", 2.0}};
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(std::string("queue '") + c.queue + "', time-out " + c.setting);
        auto port = openPrinter(printerSettingsFrom(c.queue, c.setting));
        PrinterChannel channel(*port);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(errorOf([&] { channel.printerText("x"); }), 24);
        const double waited = Seconds(std::chrono::steady_clock::now() - start).count();
        std::printf("time-out %s, queue '%s': error after %.3f s\n", c.setting, c.queue, waited);
        EXPECT_GE(waited, c.seconds);
        EXPECT_LT(waited, c.seconds + 0.75);
    }
    cupsSetServer(nullptr);
}

TEST(CupsPrinterTimeout, ZeroTimeOutAgainstASchedulerThatNeverAnswersIsErrorTwentyFourWithinASecond) {
    SilentServer silent;
    ASSERT_TRUE(silent.ok());
    cupsSetServer(silent.path().c_str());
    for (const char* queue : {"capture", ""}) {  // named, and the default destination
        auto port = openPrinter(printerSettingsFrom(queue, "0"));
        PrinterChannel channel(*port);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(errorOf([&] { channel.printerText("x"); }), 24) << queue;
        const double waited = Seconds(std::chrono::steady_clock::now() - start).count();
        std::printf("time-out 0, queue '%s': error after %.3f s\n", queue, waited);
        // The default's lookup is libcups's own, with its fixed second; the
        // default time-out of 5 s must not come.
        EXPECT_LT(waited, 3.0) << queue;
    }
    cupsSetServer(nullptr);
}

TEST(CupsPrinterReasons, SeverityErrorAndWarningCountReportDoesNot) {
    struct ReasonCase {
        const char* reason;
        bool outOfPaper;
    };
    // clang-format off
    constexpr ReasonCase cases[] = {
        {"media-empty", true},          {"media-empty-error", true},   {"media-empty-warning", true},
        {"media-needed", true},         {"media-needed-error", true},  {"media-needed-warning", true},
        {"media-empty-report", false},  {"media-needed-report", false}, {"media-empty-other", false},
        {"media-emptyish", false},      {"media-jam-error", false},    {"media", false},
        {"none", false},                {nullptr, false},
    };
    // clang-format on
    for (const ReasonCase& c : cases)
        EXPECT_EQ(reasonIsOutOfPaper(c.reason), c.outOfPaper) << (c.reason ? c.reason : "(null)");
}

TEST(CupsPrinterTimeout, NoSchedulerAtAllTimesOut) {
    const test::AbsentName folder("/nonexistent-kestrelwave-dir");
    ASSERT_TRUE(folder.missingAtStart());
    cupsSetServer("/nonexistent-kestrelwave-dir/cups.sock");
    auto port = makeCupsPort("", 1);
    PrinterChannel channel(*port);
    EXPECT_EQ(errorOf([&] { channel.printerText("x"); }), 24);
    EXPECT_EQ(channel.column(), 0);
    cupsSetServer(nullptr);
}

}  // namespace
}  // namespace kw
