// SPDX-License-Identifier: MIT
// What each state of a finished hardcopy's job at the spooler comes to, as a
// table: every state, including those the private scheduler cannot be made
// to show at the moment the program asks (processing-stopped, aborted).
// The same states against the real scheduler are in CupsJobStatePrinterTest.

#include <cups/ipp.h>
#include <gtest/gtest.h>

#include <string>

#include "printer/PrinterFaultLog.h"
#include "platform/CupsJobState.h"

namespace kw {
namespace {

struct JobStateCase {
    const char* name;
    int jobState;
    bool queueStopped;  // what the queue says, when it is asked
    bool queueAsked;
    int errorNumber;    // 0: the hardcopy is done
    const char* cause;  // the cause noted with the fault; nullptr for none
};

int errorNumberOf(const PrinterStatus& status) {
    if (status.ok()) return 0;
    if (status.timeout) return 24;
    if (status.outOfPaper) return 27;
    return 57;
}

TEST(CupsJobState, EachStateOfTheFinishedJobGivesItsStatus) {
    // clang-format off
    const JobStateCase cases[] = {
        {"pending in an enabled queue",     IPP_JSTATE_PENDING,    false, true,  0,  nullptr},
        {"processing",                      IPP_JSTATE_PROCESSING, false, true,  0,  nullptr},
        {"completed",                       IPP_JSTATE_COMPLETED,  false, false, 0,  nullptr},
        {"completed, the queue stopped since", IPP_JSTATE_COMPLETED, true, false, 0, nullptr},
        {"pending in a stopped queue",      IPP_JSTATE_PENDING,    true,  true,  24, "stopped"},
        {"processing in a stopped queue",   IPP_JSTATE_PROCESSING, true,  true,  24, "stopped"},
        {"held",                            IPP_JSTATE_HELD,       false, false, 24, "the job is held"},
        {"processing-stopped",              IPP_JSTATE_STOPPED,    false, false, 24, "the job is stopped"},
        {"processing-stopped, queue stopped", IPP_JSTATE_STOPPED,  true,  false, 24, "the job is stopped"},
        {"cancelled",                       IPP_JSTATE_CANCELED,   false, false, 24, "the job was cancelled"},
        {"aborted",                         IPP_JSTATE_ABORTED,    false, false, 24, "the job was aborted"},
        {"no job-state in the answer",      0,                     false, false, 24, "the job is no longer known"},
        {"a state no spooler has",          42,                    false, false, 24, "the job is no longer known"},
        {"one below pending",               IPP_JSTATE_PENDING - 1, false, false, 24, "the job is no longer known"},
    };
    // clang-format on
    for (const JobStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The run's log only grows: this case's fault is the one after these.
        const std::size_t before = printerFaults().size();
        int asked = 0;
        const PrinterStatus status = statusOfJob(c.jobState, [&] {
            ++asked;
            return c.queueStopped ? notePrinterCause(timeoutStatus(), "stopped") : PrinterStatus{};
        });
        EXPECT_EQ(errorNumberOf(status), c.errorNumber);
        EXPECT_EQ(asked, c.queueAsked ? 1 : 0);
        // The cause is noted for the fault the status raises: the error
        // trap pairs them.
        recordPrinterFault(errorNumberOf(status), 780);
        if (c.cause == nullptr) {
            EXPECT_EQ(printerFaults().size(), before);
        } else {
            ASSERT_EQ(printerFaults().size(), before + 1);
            EXPECT_EQ(printerFaults().back().cause, c.cause);
        }
    }
}

}  // namespace
}  // namespace kw
