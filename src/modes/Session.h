// SPDX-License-Identifier: MIT
#pragma once
#include "console/LineInput.h"
#include "printer/Printer.h"
#include "console/Screen.h"
#include "model/Beam.h"
#include "model/Table.h"

namespace kw {

// The program-wide values, alive for the whole run, and the devices the
// steps write to. Nothing here is reset after start-up: these are the kept
// values that every prompt offers again.
struct Session {
    Session(Screen& screen, KeySource& keys, PrinterPort& printerPort, Clock& clock)
        : screen(screen), reader(screen, keys), printer(printerPort), clock(clock) {}

    Screen& screen;
    LineReader reader;
    PrinterChannel printer;
    Clock& clock;

    BeamParameters beam;
    SweepRange distanceRange;
    SweepRange eflRange;
    Text hardcopyFlag;
    int lineCounter = 0;
    FocusResult focus;
    Text replyText;
    Text answerSet;
    float pi = 0;
    float optionValue = 0;
};

}  // namespace kw
