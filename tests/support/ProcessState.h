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

}  // namespace kw::test
