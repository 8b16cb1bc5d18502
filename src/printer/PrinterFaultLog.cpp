// SPDX-License-Identifier: MIT
#include "printer/PrinterFaultLog.h"

#include <utility>

#include "base/Failure.h"
#include "printer/PrinterFaultReport.h"

namespace kw {

namespace {

// The log is the program's, not a thread's: only the full-screen run
// prints, in the main thread. (The current step, by contrast, is each
// thread's own: base/Failure.h.)
std::string pendingCause;
std::vector<PrinterFault> faults;

bool isPrinterError(int errorNumber) {
    return errorNumber == error::printerTimeout || errorNumber == error::outOfPaper ||
           errorNumber == error::printerIoError;
}

}  // namespace

PrinterStatus notePrinterCause(PrinterStatus status, std::string cause) {
    if (!status.ok()) pendingCause = std::move(cause);
    return status;
}

void recordPrinterFault(int errorNumber, int location) {
    if (!isPrinterError(errorNumber)) return;
    faults.push_back({errorNumber, location, std::move(pendingCause)});
    pendingCause.clear();
    refreshFaultReport();
}

const std::vector<PrinterFault>& printerFaults() { return faults; }

}  // namespace kw
