// SPDX-License-Identifier: MIT
#pragma once
// What another process is doing right now, as /proc tells it: the tests
// wait for a state (stopped, waiting in a system call) instead of a time.
#include <sys/types.h>

#include <fstream>
#include <string>

namespace kw::test {

// The state letter of /proc/<pid>/stat: R running, S waiting, T stopped,
// '?' when the process is gone.
inline char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// Whether the process sleeps in the kernel function `where` (pipe_write,
// pipe_read), as /proc/<pid>/wchan tells it. A sleep alone is not enough
// where the program has threads: the main thread also sleeps while it waits
// for a worker. A kernel that hides the place gives "0": then any sleep.
inline bool sleepsIn(pid_t pid, const std::string& where) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
    std::string wchan;
    std::getline(in, wchan);
    if (!wchan.empty() && wchan != "0") return wchan.find(where) != std::string::npos;
    return processState(pid) == 'S';
}

}  // namespace kw::test
