// What the subcommands cost a long table: distance-table --format csv of
// 10^7 rows into a file, the whole program, against a bare C loop that
// computes the same rows and prints them with %.9g and %.21Lg through a
// 64 KiB stdio buffer (bench/BareRows.c).
//
//   build/release/bench/kw_csv_table_bench [rows] [rounds]
// Each round runs the program, then the C loop, so that rounds alternate
// the two on a busy machine.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BareRows.h"

namespace {

using Clock = std::chrono::steady_clock;

// The subcommand with its standard output on the file; seconds, or
// negative when it fails.
double runProgram(int rows, const std::string& path) {
    const std::string to = std::to_string(rows);
    const char* argv[] = {KW_BINARY,      "distance-table",
                          "--format",     "csv",
                          "--wavelength", "0.0006328",
                          "--efl",        "100",
                          "--radius",     "0.5",
                          "--from",       "1",
                          "--to",         to.c_str(),
                          "--step",       "1",
                          nullptr};
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(127);
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(raw) && WEXITSTATUS(raw) == 0 ? seconds : -1;
}

long long fileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    char folder[] = "/tmp/kestrelwave-csv-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string own = std::string(folder) + "/program.csv";
    const std::string bare = std::string(folder) + "/bare.csv";
    std::vector<double> ratios;
    std::printf("rows                          %d\n", rows);
    for (int round = 1; round <= rounds; ++round) {
        const double program = runProgram(rows, own);
        const long long programBytes = fileSize(own);
        unlink(own.c_str());
        const double reference = bareCsvSeconds(rows, bare.c_str());
        const long long bareBytes = fileSize(bare);
        unlink(bare.c_str());
        if (program < 0 || reference < 0) {
            std::fprintf(stderr, "round %d failed\n", round);
            rmdir(folder);
            return 1;
        }
        std::printf("round %d: program %.3f s (%lld bytes), bare C loop %.3f s (%lld bytes), ratio %.2f\n",
                    round, program, programBytes, reference, bareBytes, program / reference);
        ratios.push_back(program / reference);
    }
    rmdir(folder);
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio                  %.2f\n", ratios[ratios.size() / 2]);
    return 0;
}
