// SPDX-License-Identifier: MIT
#include "platform/CupsJobState.h"

#include <cups/ipp.h>

#include "printer/PrinterFaultLog.h"

namespace kw {

PrinterStatus statusOfJob(int jobState, const std::function<PrinterStatus()>& queueStatus) {
    switch (jobState) {
        case IPP_JSTATE_COMPLETED: return PrinterStatus{};
        case IPP_JSTATE_PENDING:
        case IPP_JSTATE_PROCESSING: return queueStatus();
        // A stopped job waits for someone to set it going, unseen, as a held
        // one does.
        case IPP_JSTATE_STOPPED: return notePrinterCause(timeoutStatus(), "the job is stopped");
        case IPP_JSTATE_HELD: return notePrinterCause(timeoutStatus(), "the job is held");
        case IPP_JSTATE_CANCELED: return notePrinterCause(timeoutStatus(), "the job was cancelled");
        case IPP_JSTATE_ABORTED: return notePrinterCause(timeoutStatus(), "the job was aborted");
        default: return notePrinterCause(timeoutStatus(), "the job is no longer known");
    }
}

}  // namespace kw
