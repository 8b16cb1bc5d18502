// SPDX-License-Identifier: MIT
#include "script/ScriptOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "base/FileSizeLimit.h"

namespace kw {

namespace {

constexpr std::size_t largeBlock = 1 << 16;

// A pipe takes a write of up to PIPE_BUF characters whole or not at all.
std::size_t blockSizeFor(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) return PIPE_BUF;
    return largeBlock;
}

}  // namespace

void ScriptOutput::writeRows(std::string_view text, std::span<const std::size_t> rowEnds) {
    std::size_t start = 0;
    for (const std::size_t end : rowEnds) {
        write(text.substr(start, end - start));
        start = end;
    }
}

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd), capacity_(blockSizeFor(fd)) {
    buffer_.reserve(capacity_);
    // A row that does not fit under the file-size limit is not begun.
    if (const auto room = roomUnderFileSizeLimit(fd)) {
        limited_ = true;
        room_ = *room;
    }
}

void DescriptorOutput::write(std::string_view text) {
    if (limited_ && text.size() > room_ - buffer_.size()) {
        flush();
        throw OutputFailed{EFBIG};
    }
    if (buffer_.size() + text.size() > capacity_) flush();
    if (text.size() >= capacity_) {
        buffer_.assign(text);
        flush();
        return;
    }
    buffer_.append(text);
}

void DescriptorOutput::writeRows(std::string_view text, std::span<const std::size_t> rowEnds) {
    // Into a pipe, rows go in blocks the pipe takes whole, and under a
    // file-size limit that the rows would pass, row by row to the last
    // that fits; elsewhere a large run of rows goes out as it is, without a
    // copy.
    const bool pastLimit = limited_ && text.size() > room_ - buffer_.size();
    if (capacity_ < largeBlock || text.size() < capacity_ || pastLimit) {
        ScriptOutput::writeRows(text, rowEnds);
        return;
    }
    flush();
    writeAll(text.data(), text.size());
}

void DescriptorOutput::flush() {
    try {
        writeAll(buffer_.data(), buffer_.size());
    } catch (...) {
        buffer_.clear();
        throw;
    }
    buffer_.clear();
}

void DescriptorOutput::writeAll(const char* data, std::size_t left) {
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            const int problem = errno;
            if (problem == EPIPE) throw OutputClosed{};
            throw OutputFailed{problem};
        }
        data += written;
        left -= static_cast<std::size_t>(written);
        if (limited_) room_ -= static_cast<std::uint64_t>(written);
    }
}

}  // namespace kw
