// SPDX-License-Identifier: MIT
#pragma once
// The printer fault report on standard error as the run ends: from the main
// flow and from the handlers of signals that end the run there (a crash, a
// hard limit, the ending deadline), each time in one write of the lines
// made beforehand (printer/PrinterFaultReport.h), and never cut short by a
// file-size limit: where the lines would not fit under it they are not
// written at all (base/FileSizeLimit.h).
namespace kw {

// Writes the report, if there is one, in one write(2): async-signal-safe.
// False when there was one and it could not be written whole.
bool writeFaultReport() noexcept;

}  // namespace kw
