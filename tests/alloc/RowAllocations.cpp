// SPDX-License-Identifier: MIT
// Long tables allocate nothing per row: every allocation of the program is
// counted here (this executable replaces the global operator new), and a
// table twice as long must make no more of them. The same operator new
// refuses large blocks on demand, as a process near its memory limit would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "Headless.h"
#include "platform/PrinterPorts.h"
#include "script/Subcommands.h"

namespace {
std::atomic<long> allocationCount{0};
// Blocks of this size or more are refused.
std::atomic<std::size_t> refusedFrom{SIZE_MAX};

// Out of line, so that the compiler does not pair the malloc it would see
// here with the frees of the deletes below.
[[gnu::noinline]] void* allocate(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (size < refusedFrom.load(std::memory_order_relaxed))
        if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace kw::test {
namespace {

// Takes the output and keeps only its length.
class CountingOutput final : public ScriptOutput {
   public:
    void write(std::string_view text) override { characters += text.size(); }
    std::size_t characters = 0;
};

constexpr int shortTable = 2000;
constexpr int longTable = 2 * shortTable;

long allocationsOfTable(const char* format, int rows) {
    const std::vector<std::string> arguments = {"distance-table",
                                                "--format",
                                                format,
                                                "--wavelength",
                                                "0.0006328",
                                                "--efl",
                                                "100",
                                                "--radius",
                                                "0.5",
                                                "--from",
                                                "1",
                                                "--to",
                                                std::to_string(rows),
                                                "--step",
                                                "1"};
    CountingOutput out;
    const long before = allocationCount.load();
    const ScriptOutcome outcome = runSubcommand(arguments, out);
    const long made = allocationCount.load() - before;
    EXPECT_EQ(outcome.status, 0) << outcome.errorLine;
    EXPECT_GT(out.characters, static_cast<std::size_t>(rows) * 40);
    return made;
}

// The extra allocations of the long table over the short one, per row.
double perRow(long shortCount, long longCount) {
    return static_cast<double>(longCount - shortCount) / (longTable - shortTable);
}

TEST(RowAllocations, TextRowsOfASubcommandAllocateNothing) {
    const long shortCount = allocationsOfTable("text", shortTable);
    const long longCount = allocationsOfTable("text", longTable);
    EXPECT_EQ(longCount, shortCount) << perRow(shortCount, longCount) << " per row";
}

TEST(RowAllocations, CsvRowsOfASubcommandAllocateNothing) {
    // The row, exact texts included, is made in one kept buffer.
    const long shortCount = allocationsOfTable("csv", shortTable);
    const long longCount = allocationsOfTable("csv", longTable);
    EXPECT_EQ(longCount, shortCount) << perRow(shortCount, longCount) << " per row";
}

// The screens' table with its hardcopy gathered into a file.
long allocationsOfHardcopy(int rows) {
    char folder[] = "/tmp/kestrelwave-allocations-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/hardcopy";
    long made = 0;
    {
        auto port = makeDevicePort(path, 2);
        HeadlessProgram program;
        program.printTo(*port);
        program.keys.type(skipTitlePages);
        program.keys.type("2\r.0006328\r100\r.5\r1\r" + std::to_string(rows) + "\r1\ry\r");
        const long before = allocationCount.load();
        EXPECT_FALSE(program.run());
        made = allocationCount.load() - before;
        EXPECT_EQ(program.row(23), "                   Press <ENTER> to return to main menu ?");
    }
    std::remove(path.c_str());
    rmdir(folder);
    return made;
}

TEST(RowAllocations, HardcopyRowsGatheredIntoAFileAllocateNothing) {
    const long shortCount = allocationsOfHardcopy(shortTable);
    const long longCount = allocationsOfHardcopy(longTable);
    EXPECT_EQ(longCount, shortCount) << perRow(shortCount, longCount) << " per row";
}

// A batch reads its cases into kept fields and assembles each row in a kept
// buffer: twice the cases, faults among them, make no more allocations.
long allocationsOfBatch(const char* subcommand, const std::string& header, const std::string& line,
                        int cases) {
    char folder[] = "/tmp/kestrelwave-allocations-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/cases.csv";
    {
        std::ofstream file(path, std::ios::binary);
        file << header;
        for (int i = 0; i < cases; ++i) file << "case " << i % 997 << line;
    }
    CountingOutput out;
    const long before = allocationCount.load();
    const ScriptOutcome outcome = runSubcommand({subcommand, "--input", path, "--format", "csv"}, out);
    const long made = allocationCount.load() - before;
    EXPECT_EQ(outcome.status, 3) << outcome.errorLine;
    std::filesystem::remove_all(folder);
    return made;
}

TEST(RowAllocations, BatchCasesAllocateNothing) {
    const struct {
        const char* subcommand;
        std::string header;
        std::string line;
    } batches[] = {
        {"point", "id,wavelength,efl,distance,radius\n", ",0.0006328,100,1000,0.5\nf,0.0006328,0,1000,0.5\n"},
        {"distance-table", "id,wavelength,efl,radius,from,to,step\n",
         ",0.0006328,100,0.5,100,200,25\nf,0.0006328,0,0.5,10,20,5\n"},
    };
    for (const auto& batch : batches) {
        SCOPED_TRACE(batch.subcommand);
        const long shortCount = allocationsOfBatch(batch.subcommand, batch.header, batch.line, shortTable);
        const long longCount = allocationsOfBatch(batch.subcommand, batch.header, batch.line, longTable);
        // The path's text and the first cases' fields are the same either way.
        EXPECT_EQ(longCount, shortCount) << perRow(shortCount, longCount) << " per case";
    }
}

// An allocation that fails in the middle of a batch ends it with a message
// and exit status 1, every row made before it written out of the buffer.
TEST(FailedAllocation, EndsABatchWithItsRowsWritten) {
    char folder[] = "/tmp/kestrelwave-allocations-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string cases = std::string(folder) + "/cases.csv";
    const std::string good = "a,0.0006328,100,1000,0.5\n";
    {
        std::ofstream file(cases, std::ios::binary);
        // The long field needs a block that is refused.
        file << "id,wavelength,efl,distance,radius\n"
             << good << good << good << std::string(300000, 'x') << ",0.0006328,100,1000,0.5\n"
             << good;
        ASSERT_TRUE(file.good());
    }
    const std::vector<std::string> arguments{"point", "--input", cases, "--format", "csv"};
    const auto runInto = [&](const std::string& path, std::size_t refused) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        ScriptOutcome outcome;
        {
            DescriptorOutput out(fd);
            refusedFrom = refused;
            outcome = runSubcommand(arguments, out);
            refusedFrom = SIZE_MAX;
        }
        ::close(fd);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return std::make_pair(outcome, text.str());
    };
    const auto [wholeOutcome, whole] = runInto(std::string(folder) + "/whole", SIZE_MAX);
    const auto [cutOutcome, cut] = runInto(std::string(folder) + "/cut", 100000);
    EXPECT_EQ(wholeOutcome.status, 0) << wholeOutcome.errorLine;
    EXPECT_EQ(cutOutcome.status, 1);
    EXPECT_EQ(cutOutcome.errorLine, "kestrelwave: out of memory");
    // The header and the three rows before the long line.
    std::size_t end = 0;
    for (int line = 0; line < 4; ++line) end = whole.find('\n', end) + 1;
    EXPECT_EQ(cut, whole.substr(0, end));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kw::test
