// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

#include "printer/Printer.h"

namespace kw {

// Why the printer faults of a run happened, in words, for standard error
// once the terminal is given back: the error screen shows only the number.
// A port notes the cause where it finds the fault; the error trap pairs it
// with the fault's error and location.

struct PrinterFault {
    int errorNumber;
    int location;
    std::string cause;  // as the spooler or the system gave it; empty: none known
};

// Keeps `cause` for the fault that `status` is about to raise; gives back
// `status`, so that a port notes it where it returns the status.
PrinterStatus notePrinterCause(PrinterStatus status, std::string cause);

// A fault that reached the error trap: a printer error takes the cause noted
// for it; any other error is none of this log's business.
void recordPrinterFault(int errorNumber, int location);

// The printer faults of the run so far, in order.
const std::vector<PrinterFault>& printerFaults();

}  // namespace kw
