// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <string>

#include "printer/Printer.h"

namespace kw {

// The spooler library is opened only when a hardcopy first goes to a
// spooler queue, so a run that never prints there loads none of it (nor
// the dozens of libraries it brings along). CupsLibrary.cpp defines the
// library's functions that the spooler port calls as stubs that forward to
// it, resolved once on first use.
inline constexpr const char* spoolerLibraryName = "libcups.so.2";

// Opens the spooler library and looks up every function once; later calls
// give the first answer. False when it cannot be loaded: every stub then
// answers as a spooler that cannot be reached.
bool spoolerLibraryLoaded();

// Why the library could not be loaded, as the printer fault's cause on
// standard error: "the spooler library libcups.so.2 is missing: ..." when
// it cannot be opened, "libcups.so.2 has no function X" when it opens
// without a function the stubs forward to; empty when it was never needed
// or loaded fine.
std::string spoolerLibraryProblem();

// What loading a library of that name would give, without touching the
// program's own copy: empty when it opens and has every function the
// stubs forward to, else the cause. A seam for the tests, which load
// libraries that are no spooler library.
std::string spoolerLibraryProblemFor(const char* fileName);

// The spooler port behind a check that the library loads before its first
// character: when it does not, the printer does not answer.
std::unique_ptr<PrinterPort> needingSpoolerLibrary(std::unique_ptr<PrinterPort> port);

}  // namespace kw
