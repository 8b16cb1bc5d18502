// SPDX-License-Identifier: MIT
// A whole session without a terminal, for memory checkers: every mode, a
// hardcopy, paging, the zero guard, error restarts and the end. It checks no
// numbers (a memory checker may not compute them as the machine does); it
// exits 0 when the run ends through option 4.
#include <cstdio>

#include "Headless.h"
#include "shell/Program.h"

int main() {
    kw::Screen screen;
    kw::test::ScriptedKeys keys;
    kw::test::MemoryPrinter printer;
    kw::test::FixedClock clock{2026, 12, 22};
    keys.type(kw::test::skipTitlePages);
    keys.type("1\r.0006328\r100\r\r\r1000\r.5\r\r");    // single point with the zero guard
    keys.type("1\r\r0\r\r\r\r");                        // zero EFL: error screen
    keys.type("2\r\r100\r\r1\r25\r1\rN\r\r\r");         // distance table with a page break
    keys.type("3\r\r\r\r50\r100\r10\rY\r\r");           // EFL table with hardcopy
    keys.type("1e39\r\r7\r  2,3\r\r\r\r\r\r\r\r\r\r");  // overflow, rejection, option from a list
    keys.type("4\r");
    try {
        const int status = kw::runProgram(kw::Devices{screen, keys, printer, clock});
        std::printf("session ended with status %d, %zu bytes printed\n", status, printer.bytes.size());
        return status;
    } catch (const kw::test::ScriptEnd&) {
        std::fputs("the script ran out before the session ended; the screen shows:\n", stderr);
        for (int row = 1; row <= kw::Screen::rows; ++row)
            std::fprintf(stderr, "%02d|%s\n", row, screen.trimmedRowText(row).c_str());
        return 1;
    }
}
