// SPDX-License-Identifier: MIT
// Output into a file under a file-size limit (`ulimit -f`): the subcommands
// write the whole rows that fit, then say why they stopped, exit 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Ended {
    int status;  // the exit status, or 128 + the signal
    std::string out;
    std::string err;
};

class FileSize : public ::testing::Test {
   protected:
    void SetUp() override {
        char name[] = "/tmp/kw-file-size-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The program with its output to a file, under `limit` bytes (0: none);
    // `input` to a file for its standard input.
    Ended run(const std::vector<std::string>& arguments, rlim_t limit, const std::string& input = "") {
        std::ofstream(dir_ / "in", std::ios::binary) << input;
        const int in = ::open((dir_ / "in").c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open((dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_TRUE(in >= 0 && out >= 0 && err >= 0);
        std::vector<std::string> argv{KW_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> pointers;
        for (std::string& a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only what is safe between fork and exec.
            if (limit != 0) {
                const rlimit size{limit, RLIM_INFINITY};
                ::setrlimit(RLIMIT_FSIZE, &size);
            }
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
        ::close(in);
        ::close(out);
        ::close(err);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(dir_ / "out"),
                readFile(dir_ / "err")};
    }

    fs::path dir_;
};

// The limits fall on a row's edge, inside a row, between a block's end and
// the next, and before the first row's end.
TEST_F(FileSize, TheOutputEndsAtTheLastWholeRowThatFits) {
    struct Output {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
    };
    std::string cases = "id,wavelength,efl,distance,radius\n";
    for (int i = 0; i < 3000; ++i)
        cases += std::to_string(i) + ",0.0006328,100," + std::to_string(50 + i) + ",0.5\n";
    const Output outputs[] = {
        {"a CSV table",
         {"distance-table", "--wavelength", "0.0006328", "--efl", "100", "--radius", "0.5", "--from", "1",
          "--to", "20000", "--step", "1", "--format", "csv"},
         ""},
        {"a text table",
         {"efl-table", "--wavelength", "0.0006328", "--distance", "1000", "--radius", "0.5", "--from", "1",
          "--to", "20000", "--step", "1"},
         ""},
        {"a batch", {"point", "--input", "-", "--format", "csv", "--crlf"}, cases},
    };
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.name);
        const Ended whole = run(output.arguments, 0, output.input);
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_GT(whole.out.size(), 200000u);
        for (const rlim_t limit : {rlim_t{1}, rlim_t{100}, rlim_t{4095}, rlim_t{4096}, rlim_t{65535},
                                   rlim_t{65536}, rlim_t{65537}, rlim_t{100000}, rlim_t{131072}}) {
            SCOPED_TRACE(limit);
            const Ended cut = run(output.arguments, limit, output.input);
            EXPECT_EQ(cut.status, 1);
            // The limit holds for standard error too: its line is whole or
            // not there.
            const std::string line = "kestrelwave: cannot write the results: File too large\n";
            EXPECT_EQ(cut.err, limit >= line.size() ? line : "");
            ASSERT_LE(cut.out.size(), limit);
            EXPECT_EQ(whole.out.compare(0, cut.out.size(), cut.out), 0);
            // Whole rows, and the next one would not have fit.
            EXPECT_TRUE(cut.out.empty() || cut.out.back() == '\n');
            const std::size_t nextEnd = whole.out.find('\n', cut.out.size());
            ASSERT_NE(nextEnd, std::string::npos);
            EXPECT_GT(nextEnd + 1, limit);
        }
        // A limit above the output changes nothing.
        const Ended roomy = run(output.arguments, whole.out.size(), output.input);
        EXPECT_EQ(roomy.status, 0);
        EXPECT_EQ(roomy.out, whole.out);
    }
}

}  // namespace
