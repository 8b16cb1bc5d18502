// SPDX-License-Identifier: MIT
// Tables made on 1, 2 and 8 threads are the same, byte for byte: the rows,
// the fault after them and its row's values, the rows at the 999999 limit,
// batches of tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ScriptRun.h"
#include "base/OrderedBlocks.h"

namespace kw::test {
namespace {

// The thread count of the run, set back whatever the test's end.
class ThreadCount {
   public:
    explicit ThreadCount(unsigned count) : before_(tableThreads()) { setTableThreads(count); }
    ~ThreadCount() { setTableThreads(before_); }

   private:
    unsigned before_;
};

// A batch file that is removed however the test ends.
class CasesFile {
   public:
    explicit CasesFile(const std::string& text) {
        char name[] = "/tmp/kestrelwave-threads-XXXXXX";
        const int fd = ::mkstemp(name);
        EXPECT_NE(fd, -1);
        path_ = name;
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }
    ~CasesFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

   private:
    std::string path_;
};

struct TableCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* mustHold;  // a text the output must hold, so the case is what it says
};

std::vector<std::string> distanceTable(const char* efl, const char* radius, const char* from, const char* to,
                                       const char* step, const char* format) {
    return {"distance-table",
            "--wavelength",
            "0.0006328",
            "--efl",
            efl,
            "--radius",
            radius,
            "--from",
            from,
            "--to",
            to,
            "--step",
            step,
            "--format",
            format};
}

TEST(TableThreads, SameOutputOnOneTwoAndEightThreads) {
    const CasesFile batch(
        "id,wavelength,efl,radius,from,to,step\n"
        "deep fault,0.0006328,1e37,1e15,1e31,3.4e38,3e32\n"
        "long,0.0006328,100,0.5,-20000,20000,1\n"
        "sweep overflow,0.0006328,100,0.5,3.3e38,3.4e38,1e36\n"
        "short,0.0006328,100,0.5,1,3,1\n");
    const TableCase cases[] = {
        // Ten blocks and more, the focal point and its 999999 among them.
        {"csv through the focal point", distanceTable("100", "0.5", "-10000", "30000", "0.5", "csv"), 0,
         "0.0006328,100,100,0.5,100,999999,-999899,0,"},
        {"text through the focal point", distanceTable("100", "0.5", "-10000", "30000", "0.5", "text"), 0,
         "\n   100.000      100.0000    999999.0000  -999899.0000"},
        // Every row at the limit, then an overflow in the row's
        // computation at row 32,389: in the middle of a block.
        {"csv with a fault deep in the table", distanceTable("1e37", "1e15", "1e31", "3.4e38", "3e32", "csv"),
         3, ",-999999,-999999,0,"},
        {"text with a fault deep in the table",
         distanceTable("1e37", "1e15", "1e31", "3.4e38", "3e32", "text"), 3, "-999999.0000"},
        // The step itself overflows after the last row, the largest single.
        {"csv whose next value overflows",
         {"efl-table", "--wavelength", "0.0006328", "--distance", "1e20", "--radius", "0.5", "--from",
          "3.39e38", "--to", "3.4028235e38", "--step", "2e31", "--format", "csv"},
         3,
         "0.0006328,3.4028235e+38,1e+20,0.5,-999999,-999999,0,"},
        {"efl table",
         {"efl-table", "--wavelength", "0.0006328", "--distance", "1000", "--radius", "0.5", "--from",
          "-5000", "--to", "5000", "--step", "0.25", "--format", "csv"},
         0,
         "0.0006328,1e-06,1000,0.5,"},
        {"csv batch",
         {"distance-table", "--input", batch.path(), "--format", "csv"},
         3,
         "deep fault,0.0006328,1e+37,9.714687e+36,1e+15,,,,,,1,,,,,,6,1000,overflow"},
        {"text batch",
         {"distance-table", "--input", batch.path(), "--format", "text"},
         3,
         "error 6 at location 1000 (overflow)"},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRun one{};
        {
            const ThreadCount threads(1);
            one = runScript(c.arguments);
        }
        EXPECT_EQ(one.status, c.status) << one.errorLine;
        EXPECT_NE(one.out.find(c.mustHold), std::string::npos);
        EXPECT_GT(one.out.size(), 100000u);
        for (const unsigned count : {2u, 8u}) {
            const ThreadCount threads(count);
            const ScriptRun many = runScript(c.arguments);
            EXPECT_EQ(many.status, one.status) << count << " threads";
            EXPECT_EQ(many.errorLine, one.errorLine) << count << " threads";
            EXPECT_EQ(many.out.size(), one.out.size()) << count << " threads";
            EXPECT_TRUE(many.out == one.out) << count << " threads: the output differs";
        }
    }
}

TEST(TableThreads, SettingReadsAWholeCountOrTheDefault) {
    struct Setting {
        const char* value;
        std::optional<unsigned> count;
    };
    const Setting settings[] = {
        {nullptr, 6u}, {"", 6u},    {"1", 1u},   {"8", 8u},           {"256", 256u},      {"0", {}},
        {"257", {}},   {"-1", {}},  {"+2", {}},  {" 2", {}},          {"2 ", {}},         {"2.0", {}},
        {"0x10", {}},  {"abc", {}}, {"1e1", {}}, {"99999999999", {}}, {"4294967297", {}},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.value ? s.value : "unset");
        EXPECT_EQ(tableThreadsFrom(s.value, 6), s.count);
    }
}

}  // namespace
}  // namespace kw::test
