// SPDX-License-Identifier: MIT
// The start as the terminal and the system see it: the first frame reaches
// the terminal in one write that enters the alternate screen once, and the
// start stays within a bound of system calls (counted with strace, in the
// optimised native build only).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessState.h"
#include "PtyHarness.h"

namespace {

using namespace kw::e2e;
namespace fs = std::filesystem;

const std::string enterAlternate = "\x1b[?1049h";
const std::string leaveAlternate = "\x1b[?1049l";

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// The write counters of /proc/<pid>/io: write calls made and bytes written,
// to any descriptor.
struct WriteCounters {
    long long calls = -1;
    long long bytes = -1;
};

std::optional<WriteCounters> writeCounters(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    WriteCounters counters;
    for (std::string name; in >> name;) {
        long long value = 0;
        in >> value;
        if (name == "syscw:") counters.calls = value;
        if (name == "wchar:") counters.bytes = value;
    }
    if (counters.calls < 0 || counters.bytes < 0) return std::nullopt;
    return counters;
}

// The sanitizers' run time makes small writes of its own (to a pipe, as it
// probes memory): there the counters count more than the program's.
#ifdef KW_SANITIZED_PROGRAM
constexpr bool countersAreTheProgramsOwn = false;
#else
constexpr bool countersAreTheProgramsOwn = true;
#endif

bool titlePageComplete(const PtyHarness& pty) {
    const CursorState cursor = pty.cursor();
    return pty.textAt(23, 20, 28) == "Press <ENTER> to continue ? " && cursor.visible && cursor.row == 23 &&
           cursor.column == 48;
}

TEST(FirstFrame, IsOneWriteThatEntersTheAlternateScreenOnce) {
    PtyHarness pty;
    pty.keepOutput();
    pty.start();
    ASSERT_TRUE(pty.waitUntil([&] { return titlePageComplete(pty); }, "the complete title page"));
    // Everything the program has written has arrived, and it waits for a key.
    std::optional<WriteCounters> counters;
    ASSERT_TRUE(pty.waitUntil(
        [&] {
            counters = writeCounters(pty.pid());
            if (!counters) return true;
            pty.pump(milliseconds(0));
            return kw::test::processState(pty.pid()) == 'S' &&
                   (!countersAreTheProgramsOwn ||
                    static_cast<std::size_t>(counters->bytes) == pty.bytesReceived());
        },
        "the program waiting with all it wrote received"));
    if (!counters) GTEST_SKIP() << "/proc/<pid>/io is not available: the writes cannot be counted";

    if (countersAreTheProgramsOwn) {
        EXPECT_EQ(counters->calls, 1) << pty.bytesReceived() << " bytes";
    }
    const std::string& bytes = pty.keptOutput();
    EXPECT_EQ(occurrences(bytes, enterAlternate), 1u);
    EXPECT_EQ(occurrences(bytes, leaveAlternate), 0u);
    EXPECT_TRUE(pty.onAlternateScreen());
    // The keypad's transmit mode came with the frame.
    EXPECT_EQ(pty.leftKeyBytes(), "\x1bOD");

    pty.sendSignal(SIGTERM);
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_TRUE(status.exited && status.code == 128 + SIGTERM);
    EXPECT_FALSE(pty.onAlternateScreen());
}

// The program's process under the shell that runs it as a job.
std::optional<pid_t> onlyChild(pid_t parent) {
    std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = 0;
    if (in >> child) return child;
    return std::nullopt;
}

TEST(FirstFrame, AfterAStopTheFrameComesBackInOneWriteWithTheKeypadTransmitting) {
    // Job control needs a shell: the program is a job of a small script that
    // tells when the job has stopped and brings it back on a line of input.
    PtyHarness pty;
    pty.start({}, {"/bin/bash", "-c", "set -m; \"$0\"; echo '[job stopped]'; read -r line; fg >/dev/null",
                   KW_BINARY});
    ASSERT_TRUE(pty.waitUntil([&] { return titlePageComplete(pty); }, "the complete title page"));
    const std::optional<pid_t> program = onlyChild(pty.pid());
    if (!program) GTEST_SKIP() << "/proc/<pid>/task/<pid>/children is not available";
    pty.type("\x1a");  // Ctrl-Z
    ASSERT_TRUE(pty.waitUntil(
        [&] {
            return !pty.onAlternateScreen() && pty.rowText(pty.cursor().row - 1).starts_with("[job stopped]");
        },
        "the shell's report of the stopped job"));
    ASSERT_EQ(kw::test::processState(*program), 'T');
    const std::optional<WriteCounters> before = writeCounters(*program);
    if (!before) GTEST_SKIP() << "/proc/<pid>/io is not available: the writes cannot be counted";

    pty.keepOutput();
    pty.pressEnter();  // the script resumes the job
    std::optional<WriteCounters> after;
    ASSERT_TRUE(pty.waitUntil(
        [&] {
            // The counters only once the whole frame is in and the program
            // waits for keys: read before, they could miss the frame's write.
            pty.pump(milliseconds(0));
            if (!titlePageComplete(pty) || kw::test::processState(*program) != 'S') return false;
            after = writeCounters(*program);
            return after.has_value();
        },
        "the title page back"));
    pty.pump(milliseconds(0));
    // What came: the terminal's echo of the Enter key, then the program's
    // bytes from their first escape on. Its other writes are the handlers'
    // one-byte wake-ups through the self-pipe.
    const std::string& bytes = pty.keptOutput();
    const std::size_t first = bytes.find('\x1b');
    ASSERT_NE(first, std::string::npos);
    const long long wakeUps = after->bytes - before->bytes - static_cast<long long>(bytes.size() - first);
    if (countersAreTheProgramsOwn) {
        EXPECT_GE(wakeUps, 1);
        EXPECT_EQ(after->calls - before->calls - wakeUps, 1) << "writes to the terminal";
    }
    EXPECT_EQ(occurrences(bytes, enterAlternate), 1u);
    EXPECT_EQ(occurrences(bytes, leaveAlternate), 0u);
    EXPECT_EQ(pty.leftKeyBytes(), "\x1bOD");
    pty.type("\x03");
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
}

#ifdef KW_STRACE
// One system call of a strace log: its name, and whether it succeeded.
struct Call {
    std::string name;
    std::string line;
    bool failed = false;
};

std::vector<Call> readTrace(const fs::path& path) {
    std::vector<Call> calls;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0) continue;
        const std::size_t open = line.find('(');
        if (open == std::string::npos) continue;
        Call call;
        call.name = line.substr(0, open);
        call.line = line;
        const std::size_t result = line.rfind(") = ");
        call.failed = result != std::string::npos && line.compare(result + 4, 2, "-1") == 0;
        calls.push_back(call);
    }
    return calls;
}

