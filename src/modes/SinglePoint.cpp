#include "modes/SinglePoint.h"

#include "modes/PromptTable.h"
#include "shell/Locations.h"

namespace kw {

namespace {

void showResultLine(Screen& screen, int row, const char* label, Extended value) {
    screen.locate(row, 20);
    screen.printText(label);
    screen.newLine();
    screen.locate(row, 50);
    screen.printNumber(value, 7);
    screen.newLine();
}

} // namespace

void runSinglePoint(Session& session) {
    step<200>();
    showModeTitle(session);

    BeamParameters& beam = session.beam;
    enterParameter(session, prompts::singleWavelength, beam.wavelength);
    enterParameter(session, prompts::singleEfl, beam.efl);
    enterParameter(session, prompts::singleDistance, beam.waistDistance);
    enterParameter(session, prompts::singleRadius, beam.waistRadius);

    step<270>();
    session.focus = computeFocus(beam, session.pi);
    const FocusResult& focus = session.focus;

    Screen& screen = session.screen;
    step<280>();
    showResultLine(screen, 14, "Distance to New Beam Waist:", focus.newWaistDistance);
    step<290>();
    showResultLine(screen, 15, "Geometrical Focus:", focus.geometricFocus);
    step<300>();
    showResultLine(screen, 16, "Focal Shift:", focalShift(focus));
    step<310>();
    showResultLine(screen, 17, "Distance from EFL:", distanceFromEfl(focus, beam.efl));
    step<320>();
    showResultLine(screen, 18, "New Beam Waist Radius:", focus.newWaistRadius);

    step<400>();
    screen.locate(23, 20);
    session.replyText = session.reader.lineInput("Press <ENTER> to return to menu");
    step<410>();
}

} // namespace kw
