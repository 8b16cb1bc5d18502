// SPDX-License-Identifier: MIT
#pragma once
#include "console/Keys.h"
#include "printer/Printer.h"
#include "console/Screen.h"

namespace kw {

// What the program needs from the outside world; the same program logic runs
// headless in tests and in a real terminal.
struct Devices {
    Screen& screen;
    KeySource& keys;
    PrinterPort& printer;
    Clock& clock;
};

// Runs the whole program: start-up, title pages, the main menu loop, until
// option 4 ends the run. Returns the exit status (0). A failure while the
// error trap itself runs escapes as kw::Failure.
int runProgram(Devices devices);

}  // namespace kw
