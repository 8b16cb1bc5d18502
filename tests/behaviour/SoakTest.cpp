// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "Headless.h"
#include "shell/Program.h"

namespace kw::test {
namespace {

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Keys that come in rounds: whenever the script runs dry, the next round is
// typed, and the test looks at the process between rounds.
class RoundKeys : public KeySource {
   public:
    explicit RoundKeys(std::function<void(int round, ScriptedKeys&)> nextRound)
        : nextRound_(std::move(nextRound)) {}
    Key readKey(Screen& screen) override {
        if (keys_.empty()) nextRound_(round_++, keys_);
        return keys_.readKey(screen);
    }

   private:
    std::function<void(int, ScriptedKeys&)> nextRound_;
    ScriptedKeys keys_;
    int round_ = 0;
};

// Five menu round trips: every mode with its kept values, a table with
// hardcopy, an error restart and a rejected option.
constexpr const char* round =
    "1\r\r\r\r\r\r"
    "2\r\r\r\r\r\r\rY\r\r"
    "3\r\r\r\r\r\r\rN\r\r"
    "1e39\r\r"
    "9\r";

TEST(Soak, TenThousandMenuRoundTripsKeepMemoryFlat) {
    constexpr int warmRounds = 100;
    constexpr int measuredRounds = 2000;
    Screen screen;
    MemoryPrinter printer;
    FixedClock clock{2026, 12, 22};
    long warm = 0;
    long after = 0;
    RoundKeys keys([&](int number, ScriptedKeys& script) {
        if (number == 0) {
            script.type(skipTitlePages);
            script.type("1\r.0006328\r100\r1000\r.5\r\r");
            script.type("2\r\r\r\r100\r110\r10\rN\r\r");
            script.type("3\r\r\r\r50\r60\r10\rN\r\r");
        } else if (number <= warmRounds + measuredRounds) {
            // The test printer's own record is dropped each round, so that
            // only the program could grow.
            if (number > 1) {
                EXPECT_GT(printer.bytes.size(), 0u);
            }
            printer.bytes.clear();
            printer.sends.clear();
            if (number == warmRounds + 1) warm = residentKilobytes();
            script.type(round);
        } else {
            after = residentKilobytes();
            script.type("4\r");
        }
    });
    EXPECT_EQ(runProgram(Devices{screen, keys, printer, clock}), 0);
    ASSERT_GT(warm, 0);
    std::printf("resident size %ld kB after the warm-up, %ld kB after %d more menu round trips\n", warm,
                after, 5 * measuredRounds);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine, so the resident size
    // says nothing there; its leak checker watches this build instead.
    (void)after;
#else
    EXPECT_LT(after - warm, 256) << "warm " << warm << " kB, after " << after << " kB";
#endif
    EXPECT_EQ(screen.trimmedRowText(23), "         Enter Number of Option you Require ? 4");
}

}  // namespace
}  // namespace kw::test
