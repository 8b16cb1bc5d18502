// SPDX-License-Identifier: MIT
#pragma once
// The printer faults of a run as the lines standard error gets once the
// terminal is given back, made as each fault is recorded: a signal handler
// that ends the run can then write them as they stand, with nothing to
// format or allocate.
#include <cstddef>
#include <string>

#include "printer/PrinterFaultLog.h"

namespace kw {

// The destination as the lines name it ("queue 'x'", "'/dev/lp0'", "the
// default queue"); set once before the run.
void setReportedDestination(std::string shown);

// The line of one fault, newline included.
std::string printerFaultLine(const PrinterFault& fault, const std::string& destination);

// Makes the report of every fault recorded so far (printerFaults()) and
// hands it to publishedFaultReport; recordPrinterFault calls it.
void refreshFaultReport();

struct ReportText {
    const char* data = nullptr;
    std::size_t size = 0;
};
// The report as last made: async-signal-safe, for the handlers. Empty when
// the run has had no printer fault.
ReportText publishedFaultReport() noexcept;

}  // namespace kw
