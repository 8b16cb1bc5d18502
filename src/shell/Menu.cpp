/*
 * Draws the main menu, reads an option and runs the chosen mode, then tells the caller whether to
 * go on. Reply and option value are kept in the session. A failure in a mode is not caught here:
 * it passes through to the program loop, which calls the error trap and shows the menu again.
 */
#include "shell/Menu.h"

#include <cmath>

#include "console/NumberParse.h"
#include "console/PrinterFaultLog.h"
#include "modes/SinglePoint.h"
#include "modes/Sweep.h"
#include "shell/Locations.h"

namespace kw {

namespace {

// The closing line end leaves the cursor on another row, so callers position each text anew.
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
        // Fractions within the range pass too, while a NaN fails both comparisons and is asked for
        // again.
        if (session.optionValue >= 1 && session.optionValue <= 4) return session.optionValue;
        screen.locate(23, 1);
        // Wipes the old prompt and reply, which start at column 10, before the question is put
        // again.
        screen.printText(blanks(78));
        screen.newLine();
    }
}

} // namespace

MenuOutcome showMainMenu(Session& session) {
    showMenuScreen(session.screen);
    const float option = readOption(session);
    step<195>();
    // Halfway values go to the even neighbour (the default rounding mode).
    switch (std::lrint(option)) {
        // After rounding, 1.5 and 2.5 both select option 2, and 3.5 ends the run.
        case 1:
            runSinglePoint(session);
            break;
        case 2:
            runDistanceSweep(session);
            break;
        case 3:
            runEflSweep(session);
            break;
        // Only 4 arrives here, as readOption lets nothing outside 1 to 4 through.
        default:
            step<999>();
            return MenuOutcome::endRun;
    }
    return MenuOutcome::continueRunning;
}

void errorTrap(Session& session, const Failure& failure) {
    // An interrupted hardcopy is neither finished nor withdrawn: what was
    // sent stays printed, and nothing more is sent.
    session.printer.endJob();
    recordPrinterFault(failure.errorNumber(), failure.location());
    Screen& screen = session.screen;
    step<3000>();
    screen.clearScreen();
    screen.locate(10, 15);
    screen.printText("Error No.");
    screen.printNumber(failure.errorNumber(), 7);
    screen.printText(" has occurred at location");
    screen.printNumber(failure.location(), 16);
    screen.newLine();
    step<3005>();
    if (failure.errorNumber() == error::divisionByZero) writeAt(screen, 12, 20, "Did you leave required data?");
    step<3010>();
    screen.locate(20, 10);
    session.replyText = session.reader.promptedInput("Press <ENTER> to start over");
    step<3020>();
}

} // namespace kw
