// SPDX-License-Identifier: MIT
#include "model/FocusRow.h"

namespace kw {

// Fills a result row in stages, with flags telling which values hold. Results come first, because
// the output beam is computed from them and new results therefore clear its flag; a caustic point
// is set independently of both.
void FocusRow::setResults(const FocusResult& focus) {
    results = focus;
    focalShift = kw::focalShift(focus);
    distanceFromEfl = kw::distanceFromEfl(focus, inputs.efl);
    computed = true;
    outputComputed = false;
    fault.reset();
}

void FocusRow::setOutputBeam(float pi) {
    output = computeOutputBeam(inputs, m2, results, pi);
    outputComputed = true;
}

void FocusRow::setCaustic(float at, const CausticPoint& point) {
    position = at;
    caustic = point;
    causticComputed = true;
}

// Only the flags are cleared: the old numbers stay in the row, so readers must test the flags
// before using them.
void FocusRow::setFault(const Failure& failure) {
    computed = false;
    outputComputed = false;
    causticComputed = false;
    fault = RowFault{failure.errorNumber(), failure.location()};
}

const FocusRow& blankRow() {
    static const FocusRow blank;
    return blank;
}

FocusRow computedRow(const BeamParameters& inputs, const FocusResult& focus) {
    FocusRow row;
    row.inputs = inputs;
    row.markAllStored();
    row.setResults(focus);
    return row;
}

std::array<Extended, 5> shownResults(const FocusRow& row) {
    return {row.results.newWaistDistance, row.results.geometricFocus, row.focalShift, row.distanceFromEfl,
            row.results.newWaistRadius};
}

}  // namespace kw
