// SPDX-License-Identifier: MIT
// Started without a terminal, the program says so in one line and exits 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>

// Spawns the built program with chosen descriptors as its standard streams and checks what it
// writes and how it ends. The test goes through three pairings of /dev/null, a pipe and a
// pseudo-terminal, none with a terminal on both sides. For each pairing runWith starts one
// process, drains its pipes through readAll and then reaps it.
extern char** environ;

namespace {

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    // Ends at end of file, which comes only when no process holds the write end any more. An
    // interrupted read is tried again with nothing appended.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with the given descriptors as standard input and output
// (-1: a pipe), collecting standard output and error.
Outcome runWith(int inputFd, int outputFd) {
    int outPipe[2];
    int errPipe[2];
    int inPipe[2] = {-1, -1};
    EXPECT_EQ(::pipe(outPipe), 0);
    EXPECT_EQ(::pipe(errPipe), 0);
    if (inputFd < 0) {
        EXPECT_EQ(::pipe(inPipe), 0);
        inputFd = inPipe[0];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
    // With a given outputFd nothing is connected to outPipe, so the collected standard output is
    // then empty.
    posix_spawn_file_actions_adddup2(&actions, outputFd < 0 ? outPipe[1] : outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    char binary[] = KW_BINARY;
    char* argv[] = {binary, nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, binary, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (inPipe[0] >= 0) ::close(inPipe[0]);
    Outcome outcome;
    outcome.out = readAll(outPipe[0]);
    outcome.err = readAll(errPipe[0]);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    // The write end is held until both outputs are read, so the program never meets end of file on
    // a piped input while it runs.
    if (inPipe[1] >= 0) ::close(inPipe[1]);
    int status = 0;
    // The raw wait status is kept; the caller takes it apart with WIFEXITED and WEXITSTATUS.
    if (::waitpid(pid, &status, 0) == pid) outcome.status = status;
    return outcome;
}

TEST(NoTerminal, OneLineOnStandardErrorAndExitStatusTwo) {
    // A terminal for the side that has one.
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const int devNull = ::open("/dev/null", O_RDWR);
    ASSERT_GE(devNull, 0);
    struct Case {
        const char* name;
        int input;   // -1: a pipe
        int output;  // -1: a pipe
    };
    const Case cases[] = {
        {"input from /dev/null, output to a pipe", devNull, -1},
        {"input from a pipe, output to a terminal", -1, slave},
        {"input from a terminal, output to a pipe", slave, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = runWith(c.input, c.output);
        ASSERT_TRUE(WIFEXITED(outcome.status));
        EXPECT_EQ(WEXITSTATUS(outcome.status), 2);
        EXPECT_EQ(outcome.out, "");
        ASSERT_FALSE(outcome.err.empty());
        // The first newline must be the last character: "abc\n" has size 4 and its newline at 3.
        // Text without a newline fails too, as find then gives npos.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;  // exactly one line
        EXPECT_NE(outcome.err.find("terminal"), std::string::npos) << outcome.err;
    }
    ::close(devNull);
    ::close(slave);
    ::close(master);
}

}  // namespace
