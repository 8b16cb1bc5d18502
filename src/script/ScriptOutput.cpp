#include "script/ScriptOutput.h"

#include <unistd.h>

#include <cerrno>

namespace kw {

void DescriptorOutput::write(std::string_view text) {
    if (buffer_.size() + text.size() > capacity) flush();
    if (text.size() >= capacity) {
        buffer_.assign(text);
        flush();
        return;
    }
    buffer_.append(text);
}

void DescriptorOutput::flush() {
    const char* data = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            const int problem = errno;
            buffer_.clear();
            if (problem == EPIPE) throw OutputClosed{};
            throw OutputFailed{problem};
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    buffer_.clear();
}

}  // namespace kw
