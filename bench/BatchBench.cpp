// Many cases in one run: 10,000 point cases from a CSV file to CSV rows, and
// 1,000,000 of them to show that the batch streams (the peak resident size
// stays where the small batch left it).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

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

}  // namespace
