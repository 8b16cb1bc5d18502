// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "printer/Printer.h"
#include "printer/PrinterSetting.h"

namespace kw {

// Where hardcopies go. Chosen once at start-up from the environment:
//   KESTRELWAVE_PRINTER          unset or empty: the print spooler's default
//                                destination; a value with a "/": a device or
//                                file, appended to; anything else: the named
//                                spooler queue
//   KESTRELWAVE_PRINTER_TIMEOUT  seconds the printer may take to accept more
//                                output before it counts as not answering
//                                (console/PrinterSetting.h)
// The value is only ever used as a name or a path: it never goes through a
// shell and never starts a command.

struct PrinterSettings {
    enum class Kind { spoolerDefault, spoolerQueue, device };
    Kind kind = Kind::spoolerDefault;
    std::string destination;  // queue name or path; empty for the default
    double timeoutSeconds = defaultPrinterTimeout;
};

// Both arguments may be null (unset). The time-out is read by the one rule
// of console/PrinterSetting.h; a value that rule refuses (the program
// refuses it at start) gives the default.
PrinterSettings printerSettingsFrom(const char* printer, const char* timeout);
PrinterSettings printerSettingsFromEnvironment();

// Ports open nothing until the first character is sent, so a run without a
// hardcopy never touches a printer.
std::unique_ptr<PrinterPort> openPrinter(const PrinterSettings& settings);
std::unique_ptr<PrinterPort> openConfiguredPrinter();

// A device or file, opened for appending; a missing file is created with
// mode 0644, but never under /dev. Out of space is out of paper; a device
// that takes nothing for timeoutSeconds has timed out, as has one that is
// not there (a missing name under /dev, no driver, a FIFO nobody reads);
// every other error is an I/O error. A row goes out in one system call.
std::unique_ptr<PrinterPort> makeDevicePort(std::string path, double timeoutSeconds);

// A CUPS queue (empty name: the default destination), one plain-text job per
// hardcopy, begun at its first character and finished by endJob(). While
// the job is sent, its state is asked every lookSeconds (by default half
// the time-out, at most a second; 0: before every send): a job that the
// spooler cancelled or no longer knows is a printer time-out at that send.
std::unique_ptr<PrinterPort> makeCupsPort(std::string queue, double timeoutSeconds, double lookSeconds = -1);

// Whether a printer-state-reasons value stands for the keyword: the keyword
// alone or with the "-error" or "-warning" severity; "-report" is only
// information.
bool stateReasonIs(const char* reason, std::string_view keyword);

// Whether a printer-state-reasons value means the printer is out of paper:
// media-empty or media-needed, with a severity that counts.
bool reasonIsOutOfPaper(const char* reason);

}  // namespace kw
