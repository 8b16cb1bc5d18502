// SPDX-License-Identifier: MIT
#include "modes/SinglePoint.h"

#include "model/FocusRow.h"

#include "modes/ModeSteps.h"
#include "modes/ParameterEntry.h"
#include "modes/PromptTable.h"

namespace kw {

using modeSteps::step;

namespace {

// Label and value share one row, but newLine after the label moves the cursor off it, so the value
// needs its own locate.
void showResultLine(Screen& screen, int row, const char* label, Extended value) {
    screen.locate(row, resultLabelColumn);
    screen.printText(label);
    screen.newLine();
    screen.locate(row, resultValueColumn);
    screen.printNumber(value, 7);
    screen.newLine();
}

}  // namespace

void runSinglePoint(Session& session) {
    step<200>();
    showModeTitle(session);

    BeamParameters& beam = session.beam;
    // The prompts write straight into the session's beam, so a value entered here is also what a
    // sweep offers for the same field. Distance and radius have a guard step; wavelength and EFL
    // may stay 0.
    enterParameter(session, prompts::singleWavelength, beam.wavelength);
    enterParameter(session, prompts::singleEfl, beam.efl);
    enterParameter(session, prompts::singleDistance, beam.waistDistance);
    enterParameter(session, prompts::singleRadius, beam.waistRadius);

    step<270>();
    // Stored in the session rather than in a local, so the results outlast this call.
    session.focus = computeFocus(beam, session.pi);
    const FocusResult& focus = session.focus;

    Screen& screen = session.screen;
    // The order of these values must match resultLabels, as each line below pairs the two by
    // index.
    const auto results = shownResults(computedRow(beam, focus));
    step<280>();
    showResultLine(screen, 14, resultLabels[0], results[0]);
    step<290>();
    showResultLine(screen, 15, resultLabels[1], results[1]);
    step<300>();
    showResultLine(screen, 16, resultLabels[2], results[2]);
    step<310>();
    showResultLine(screen, 17, resultLabels[3], results[3]);
    step<320>();
    showResultLine(screen, 18, resultLabels[4], results[4]);

    step<400>();
    screen.locate(23, 20);
    session.replyText = session.reader.lineInput("Press <ENTER> to return to menu");
    step<410>();
}

}  // namespace kw