TEST(StartUpSystemCalls, StayWithinTheirBoundUpToTheFirstFrame) {
    char folderTemplate[] = "/tmp/kw-strace-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const fs::path folder = folderTemplate;
    struct Cleanup {
        fs::path path;
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{folder};
    const fs::path log = folder / "trace";

    PtyHarness pty;
    // With a log file and a command, strace keeps ending signals away from
    // itself: the interrupt key ends the program alone.
    pty.start({}, {KW_STRACE, "-o", log.string(), "-s", "4096", KW_BINARY});
    ASSERT_TRUE(pty.waitUntil([&] { return titlePageComplete(pty); }, "the complete title page"));
    pty.type("\x03");
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    const std::vector<Call> calls = readTrace(log);
    if (calls.empty()) GTEST_SKIP() << "strace could not trace here (no ptrace?)";

    std::size_t frame = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].name == "write" && calls[i].line.find("Kestrelwave Optics") != std::string::npos) {
            frame = i;
            break;
        }
    ASSERT_LT(frame, calls.size()) << "no write of the title page in the trace";

    std::map<std::string, int> byName;
    int modeChanges = 0;
    int descriptionReads = 0;
    int writesDone = 0;
    std::ostringstream shown;
    for (std::size_t i = 0; i <= frame; ++i) {
        const Call& call = calls[i];
        ++byName[call.name];
        if (call.name == "ioctl" && !call.failed && call.line.find("TCSETS") != std::string::npos)
            ++modeChanges;
        if (call.name == "openat" && !call.failed && call.line.find("terminfo/") != std::string::npos)
            ++descriptionReads;
        if (call.name == "write" && !call.failed) ++writesDone;
    }
    for (const auto& [name, count] : byName) shown << name << " " << count << "\n";
    const int total = static_cast<int>(frame + 1);
    std::printf("system calls up to the first frame: %d\n%s", total, shown.str().c_str());

    // The bounds: what a start needs, with room for a machine's other
    // terminfo folders and locale files (the build before this bound made
    // 282 calls, 115 of them rt_sigaction and 44 ioctl with 7 mode changes,
    // and read the description twice).
    EXPECT_LE(total, 240) << shown.str();
    EXPECT_LE(byName["rt_sigaction"], 64) << shown.str();
    EXPECT_LE(byName["ioctl"], 34) << shown.str();
    EXPECT_LE(modeChanges, 4) << shown.str();
    EXPECT_EQ(descriptionReads, 1) << shown.str();
    EXPECT_EQ(writesDone, 1) << shown.str();
}
#else
TEST(StartUpSystemCalls, StayWithinTheirBoundUpToTheFirstFrame) {
    GTEST_SKIP() << "counted in the optimised native build with strace installed only";
}
#endif

}  // namespace
