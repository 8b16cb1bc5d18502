// SPDX-License-Identifier: MIT
// Why a printer fault happened: the error screen shows its numbers as ever;
// when the run ends, standard error gives one line per printer fault with the
// cause as the spooler or the system gave it.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AbsentName.h"
#include "PrivateCups.h"
#include "PtyHarness.h"
#include "ReadFile.h"

namespace {

using namespace kw::e2e;
using kw::test::readFile;
namespace fs = std::filesystem;

constexpr const char* smallTableWithHardcopy = "2\r.0006328\r100\r.5\r1\r2\r1\ry\r";

class PrinterCause : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        server_ = new kw::test::PrivateCups;
        server_->start();
    }
    static void TearDownTestSuite() {
        server_->stop();
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        char name[] = "/tmp/kw-cause-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The spooler's settings, or none when it could not start.
    static std::vector<std::string> spooler() {
        if (!server_->running) return {};
        const std::string dir = server_->settings["KW_CUPS_DIR"];
        return {"CUPS_SERVER=" + server_->socket(), "CUPS_SERVERROOT=" + dir + "/etc", "HOME=" + dir};
    }

    // A run that tries `hardcopies` tables with a hardcopy, each ending on
    // the error screen, then ends at the menu: the error screen's lines and
    // what standard error got.
    struct Run {
        std::vector<std::string> screenLines;
        std::string errors;
    };
    Run runWithFaults(const std::vector<std::string>& environment, int hardcopies) {
        const fs::path errorFile = dir_ / "stderr";
        PtyHarness pty;
        startAtMenu(pty, environment,
                    {"/bin/sh", "-c", "exec \"$0\" 2>'" + errorFile.string() + "'", KW_BINARY});
        Run run;
        for (int i = 0; i < hardcopies; ++i) {
            pty.type(smallTableWithHardcopy);
            EXPECT_TRUE(pty.waitForText(10, 15, "Error No.")) << pty.dump();
            run.screenLines.push_back(pty.textAt(10, 15, 60));
            // Nothing on standard error while the screen is the program's.
            EXPECT_EQ(readFile(errorFile), "");
            pty.pressEnter();
            EXPECT_TRUE(pty.waitForText(23, 10, "Enter Number of Option you Require ? "));
        }
        pty.type("4\r");
        ExitStatus status;
        EXPECT_TRUE(pty.waitForExit(status));
        EXPECT_TRUE(status.exited && status.code == 0);
        run.errors = readFile(errorFile);
        return run;
    }

    static kw::test::PrivateCups* server_;
    fs::path dir_;
};

kw::test::PrivateCups* PrinterCause::server_ = nullptr;

// "Error No. 24  has occurred at location 682" as "error 24 at location 682".
std::string numbersOf(const std::string& screenLine) {
    std::istringstream words(screenLine);
    std::string error, no, number, has, occurred, at, location, where;
    words >> error >> no >> number >> has >> occurred >> at >> location >> where;
    return "error " + number + " at location " + where;
}

TEST_F(PrinterCause, EachSpoolerStateIsNamedAfterTheRun) {
    if (!server_->running) GTEST_SKIP() << server_->whyNot;
    struct StateCase {
        const char* name;
        std::vector<std::string> environment;
        const char* words;  // the error in words and the cause
    };
    std::vector<StateCase> cases{
        {"stopped", {"KESTRELWAVE_PRINTER=stopped"}, "(printer time-out): queue 'stopped': stopped"},
        {"rejecting",
         {"KESTRELWAVE_PRINTER=rejecting"},
         "(printer time-out): queue 'rejecting': not accepting jobs"},
        {"unknown queue",
         {"KESTRELWAVE_PRINTER=no-such-queue"},
         "(printer time-out): queue 'no-such-queue': no such queue"},
        {"no spooler",
         {"KESTRELWAVE_PRINTER=capture", "CUPS_SERVER=" + (dir_ / "no-cupsd.sock").string()},
         "(printer time-out): queue 'capture': the print service is not running"},
    };
    if (server_->mediaEmptyReported())
        cases.push_back({"out of paper",
                         {"KESTRELWAVE_PRINTER=media-empty-error"},
                         "(printer out of paper): queue 'media-empty-error': media-empty-error"});
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> environment = spooler();
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        const Run run = runWithFaults(environment, 1);
        ASSERT_EQ(run.screenLines.size(), 1u);
        EXPECT_EQ(run.errors, "kestrelwave: " + numbersOf(run.screenLines[0]) + " " + c.words + "\n");
    }
}

// A device or a file: the system's own words for its errno; every fault of
// the run has its line, in order.
TEST_F(PrinterCause, DeviceFaultsGiveTheSystemsWordsOneLineEach) {
    const fs::path directory = dir_ / "a-directory";
    fs::create_directory(directory);
    const Run twice = runWithFaults({"KESTRELWAVE_PRINTER=" + directory.string()}, 2);
    ASSERT_EQ(twice.screenLines.size(), 2u);
    const std::string line = " (printer input/output error): '" + directory.string() + "': Is a directory\n";
    EXPECT_EQ(twice.errors, "kestrelwave: " + numbersOf(twice.screenLines[0]) + line +
                                "kestrelwave: " + numbersOf(twice.screenLines[1]) + line);

    // A name no device has, missing before the run and after it.
    const kw::test::AbsentName device("/dev/kw-no-such-printer-" + std::to_string(::getpid()));
    ASSERT_TRUE(device.missingAtStart());
    const Run missing = runWithFaults({"KESTRELWAVE_PRINTER=" + device.string()}, 1);
    EXPECT_FALSE(device.created()) << device.string() << " was made; it is removed again";
    ASSERT_EQ(missing.screenLines.size(), 1u);
    EXPECT_EQ(missing.errors, "kestrelwave: " + numbersOf(missing.screenLines[0]) + " (printer time-out): '" +
                                  device.string() + "': No such file or directory\n");
}

// Standard error on the user's terminal, as it usually is: the lines come
// once the terminal is given back, so they stay in view on its normal
// screen instead of going to the program's screen, which is then left.
TEST_F(PrinterCause, TheLinesStayInViewOnTheTerminalAfterTheRun) {
    const fs::path directory = dir_ / "a-directory";
    fs::create_directory(directory);
    PtyHarness pty;
    startAtMenu(pty, {"KESTRELWAVE_PRINTER=" + directory.string()});
    pty.type(smallTableWithHardcopy);
    ASSERT_TRUE(pty.waitForText(10, 15, "Error No. 57  has occurred at location 682 ")) << pty.dump();
    pty.pressEnter();
    ASSERT_TRUE(pty.waitForText(23, 10, "Enter Number of Option you Require ? "));
    pty.type("4\r");
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_TRUE(status.exited && status.code == 0);
    EXPECT_FALSE(pty.onAlternateScreen());
    const std::string line = "kestrelwave: error 57 at location 682 (printer input/output error): '" +
                             directory.string() + "': Is a directory";
    // The line is longer than a row: the rows as one text.
    std::string screen;
    for (int row = 1; row <= pty.rows(); ++row) screen += pty.rowText(row);
    EXPECT_NE(screen.find(line), std::string::npos) << pty.dump();
}

// A run without a printer fault says nothing more.
TEST_F(PrinterCause, NoFaultNoLine) {
    const Run run = runWithFaults({"KESTRELWAVE_PRINTER=" + (dir_ / "tables.txt").string()}, 0);
    EXPECT_EQ(run.errors, "");
}

}  // namespace
