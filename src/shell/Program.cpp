// SPDX-License-Identifier: MIT
#include "shell/Program.h"

#include "shell/ErrorTrap.h"
#include "shell/Locations.h"
#include "shell/Menu.h"
#include "shell/TitlePages.h"

namespace kw {

using shellSteps::step;

namespace {

void startUp(Session& session) {
    step<10>();
    session.pi = programPi;
    session.answerSet = "NnYy";
    step<12>();
    session.screen.keyLabelsOff();
    session.screen.setColours(15, 1);
}

}  // namespace

int runProgram(Devices devices) {
    Session session(devices.screen, devices.keys, devices.printer, devices.clock);
    startUp(session);
    step<20>();
    // From here on every failure unwinds to the error trap, which restarts
    // at the main menu. A failure inside the trap itself escapes.
    step<30>();
    try {
        showTitlePages(session);
    } catch (const Failure& failure) {
        errorTrap(session, failure);
    }
    for (;;) {
        try {
            if (showMainMenu(session) == MenuOutcome::endRun) return 0;
        } catch (const Failure& failure) {
            errorTrap(session, failure);
        }
    }
}

}  // namespace kw
