// SPDX-License-Identifier: MIT
#pragma once
// A FIFO as a printer device for the tests: it takes what fits in its pipe
// and then makes the writer wait until the test reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace kw::test {

// Makes a FIFO at `path` and opens its reading end without blocking; with a
// pipe of `pipeSize` bytes (0: the system's size). The reading end, or -1.
inline int fifoWithReader(const std::filesystem::path& path, int pipeSize = 4096) {
    if (::mkfifo(path.c_str(), 0600) != 0) return -1;
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (reader < 0) return -1;
    if (pipeSize > 0 && ::fcntl(reader, F_SETPIPE_SZ, pipeSize) < 0) {
        ::close(reader);
        return -1;
    }
    return reader;
}

// Everything the FIFO holds now, read without waiting.
inline std::string drain(int fd) {
    std::string got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return got;
}

}  // namespace kw::test
