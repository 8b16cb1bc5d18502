// SPDX-License-Identifier: MIT
// A batch as a filter between two processes: each row out before the batch
// waits for the next case, so a co-process that writes a case and reads its
// row is served, and a signal while the batch waits leaves every row made so
// far; input that arrives a byte at a time or never ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A safety net only: every wait below ends as soon as its state is there.
constexpr auto safetyNet = std::chrono::seconds(60);

// The program with its standard input and output on pipes that the test
// holds, standard error to a file.
class Filter {
   public:
    // `addressSpace`: a limit on the program's memory, 0 for none.
    explicit Filter(const std::vector<std::string>& arguments, rlim_t addressSpace = 0) {
        char name[] = "/tmp/kw-filter-e2e-XXXXXX";
        const int errFd = ::mkstemp(name);
        EXPECT_GE(errFd, 0);
        errPath_ = name;
        int in[2], out[2];
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        std::vector<std::string> argv{KW_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> pointers;
        for (std::string& a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only what is safe between fork and exec.
            if (addressSpace != 0) {
                const rlimit limit{addressSpace, addressSpace};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(errFd, STDERR_FILENO);
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
        EXPECT_GT(pid_, 0);
        ::close(errFd);
        ::close(out[1]);
        // The read end of the input stays open here too, to see how much of
        // the input the program has taken.
        inputReadEnd_ = in[0];
        in_ = in[1];
        out_ = out[0];
    }
    ~Filter() {
        closeInput();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (inputReadEnd_ >= 0) ::close(inputReadEnd_);
        fs::remove(errPath_);
    }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    void send(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t wrote = ::write(in_, text.data() + done, text.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            ASSERT_GT(wrote, 0) << std::strerror(errno);
            done += static_cast<std::size_t>(wrote);
        }
    }
    // Sends each byte once the program has taken the one before, so that
    // each of its reads gets one byte.
    void sendByteByByte(const std::string& text) {
        for (const char c : text) {
            send(std::string(1, c));
            ASSERT_TRUE(waitFor([&] { return unread() == 0; })) << "the program stopped reading";
        }
    }
    // Zeros until the program closes its input.
    void sendZerosUntilClosed() {
        ::close(inputReadEnd_);
        inputReadEnd_ = -1;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous {};
        ::sigaction(SIGPIPE, &ignore, &previous);
        const std::string zeros(1 << 16, '\0');
        while (::write(in_, zeros.data(), zeros.size()) > 0 || errno == EINTR) {
        }
        EXPECT_EQ(errno, EPIPE);
        ::sigaction(SIGPIPE, &previous, nullptr);
    }
    void closeInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    // Reads until the output is `expected`; false when it cannot become it.
    testing::AssertionResult readUntil(const std::string& expected) {
        const auto end = Clock::now() + safetyNet;
        while (output_.size() < expected.size() && expected.compare(0, output_.size(), output_) == 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0) break;
            pollfd ready{out_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            if (!readSome()) break;
        }
        if (output_ == expected) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the output is\n" << output_ << "\nnot\n" << expected;
    }
    // Everything up to the end of the output.
    const std::string& readToEnd() {
        while (readSome()) {
        }
        return output_;
    }
    // How the program ended: the exit status, or 128 + the signal.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string errors() const {
        std::ifstream in(errPath_);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The program sleeps in a read of its input, as the kernel tells where
    // it waits (a kernel that does not say: it sleeps at all).
    bool waitingInRead() const {
        std::ifstream wchanFile("/proc/" + std::to_string(pid_) + "/wchan");
        std::string wchan;
        std::getline(wchanFile, wchan);
        if (!wchan.empty() && wchan != "0") return wchan.find("pipe_read") != std::string::npos;
        std::ifstream statFile("/proc/" + std::to_string(pid_) + "/stat");
        std::string stat;
        std::getline(statFile, stat);
        const std::size_t after = stat.rfind(')');
        return after != std::string::npos && stat.compare(after, 4, ") S ") == 0;
    }
    pid_t pid() const { return pid_; }

    template <typename Condition>
    static bool waitFor(Condition condition) {
        const auto end = Clock::now() + safetyNet;
        while (!condition()) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

   private:
    int unread() const {
        int count = -1;
        ::ioctl(inputReadEnd_, FIONREAD, &count);
        return count;
    }
    bool readSome() {
        char block[4096];
        ssize_t got;
        while ((got = ::read(out_, block, sizeof block)) < 0 && errno == EINTR) {
        }
        if (got <= 0) return false;
        output_.append(block, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int inputReadEnd_ = -1;
    std::string errPath_;
    std::string output_;
};

// What the program writes for the whole input at once: the oracle of the
// rows that a filter gives piece by piece.
std::string wholeRun(const std::vector<std::string>& arguments, const std::string& input) {
    Filter filter(arguments);
    filter.send(input);
    filter.closeInput();
    std::string out = filter.readToEnd();
    filter.wait();
    return out;
}

const std::string pointHeader = "id,wavelength,efl,distance,radius\n";
const std::vector<std::string> pointCases{"a,0.0006328,100,1000,0.5\n", "b,0.0006328,0,1000,0.5\n",
                                          "c,0.0106,50,2000,5\n"};

// The output up to the end of case k (from 0): in CSV the line ends of the
// header and the rows; in text the part before the next case's heading.
std::string throughCase(const std::string& whole, std::size_t k, bool csv, std::size_t cases) {
    if (k + 1 == cases) return whole;
    if (!csv) return whole.substr(0, whole.find("\nid: " + std::string(1, static_cast<char>('a' + k + 1))));
    std::size_t end = 0;
    for (std::size_t line = 0; line < k + 2; ++line) end = whole.find('\n', end) + 1;
    return whole.substr(0, end);
}

TEST(Filter, ACoProcessGetsEachRowBeforeItSendsTheNextCase) {
    struct Run {
        const char* name;
        std::vector<std::string> arguments;
        std::string header;
        std::vector<std::string> cases;
        bool csv;
    };
    const std::string table = "id,wavelength,efl,radius,from,to,step\n";
    const Run runs[] = {
        {"point, CSV", {"point", "--input", "-", "--format", "csv"}, pointHeader, pointCases, true},
        {"point, text", {"point", "--input", "-"}, pointHeader, pointCases, false},
        {"tables, text",
         {"distance-table", "--input", "-"},
         table,
         {"a,0.0006328,100,0.5,100,200,25\n", "b,0.0006328,0,0.5,10,20,5\n", "c,0.0106,50,5,10,40,10\n"},
         false},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        std::string input = run.header;
        for (const std::string& c : run.cases) input += c;
        const std::string whole = wholeRun(run.arguments, input);
        ASSERT_FALSE(whole.empty());

        Filter filter(run.arguments);
        filter.send(run.header);
        for (std::size_t k = 0; k < run.cases.size(); ++k) {
            filter.send(run.cases[k]);
            // The last case's end is only known at the end of the input.
            if (k + 1 == run.cases.size()) filter.closeInput();
            ASSERT_TRUE(filter.readUntil(throughCase(whole, k, run.csv, run.cases.size()))) << "case " << k;
        }
        EXPECT_EQ(filter.readToEnd(), whole);
        EXPECT_EQ(filter.wait(), 3);  // case b faults
    }
}

// A signal while the batch waits for input ends it with every row so far
// written, as the shell's `kill` or a closed terminal sends it. SIGXFSZ too,
// once sent by another process: only the kernel's own is not fatal.
TEST(Filter, ASignalWhileWaitingForACaseKeepsEveryRow) {
    const std::vector<std::string> arguments{"point", "--input", "-", "--format", "csv"};
    std::string input = pointHeader;
    for (const std::string& c : pointCases) input += c;
    const std::string whole = wholeRun(arguments, input);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGXFSZ}) {
        SCOPED_TRACE(strsignal(signal));
        Filter filter(arguments);
        filter.send(pointHeader + pointCases[0] + pointCases[1]);
        const std::string twoRows = throughCase(whole, 1, true, pointCases.size());
        ASSERT_TRUE(filter.readUntil(twoRows));
        ASSERT_TRUE(Filter::waitFor([&] { return filter.waitingInRead(); }));
        ::kill(filter.pid(), signal);
        EXPECT_EQ(filter.readToEnd(), twoRows);
        EXPECT_EQ(filter.wait(), 128 + signal);
    }
}

// A byte order mark that arrives a byte at a time is still dropped.
TEST(Filter, AByteOrderMarkSplitAcrossReadsIsDropped) {
    const std::vector<std::string> arguments{"point", "--input", "-", "--format", "csv"};
    const std::string input = pointHeader + pointCases[0];
    const std::string whole = wholeRun(arguments, input);
    Filter filter(arguments);
    filter.sendByteByByte("\xef\xbb\xbf" + input);
    filter.closeInput();
    EXPECT_EQ(filter.readToEnd(), whole);
    EXPECT_EQ(filter.wait(), 0) << filter.errors();
    EXPECT_EQ(filter.errors(), "");
}

// An endless line (a device of zeros, or cases followed by one) is a
// malformed line after the rows before it, read in little memory: the
// program runs under a limit on its address space that a line kept whole
// would pass within a fraction of a second.
TEST(Filter, AnEndlessLineIsAMalformedLineInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit on it can hold";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit on it can hold";
#endif
#endif
#ifdef KW_UNDER_EMULATOR
    GTEST_SKIP() << "the emulator's own address space is what a limit would hold";
#endif
    constexpr rlim_t limit = rlim_t{64} << 20;
    {
        Filter filter({"point", "--input", "/dev/zero"}, limit);
        EXPECT_EQ(filter.readToEnd(), "");
        EXPECT_EQ(filter.wait(), 2);
        EXPECT_EQ(filter.errors(),
                  "kestrelwave point: line 1 of '/dev/zero': a line longer than 1 MiB (1048576 bytes); try "
                  "'kestrelwave point --help'\n");
    }
    const std::vector<std::string> arguments{"point", "--input", "-", "--format", "csv"};
    std::string input = pointHeader;
    for (const std::string& c : pointCases) input += c;
    const std::string whole = wholeRun(arguments, input);
    Filter filter(arguments, limit);
    filter.send(input);
    filter.sendZerosUntilClosed();
    EXPECT_EQ(filter.readToEnd(), whole);
    EXPECT_EQ(filter.wait(), 2);
    EXPECT_EQ(filter.errors(),
              "kestrelwave point: line 5 of standard input: a line longer than 1 MiB (1048576 bytes); try "
              "'kestrelwave point --help'\n");
}

}  // namespace
