#pragma once
#include <array>
#include <functional>
#include <span>
#include <string_view>

#include "console/Mask.h"

#include "modes/ParameterEntry.h"
#include "modes/Session.h"

namespace kw {

// The points where the distance sweep and the EFL sweep differ; everything
// else is one shared mechanism.
struct SweepMode {
    int locationOffset; // the EFL sweep's steps are the distance sweep's plus 1000
    std::array<PromptSpec, 3> fixedPrompts;
    std::array<float BeamParameters::*, 3> fixedFields; // asked, and printed in the header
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

void runSweep(Session& session, const SweepMode& mode);

// The calculation of a table, shared by the screens and the subcommands:
// the sweep limit and step fixed before the first row (720), the zero
// replacement (725), one computeFocus per row (730) into `focus`, the next
// sweep value (780) and the stop once the step no longer moves it. `eachRow`
// runs after every row's computation; the sweep variable in `beam` holds the
// row's value. Steps are recorded with the mode's location numbers.
void computeSweepRows(const SweepMode& mode, BeamParameters& beam, const SweepRange& range, float pi,
                      FocusResult& focus, const std::function<void()>& eachRow);

// The six values of a row, in field order: the sweep value, the three
// results and the two derived values.
std::array<Extended, 6> sweepRowValues(float sweepValue, const FocusResult& focus, float efl);

// A row formatted with the mode's row mask into one buffer, kept from row to
// row: six pieces, each a field with the blanks that follow it, valid until
// the next row.
class SweepRowFormatter {
public:
    explicit SweepRowFormatter(const SweepMode& mode) : rowMask_(mode.rowMask) {}
    std::span<const std::string_view, 6> format(const std::array<Extended, 6>& values);

private:
    FieldMask mask_;
    const Text rowMask_;  // set as the mask of every row, without a new copy each time
    std::array<char, 6 * FieldMask::rowPieceCapacity> characters_;
    std::array<std::string_view, 6> texts_;
};

// Option 2 and option 3.
inline void runDistanceSweep(Session& session) { runSweep(session, distanceSweep); }
inline void runEflSweep(Session& session) { runSweep(session, eflSweep); }

} // namespace kw
