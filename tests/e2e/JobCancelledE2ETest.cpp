// SPDX-License-Identifier: MIT
// A job that the spooler cancels, or forgets with its queue, while the
// program is still sending it (a private CUPS scheduler; these tests skip
// where it cannot run). The send that fails asks the job's state: error 24
// on the screen at the location of that send, the state as the cause on
// standard error, and no wait for the time-out.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "PrivateCups.h"
#include "PtyHarness.h"
#include "ReadFile.h"

namespace {

using namespace kw::e2e;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// The longest table there is (16,777,216 rows, far more than a spooler
// takes in the few seconds a test runs): a hardcopy still being sent
// whenever the test acts.
constexpr const char* longestTable = "2\r.0006328\r100\r.5\r1\r1e30\r1\ry\r";
// So long that a program which only noticed the cancel by its time-out
// could not reach the error screen before the test's far safety net.
constexpr const char* hourTimeout = "KESTRELWAVE_PRINTER_TIMEOUT=3600";

class HardcopyJobCancelled : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        server_ = new kw::test::PrivateCups;
        server_->start();
        if (server_->running) cupsSetServer(server_->socket().c_str());
    }
    static void TearDownTestSuite() {
        cupsSetServer(nullptr);
        server_->stop();
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->running) GTEST_SKIP() << server_->whyNot;
        char name[] = "/tmp/kw-cancelled-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
        queue_.emplace(*server_);
        ASSERT_TRUE(queue_->created);
    }
    void TearDown() override {
        queue_.reset();
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }

    std::vector<std::string> environment() const {
        const std::string dir = server_->settings["KW_CUPS_DIR"];
        return {"CUPS_SERVER=" + server_->socket(), "CUPS_SERVERROOT=" + dir + "/etc", "HOME=" + dir,
                "KESTRELWAVE_PRINTER=" + queue_->name, hourTimeout};
    }

    // The state of the queue's one active job, 0 when it has none.
    int activeJobState() const {
        cups_job_t* jobs = nullptr;
        const int count =
            cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue_->name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
        const int state = count == 1 ? jobs[0].state : 0;
        cupsFreeJobs(count, jobs);
        return state;
    }

    struct Outcome {
        std::string screenLine;  // the error screen's line
        std::string errors;      // standard error after the run
    };

    // The longest table with a hardcopy, `action` done to its queue ($Q) once
    // the spooler has the job and the rows are coming.
    Outcome cancelMidJob(const char* action) {
        const fs::path errorFile = dir_ / "stderr";
        PtyHarness pty;
        startAtMenu(pty, environment(),
                    {"/bin/sh", "-c", "exec \"$0\" 2>'" + errorFile.string() + "'", KW_BINARY});
        pty.type(longestTable);
        Outcome outcome;
        // The spooler holds a job while its document comes in.
        if (!pty.waitUntil([&] { return activeJobState() == IPP_JSTATE_HELD; }, "the job at the spooler"))
            return outcome;
        const std::string command = "Q='" + queue_->name + "'; CUPS_SERVER='" + server_->socket() + "' " +
                                    action + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const auto acted = SteadyClock::now();
        EXPECT_TRUE(pty.waitForText(10, 15, "Error No. 24  has occurred at location ")) << pty.dump();
        std::printf("%s in the middle of a hardcopy: the error screen after %.3f s\n", action,
                    std::chrono::duration<double>(SteadyClock::now() - acted).count());
        outcome.screenLine = pty.textAt(10, 15, 50);
        outcome.screenLine.erase(outcome.screenLine.find_last_not_of(' ') + 1);
        EXPECT_TRUE(pty.waitForText(20, 10, "Press <ENTER> to start over? "));
        pty.pressEnter();
        endFromMenu(pty);
        outcome.errors = kw::test::readFile(errorFile);
        return outcome;
    }

    static kw::test::PrivateCups* server_;
    std::optional<kw::test::OwnQueue> queue_;
    fs::path dir_;
};

kw::test::PrivateCups* HardcopyJobCancelled::server_ = nullptr;

TEST_F(HardcopyJobCancelled, AJobLostWhileItIsSentIsErrorTwentyFourAtThatRowWithTheJobsState) {
    struct LossCase {
        const char* action;
        const char* cause;
    };
    const LossCase cases[] = {
        {"cancel -a \"$Q\"", "the job was cancelled"},
        {"lpadmin -x \"$Q\"", "the job is no longer known"},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.action);
        const Outcome outcome = cancelMidJob(c.action);
        // The step that prints a row: the table had millions of rows to go.
        EXPECT_EQ(outcome.screenLine, "Error No. 24  has occurred at location 750");
        EXPECT_EQ(outcome.errors, "kestrelwave: error 24 at location 750 (printer time-out): queue '" +
                                      queue_->name + "': " + c.cause + "\n");
        if (HasFailure()) break;
        queue_.emplace(*server_, "next");  // a queue of its own again, for the next case
        ASSERT_TRUE(queue_->created);
    }
}

}  // namespace
