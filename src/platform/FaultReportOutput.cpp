#include "platform/FaultReportOutput.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "printer/PrinterFaultReport.h"

namespace kw {

namespace {

std::atomic<unsigned long long> fileSizeLimit{RLIM_INFINITY};

// Where a write of `size` bytes to a regular file would end, or nothing to
// check (not a regular file, or its position unknown).
bool endsPastLimit(int fd, std::size_t size) noexcept {
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return false;
    const unsigned long long limit = fileSizeLimit.load();
    if (limit == static_cast<unsigned long long>(RLIM_INFINITY)) return false;
    off_t at = file.st_size;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_APPEND) == 0) at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) return false;
    return static_cast<unsigned long long>(at) + size > limit;
}

}  // namespace

void noteFileSizeLimit() noexcept {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) fileSizeLimit.store(limit.rlim_cur);
}

bool writeFaultReport() noexcept {
    const ReportText report = publishedFaultReport();
    if (report.size == 0) return true;
    const int savedErrno = errno;
    bool written = false;
    if (!endsPastLimit(STDERR_FILENO, report.size)) {
        ssize_t count;
        while ((count = ::write(STDERR_FILENO, report.data, report.size)) < 0 && errno == EINTR) {
        }
        written = count == static_cast<ssize_t>(report.size);
    }
    errno = savedErrno;
    return written;
}

}  // namespace kw
