// SPDX-License-Identifier: MIT
// How fast the program starts, against the lightest terminal tools: the
// title page drawn in a real 80x25 pseudo-terminal against less showing a
// short file, --version against nano --version, and the peak memory and the
// shared libraries mapped while the title page is up.
//
//   build/release/bench/kw_start_up_bench [rounds] [program]
// (the program defaults to the one built with the benchmark). Each round runs the program, then its anchor,
// so that rounds alternate the two on a busy machine; the medians are printed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "PtyHarness.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace kw::e2e;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct PageResult {
    double ms = -1;
    long peakKiB = -1;
    std::size_t libraries = 0;
};

// VmHWM and the shared objects mapped, read while the process waits at its page.
void readProcess(pid_t pid, PageResult& result) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) result.peakKiB = std::atol(line.c_str() + 6);
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> objects;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            objects.insert(line.substr(slash));
    }
    result.libraries = objects.size();
}

// From the start of the command until the text stands at row, column.
PageResult timePage(const std::vector<std::string>& command, int row, int column, const std::string& text) {
    PageResult result;
    PtyHarness pty;
    const auto start = Clock::now();
    pty.start({}, command);
    if (!pty.waitForText(row, column, text, std::chrono::milliseconds(60000))) return result;
    result.ms = milliseconds(Clock::now() - start);
    readProcess(pty.pid(), result);
    pty.sendSignal(SIGTERM);
    ExitStatus status;
    (void)pty.waitForExit(status);
    return result;
}

// From fork to the end of the child, its output read from a pipe.
double timeCommand(const std::vector<std::string>& command) {
    int out[2];
    if (pipe(out) != 0) return -1;
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    char buffer[4096];
    while (read(out[0], buffer, sizeof buffer) > 0) {
    }
    close(out[0]);
    int raw = 0;
    waitpid(pid, &raw, 0);
    const double ms = milliseconds(Clock::now() - start);
    return WIFEXITED(raw) && WEXITSTATUS(raw) == 0 ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string binary = argc > 2 ? argv[2] : KW_BINARY;
    char folder[] = "/tmp/kestrelwave-start-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string shortFile = std::string(folder) + "/short.txt";
    std::ofstream(shortFile) << "Gaussian beam waist behind a thin lens\nsecond line\n";

    std::vector<double> program, less, version, nano, peak, libraries, pageRatio, versionRatio;
    for (int round = 1; round <= rounds; ++round) {
        const PageResult own = timePage({binary}, 23, 20, "Press <ENTER> to continue ? ");
        const PageResult other = timePage({"/usr/bin/less", shortFile}, 1, 1, "Gaussian beam waist");
        const double ownVersion = timeCommand({binary, "--version"});
        const double nanoVersion = timeCommand({"/usr/bin/nano", "--version"});
        if (own.ms < 0 || other.ms < 0 || ownVersion < 0 || nanoVersion < 0) {
            std::fprintf(stderr, "round %d failed (is less and nano installed?)\n", round);
            return 1;
        }
        program.push_back(own.ms);
        less.push_back(other.ms);
        version.push_back(ownVersion);
        nano.push_back(nanoVersion);
        // Each round's own ratio too: the two runs of a round see the same
        // machine, so their median drifts less with the load than the ratio
        // of the medians.
        pageRatio.push_back(own.ms / other.ms);
        versionRatio.push_back(ownVersion / nanoVersion);
        peak.push_back(static_cast<double>(own.peakKiB));
        libraries.push_back(static_cast<double>(own.libraries));
    }
    unlink(shortFile.c_str());
    rmdir(folder);
    const double p = median(program), l = median(less), v = median(version), n = median(nano);
    std::printf("rounds                          %d\n", rounds);
    std::printf(
        "title page in a pty             %.2f ms, less on a short file %.2f ms, ratio %.2f (per round "
        "%.2f)\n",
        p, l, p / l, median(pageRatio));
    std::printf(
        "--version                       %.2f ms, nano --version %.2f ms, ratio %.2f (per round %.2f)\n", v,
        n, v / n, median(versionRatio));
    std::printf("peak memory at the title page   %.2f MiB (VmHWM)\n", median(peak) / 1024.0);
    std::printf("shared objects mapped there     %.0f\n", median(libraries));
    return 0;
}
