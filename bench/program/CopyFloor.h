// SPDX-License-Identifier: MIT
// The floor a table is measured against: the time to copy the same bytes,
// `cat` of the program's own output file to a new file in the same folder.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace kw::bench {

// Seconds for `cat from > to`, `to` made new and removed after; negative
// when cat fails.
inline double catSeconds(const std::string& from, const std::string& to) {
    ::unlink(to.c_str());
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(127);
        ::execlp("cat", "cat", from.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::unlink(to.c_str());
    return WIFEXITED(raw) && WEXITSTATUS(raw) == 0 ? seconds : -1;
}

inline double middle(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace kw::bench
