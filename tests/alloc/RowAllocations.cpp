// Long tables allocate nothing per row: every allocation of the program is
// counted here (this executable replaces the global operator new), and a
// table twice as long must make no more of them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "Headless.h"
#include "platform/PrinterPorts.h"
#include "script/Subcommands.h"

namespace {
std::atomic<long> allocationCount{0};
}  // namespace

void* operator new(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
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

}  // namespace
}  // namespace kw::test
