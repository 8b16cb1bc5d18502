// SPDX-License-Identifier: MIT
#pragma once
#include <functional>

#include "printer/Printer.h"

namespace kw {

// What a hardcopy's job at the spooler comes to once the whole document is
// there, by the job's state (the IPP job-state value; anything else, 0
// included, is a job the spooler no longer knows). A job still to print,
// pending or processing, prints unless its queue has stopped, which
// queueStatus tells; it is asked only then. Every other state but completed
// is a printer that does not answer, with the cause noted.
PrinterStatus statusOfJob(int jobState, const std::function<PrinterStatus()>& queueStatus);

}  // namespace kw
