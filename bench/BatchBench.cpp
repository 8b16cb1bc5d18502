// SPDX-License-Identifier: MIT
// Many cases in one run: 10,000 point cases from a CSV file to CSV rows, and
// 1,000,000 of them to show that the batch streams (the peak resident size
// stays where the small batch left it); the same from a pipe that is never
// empty, where the filter's writing before a read that would wait must cost
// nothing; and a batch case against a table row.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "script/Subcommands.h"

namespace {

// Counts what a batch writes, keeping nothing.
class CountingOutput final : public kw::ScriptOutput {
   public:
    void write(std::string_view text) override { bytes_ += text.size(); }
    std::size_t bytes() const { return bytes_; }

   private:
    std::size_t bytes_ = 0;
};

// A file of `count` varied cases, one in 50 faulting (a zero EFL).
std::string caseFile(long count) {
    char name[] = "/tmp/kw-batch-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return "";
    std::FILE* file = ::fdopen(fd, "w");
    std::fputs("id,wavelength,efl,distance,radius\n", file);
    for (long i = 0; i < count; ++i)
        std::fprintf(file, "%ld,0.0006328,%d,%ld,0.%ld\n", i, i % 50 == 0 ? 0 : 100, 50 + i % 2000,
                     1 + i % 9);
    std::fclose(file);
    return name;
}

long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void batchPointCases(benchmark::State& state) {
    const std::string path = caseFile(state.range(0));
    const std::vector<std::string> arguments{"point", "--input", path, "--format", "csv"};
    std::size_t bytes = 0;
    for (auto _ : state) {
        CountingOutput out;
        const kw::ScriptOutcome outcome = kw::runSubcommand(arguments, out);
        if (outcome.status != 3) state.SkipWithError(outcome.errorLine.c_str());
        bytes = out.bytes();
    }
    ::unlink(path.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["output_bytes"] = static_cast<double>(bytes);
    state.counters["peak_rss_kB"] = static_cast<double>(peakKilobytes());
}
BENCHMARK(batchPointCases)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A batch from a pipe that a writer keeps full: every read is served at
// once, so the rows go out in whole blocks, not before each read.
void batchPointCasesFromAFullPipe(benchmark::State& state) {
    const std::string path = caseFile(state.range(0));
    for (auto _ : state) {
        int ends[2];
        if (::pipe(ends) != 0) state.SkipWithError("no pipe");
        const std::string command = "cat '" + path + "' >&" + std::to_string(ends[1]) + " &";
        std::FILE* devNull = std::fopen("/dev/null", "w");
        kw::DescriptorOutput out(::fileno(devNull));
        if (std::system(command.c_str()) != 0) state.SkipWithError("no writer");
        ::close(ends[1]);
        const std::vector<std::string> arguments{"point", "--input", "/dev/fd/" + std::to_string(ends[0]),
                                                 "--format", "csv"};
        const kw::ScriptOutcome outcome = kw::runSubcommand(arguments, out);
        if (outcome.status != 3) state.SkipWithError(outcome.errorLine.c_str());
        ::close(ends[0]);
        std::fclose(devNull);
    }
    ::unlink(path.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(batchPointCasesFromAFullPipe)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A batch case against a table row, both CSV, one thread, in alternating
// rounds of the same run: the time of a case (read, stored, computed,
// written) over the time of a row. Cases without faults, as a table's rows
// are; varied values, so that no text is the row before's.
void batchCaseAgainstTableRow(benchmark::State& state) {
    const long count = state.range(0);
    char name[] = "/tmp/kw-batch-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) state.SkipWithError("no case file");
    std::FILE* file = ::fdopen(fd, "w");
    std::fputs("id,wavelength,efl,distance,radius\n", file);
    for (long i = 0; i < count; ++i)
        std::fprintf(file, "%ld,0.000%ld,%ld,%ld,0.%ld\n", i, 6328 + i % 7, 100 + i % 13, 50 + i % 2000,
                     1 + i % 9);
    std::fclose(file);
    const std::vector<std::string> batch{"point", "--input", name, "--format", "csv"};
    const std::vector<std::string> table{"distance-table",
                                         "--wavelength",
                                         "0.0006328",
                                         "--efl",
                                         "100",
                                         "--radius",
                                         "0.5",
                                         "--from",
                                         "1",
                                         "--to",
                                         std::to_string(count),
                                         "--step",
                                         "1",
                                         "--format",
                                         "csv"};
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    double caseSeconds = 0, rowSeconds = 0;
    for (auto _ : state) {
        CountingOutput caseOut, rowOut;
        const auto start = Clock::now();
        const kw::ScriptOutcome cases = kw::runSubcommand(batch, caseOut);
        const auto between = Clock::now();
        const kw::ScriptOutcome rows = kw::runSubcommand(table, rowOut);
        const auto end = Clock::now();
        if (cases.status != 0 || rows.status != 0) state.SkipWithError("a run failed");
        const double c = std::chrono::duration<double>(between - start).count();
        const double r = std::chrono::duration<double>(end - between).count();
        caseSeconds += c;
        rowSeconds += r;
        ratios.push_back(c / r);
    }
    ::unlink(name);
    std::sort(ratios.begin(), ratios.end());
    const double rounds = static_cast<double>(state.iterations());
    state.counters["case_ns"] = caseSeconds / rounds / static_cast<double>(count) * 1e9;
    state.counters["row_ns"] = rowSeconds / rounds / static_cast<double>(count) * 1e9;
    state.counters["median_ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(batchCaseAgainstTableRow)->Arg(200000)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
