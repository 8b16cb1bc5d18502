// SPDX-License-Identifier: MIT
#include "modes/ParameterEntry.h"

#include "numbers/NumberParse.h"
#include "modes/ModeSteps.h"

namespace kw {

using modeSteps::step;

void enterParameter(Session& session, const PromptSpec& prompt, float& field) {
    Screen& screen = session.screen;
    for (;;) {
        step(prompt.promptLocation);
        screen.locate(prompt.row, promptColumn);
        screen.printText(prompt.text);
        screen.printNumber(field, 7);
        screen.printText("] ");
        session.replyText = session.reader.lineInput();

        step(prompt.storeLocation);
        if (!session.replyText.empty()) field = parseSingle(session.replyText);

        if (prompt.guardLocation == 0) return;
        step(prompt.guardLocation);
        // A zero is already in the field by now, so the next round offers 0 in the brackets, and
        // an empty reply keeps it and brings the warning again.
        if (field != 0) return;
        zeroGuard(session);
        // zeroGuard left 4010 as the last step recorded; the blanking below belongs to the guard
        // step again.
        step(prompt.guardLocation);
        screen.locate(prompt.row, promptColumn);
        // 69 blanks from column 10 wipe columns 10 to 78, so no end of the old reply remains
        // beside the new prompt.
        screen.printText(blanks(69));
        screen.newLine();
    }
}

void zeroGuard(Session& session) {
    Screen& screen = session.screen;
    step<4000>();
    screen.locate(23, 5);
    // This overwrites the reply that held the zero, which enterParameter has already parsed; what
    // is typed here is not looked at.
    session.replyText = session.reader.promptedInput("*** This CANNOT = 0 *** Press <ENTER> to fix ");
    step<4010>();
    screen.locate(23, 5);
    screen.printText(blanks(74));
    screen.newLine();
}

void askHardcopy(Session& session, int questionLocation, int answerLocation) {
    step(questionLocation);
    session.screen.locate(17, promptColumn);
    session.replyText = session.reader.promptedInput("Do you want HARDCOPY printout? <Y> or <N> ");
    step(answerLocation);
    // Only the first character counts: "yes" becomes "y", found at position 4, so the flag becomes
    // Y.
    session.replyText = leftText(session.replyText, 1);
    // The answer set is "NnYy" (start-up sets it): positions 3 and 4 are Y
    // and y. Every other reply, N, n and nothing included, is no.
    const int position = findText(1, session.answerSet, session.replyText);
    session.hardcopyFlag = Text(1, (position == 3 || position == 4) ? 'Y' : 'N');
}

void showModeTitle(Session& session) {
    session.screen.clearScreen();
    session.screen.locate(3, 30);
    session.screen.printText("Kestrelwave Optics");
    session.screen.newLine();
}

}  // namespace kw
