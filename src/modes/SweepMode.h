// SPDX-License-Identifier: MIT
#pragma once
#include <array>

#include "model/Beam.h"
#include "model/Table.h"
#include "modes/ModeSteps.h"
#include "modes/PromptTable.h"

namespace kw {

struct Session;

// The points where the distance sweep and the EFL sweep differ; everything
// else is one shared mechanism.
struct SweepMode {
    int locationOffset;  // the EFL sweep's steps are the distance sweep's plus 1000
    std::array<PromptSpec, 3> fixedPrompts;
    std::array<float BeamParameters::*, 3> fixedFields;  // asked, and printed in the header
    std::array<PromptSpec, 3> rangePrompts;              // initial, final, interval
    SweepRange Session::*range;
    float BeamParameters::*sweepVariable;
    std::array<const char*, 2> firstPageHeadings;
    std::array<const char*, 2> printerHeadings;
    std::array<const char*, 2> laterPageHeadings;
    std::array<const char*, 3> printerLabels;
    const char* rowMask;
};

extern const SweepMode distanceSweep;
extern const SweepMode eflSweep;

// The steps the table calculation records, with the mode's numbers.
inline TableSteps tableSteps(const SweepMode& mode) {
    static_assert(declares(modeSteps::sweep, 720) && declares(modeSteps::sweep, 725) &&
                  declares(modeSteps::sweep, 730) && declares(modeSteps::sweep, 780));
    return {mode.locationOffset + 720, mode.locationOffset + 725, mode.locationOffset + 730,
            mode.locationOffset + 780};
}

// The rows of the mode's table over `range`, computed into `focus`.
inline TableRows tableRows(const SweepMode& mode, BeamParameters& beam, const SweepRange& range, float pi,
                           FocusResult& focus) {
    return TableRows(beam, mode.sweepVariable, range, pi, focus, tableSteps(mode));
}

}  // namespace kw
