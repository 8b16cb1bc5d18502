// SPDX-License-Identifier: MIT
#include "shell/ErrorTrap.h"

#include "printer/PrinterFaultLog.h"
#include "shell/Locations.h"

namespace kw {

using shellSteps::step;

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
    if (failure.errorNumber() == error::divisionByZero) {
        screen.locate(12, 20);
        screen.printText("Did you leave required data?");
        screen.newLine();
    }
    step<3010>();
    screen.locate(20, 10);
    session.replyText = session.reader.promptedInput("Press <ENTER> to start over");
    step<3020>();
}

}  // namespace kw
