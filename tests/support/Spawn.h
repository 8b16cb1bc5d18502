// SPDX-License-Identifier: MIT
#pragma once
// Starting a program without a terminal, for the tests of the built binary:
// standard input from /dev/null, standard output and error where the test
// wants them, and reading a pipe until it ends.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace kw::test {

// Starts argv[0] (a path) with argv; standard output to `out`, standard
// error to `err` (-1: this process's). The pid, or -1 when it cannot start.
inline pid_t spawnWith(std::vector<std::string> argv, int out, int err = -1) {
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, devNull, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(devNull);
    return pid;
}

// Reads until the writing end is closed, or until `limit` bytes have come.
inline std::string readAll(int fd, std::size_t limit = std::string::npos) {
    std::string text;
    char buffer[65536];
    while (text.size() < limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    return text;
}

}  // namespace kw::test
