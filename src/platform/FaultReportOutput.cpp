// SPDX-License-Identifier: MIT
#include "platform/FaultReportOutput.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/FileSizeLimit.h"
#include "printer/PrinterFaultReport.h"

namespace kw {

bool writeFaultReport() noexcept {
    const ReportText report = publishedFaultReport();
    if (report.size == 0) return true;
    const int savedErrno = errno;
    // Safe in a handler: the room under the limit comes from fstat, fcntl,
    // lseek and getrlimit (on Linux a bare system call that takes no lock),
    // the text was made before.
    const bool written = writeWholeOrNothing(STDERR_FILENO, std::string_view(report.data, report.size));
    errno = savedErrno;
    return written;
}

}  // namespace kw
