// SPDX-License-Identifier: MIT
#include "shell/Menu.h"

#include <cmath>

#include "numbers/NumberParse.h"
#include "modes/SinglePoint.h"
#include "modes/Sweep.h"
#include "shell/Locations.h"

namespace kw {

using shellSteps::step;

namespace {

void writeAt(Screen& screen, int row, int column, const char* text) {
    screen.locate(row, column);
    screen.printText(text);
    screen.newLine();
}

void showMenuScreen(Screen& screen) {
    step<100>();
    screen.clearScreen();
    writeAt(screen, 3, 30, "Kestrelwave Optics");
    step<110>();
    writeAt(screen, 10, 20, "1 . . . Calculate Single Point");
    step<120>();
    writeAt(screen, 12, 20, "2 . . . Tabulate for range of Distances");
    step<130>();
    writeAt(screen, 14, 20, "3 . . . Tabulate for range of EFL's");
    step<170>();
    writeAt(screen, 16, 20, "4 . . . End Program");
}

// Asks until the reply is a number from 1 to 4.
float readOption(Session& session) {
    Screen& screen = session.screen;
    for (;;) {
        step<180>();
        screen.locate(23, 10);
        session.replyText = session.reader.promptedInput("Enter Number of Option you Require ");
        step<185>();
        session.optionValue = parseSingle(session.replyText);
        // The range is tested before rounding, so 0.6 or 4.2 is asked again although it would
        // round to a valid option, while 2.5 is accepted.
        if (session.optionValue >= 1 && session.optionValue <= 4) return session.optionValue;
        // Blanks the prompt and the rejected reply; the next prompt starts on the same row, and
        // the old reply would otherwise still stand behind it.
        screen.locate(23, 1);
        screen.printText(blanks(78));
        screen.newLine();
    }
}

}  // namespace

// A Failure thrown in a mode is not caught here; it passes to runProgram, which shows the error
// screen and then calls this again.
MenuOutcome showMainMenu(Session& session) {
    showMenuScreen(session.screen);
    const float option = readOption(session);
    step<195>();
    // Halfway values go to the even neighbour (the default rounding mode).
    switch (std::lrint(option)) {
        case 1: runSinglePoint(session); break;
        case 2: runDistanceSweep(session); break;
        case 3: runEflSweep(session); break;
        // After the check in readOption only 4 can arrive here. A reply of 3.5 also rounds to 4
        // and ends the run.
        default: step<999>(); return MenuOutcome::endRun;
    }
    return MenuOutcome::continueRunning;
}

}  // namespace kw
