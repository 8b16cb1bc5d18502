// SPDX-License-Identifier: MIT
// A hardcopy gathered into a file is the same made on 1, 2 and 8 threads:
// the file's bytes, the screen, the error and the values the table leaves
// kept, for tables through the focal point, with a fault deep in the table
// and with one after its last row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Headless.h"
#include "ReadFile.h"
#include "base/OrderedBlocks.h"
#include "platform/PrinterPorts.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::string bytes;
    std::string screen;  // at the closing prompt or the error screen
    std::string kept;    // the single point's offer after the table
};

Outcome runHardcopy(const std::string& keys, unsigned threads) {
    const unsigned before = tableThreads();
    setTableThreads(threads);
    char folder[] = "/tmp/kestrelwave-threads-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const fs::path path = fs::path(folder) / "hardcopy";
    Outcome outcome;
    {
        auto port = makeDevicePort(path.string(), 2);
        HeadlessProgram program;
        program.printTo(*port);
        program.keys.type(skipTitlePages);
        program.keys.type(keys);
        EXPECT_FALSE(program.run());
        outcome.screen = program.snapshot();
        // Back to the menu, from the closing prompt or the error screen, and
        // into the single point, which offers the kept distance or EFL.
        const bool efl = keys[0] == '3';
        program.keys.typeLine("");
        program.keys.typeLine("1");
        program.keys.type(efl ? "\r" : "\r\r");
        EXPECT_FALSE(program.run());
        outcome.kept = program.row(efl ? 7 : 9);
    }
    outcome.bytes = readFile(path);
    fs::remove_all(folder);
    setTableThreads(before);
    return outcome;
}

TEST(GatheredRowThreads, SameHardcopyScreenAndKeptValuesOnOneTwoAndEightThreads) {
    struct Case {
        const char* name;
        std::string keys;
        const char* onScreen;  // so the case is what it says
    };
    const Case cases[] = {
        {"through the focal point", "2\r.0006328\r100\r.5\r-5000\r15000\r.5\ry\r",
         "Press <ENTER> to return to main menu"},
        {"a fault deep in the table", "2\r.0006328\r1e37\r1e15\r1e31\r3.4e38\r3e32\ry\r",
         "Error No. 6  has occurred at location 1000"},
        {"a fault after the last row", "3\r.0006328\r1e20\r.5\r3.39e38\r3.4028235e38\r2e31\ry\r",
         "Error No. 6  has occurred at location 1780"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome one = runHardcopy(c.keys, 1);
        EXPECT_NE(one.screen.find(c.onScreen), std::string::npos) << one.screen;
        EXPECT_GT(one.bytes.size(), 10u * 2048 * 79) << "rows of many blocks";
        for (const unsigned threads : {2u, 8u}) {
            const Outcome many = runHardcopy(c.keys, threads);
            EXPECT_EQ(many.bytes.size(), one.bytes.size()) << threads << " threads";
            EXPECT_TRUE(many.bytes == one.bytes) << threads << " threads: the hardcopy differs";
            EXPECT_EQ(many.screen, one.screen) << threads << " threads";
            EXPECT_EQ(many.kept, one.kept) << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace kw::test
