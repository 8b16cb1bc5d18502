// SPDX-License-Identifier: MIT
// SIGXFSZ as the kernel sends it, at a write past the file-size limit, is
// not fatal: the write fails with EFBIG and the writer goes on to report it.
// Sent by another process, it still ends the process as that signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Signals.h"

namespace {

TEST(FileSizeSignal, TheKernelsIsAFailedWriteAndAnotherProcesssEndsTheRun) {
    char name[] = "/tmp/kw-file-size-signal-XXXXXX";
    const int file = ::mkstemp(name);
    ASSERT_GE(file, 0);
    ::unlink(name);
    int report[2], hold[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        kw::catchFileSizeSignal();
        const rlimit size{10, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &size);
        const char text[] = "0123456789abcdefghij";
        // The kernel takes what fits, then refuses the rest with its signal.
        const bool cut = ::write(file, text, 20) == 10;
        const bool refused = ::write(file, text, 10) < 0 && errno == EFBIG;
        const char result = cut && refused ? 'E' : 'X';
        if (::write(report[1], &result, 1) != 1) ::_exit(3);
        // Waits here for the signal that ends it.
        char never;
        while (::read(hold[0], &never, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(hold[0]);
    char result = 0;
    ASSERT_EQ(::read(report[0], &result, 1), 1);
    EXPECT_EQ(result, 'E');
    ::kill(child, SIGXFSZ);
    // Were the signal dropped, the child would read the end of its input
    // and exit 0 rather than wait forever.
    ::close(hold[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, SIGXFSZ);
    ::close(report[0]);
    ::close(file);
}

}  // namespace
