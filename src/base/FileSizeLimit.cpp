// SPDX-License-Identifier: MIT
#include "base/FileSizeLimit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kw {

std::optional<std::uint64_t> roomUnderFileSizeLimit(int fd) {
    struct stat info {};
    rlimit limit{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const int flags = ::fcntl(fd, F_GETFL);
    // In append mode the kernel puts every write at the end of the file, whatever the current
    // offset, so the size is the starting point.
    const off_t at = flags >= 0 && (flags & O_APPEND) != 0 ? info.st_size : ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) return std::nullopt;
    const auto start = static_cast<std::uint64_t>(at);
    // The comparison keeps the unsigned subtraction from wrapping: limit 1000 and start 1200 give
    // 0, start 900 gives 100.
    return limit.rlim_cur > start ? limit.rlim_cur - start : 0;
}

bool writeWholeOrNothing(int fd, std::string_view text) {
    if (const auto room = roomUnderFileSizeLimit(fd); room && *room < text.size()) return false;
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        // Interrupted by a signal before any byte was taken, so the same text is tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // A write may take fewer bytes than asked: 60 of 100 leaves 40 for the next pass.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace kw
