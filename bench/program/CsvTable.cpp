// SPDX-License-Identifier: MIT
// What the subcommands cost a long table: distance-table of 10^7 rows into
// a file, the whole program, against the floor (cat of the program's own
// output to a new file in the same folder) and, for CSV, against a bare C
// loop that computes the same rows and prints them with %.9g and %.21Lg
// through a 64 KiB stdio buffer (bench/BareRows.c).
//
//   build/release/bench/kw_csv_table_bench [rows] [rounds] [csv|text] [threads] [program]
// threads sets KESTRELWAVE_THREADS for the program ("" leaves it unset: the
// default); program is another build to measure. Each round runs the
// program, then cat of its output, then the C loop, so that the three
// alternate on a busy machine; the medians of the rounds' ratios come last.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BareRows.h"
#include "program/CopyFloor.h"

namespace {

using Clock = std::chrono::steady_clock;

// The subcommand with its standard output on the file; seconds, or
// negative when it fails.
double runProgram(const std::string& program, int rows, const std::string& format, const std::string& threads,
                  const std::string& path) {
    const std::string to = std::to_string(rows);
    const char* argv[] = {program.c_str(), "distance-table",
                          "--format",      format.c_str(),
                          "--wavelength",  "0.0006328",
                          "--efl",         "100",
                          "--radius",      "0.5",
                          "--from",        "1",
                          "--to",          to.c_str(),
                          "--step",        "1",
                          nullptr};
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (threads.empty())
            unsetenv("KESTRELWAVE_THREADS");
        else
            setenv("KESTRELWAVE_THREADS", threads.c_str(), 1);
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
    const std::string format = argc > 3 ? argv[3] : "csv";
    const std::string threads = argc > 4 ? argv[4] : "";
    const std::string program = argc > 5 ? argv[5] : KW_BINARY;
    if (format != "csv" && format != "text") {
        std::fprintf(stderr, "the format is csv or text\n");
        return 2;
    }
    char folder[] = "/tmp/kestrelwave-table-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string own = std::string(folder) + "/program." + format;
    const std::string copy = std::string(folder) + "/copy." + format;
    const std::string bare = std::string(folder) + "/bare.csv";
    std::vector<double> copyRatios;
    std::vector<double> bareRatios;
    std::printf("rows %d, --format %s, KESTRELWAVE_THREADS %s, %s\n", rows, format.c_str(),
                threads.empty() ? "unset" : threads.c_str(), program.c_str());
    for (int round = 1; round <= rounds; ++round) {
        const double seconds = runProgram(program, rows, format, threads, own);
        const long long bytes = fileSize(own);
        const double floor = kw::bench::catSeconds(own, copy);
        unlink(own.c_str());
        double reference = 0;
        long long bareBytes = 0;
        if (format == "csv") {
            reference = bareCsvSeconds(rows, bare.c_str());
            bareBytes = fileSize(bare);
            unlink(bare.c_str());
        }
        if (seconds < 0 || floor < 0 || reference < 0) {
            std::fprintf(stderr, "round %d failed\n", round);
            rmdir(folder);
            return 1;
        }
        copyRatios.push_back(seconds / floor);
        std::printf("round %d: program %.3f s (%lld bytes), cat %.3f s, ratio %.2f", round, seconds, bytes,
                    floor, seconds / floor);
        if (format == "csv") {
            bareRatios.push_back(seconds / reference);
            std::printf("; bare C loop %.3f s (%lld bytes), ratio %.2f", reference, bareBytes,
                        seconds / reference);
        }
        std::printf("\n");
    }
    rmdir(folder);
    std::printf("median ratio of %d rounds      %.2f to cat", rounds, kw::bench::middle(copyRatios));
    if (format == "csv") std::printf(", %.2f to the bare C loop", kw::bench::middle(bareRatios));
    std::printf("\n");
    return 0;
}
