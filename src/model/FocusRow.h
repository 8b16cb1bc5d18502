// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "base/Failure.h"
#include "model/Beam.h"
#include "model/Caustic.h"
#include "model/OutputBeam.h"
#include "numbers/Extended.h"

namespace kw {

// The fault that ended a row's case: the error and the step it happened at.
struct RowFault {
    int errorNumber = 0;
    int location = 0;
};

// One row of results, as every output formats it (the result screen, a
// table's mask on the screen and the hardcopy, the subcommands' text and
// CSV): the inputs as stored, the three results as stored, the two derived
// values, and the fault that ended its case, if any. The row of a case that
// faulted holds the inputs stored before the fault and no results. A plain
// value: making or copying one allocates nothing.
struct FocusRow {
    BeamParameters inputs;
    FocusResult results;
    Extended focalShift = 0;
    Extended distanceFromEfl = 0;
    bool computed = false;  // the results and the derived values hold
    std::optional<RowFault> fault;
    // The beam quality factor of the row's computation, shown once its case
    // stored it (1 where a case gives none).
    float m2 = 1;
    bool m2Stored = false;
    // The output beam, where the subcommands ask for it.
    OutputBeam output;
    bool outputComputed = false;
    // A caustic's row: the position behind the lens and the beam there.
    float position = 0;
    CausticPoint caustic;
    bool causticComputed = false;

    // An input's bit, for markStoredBits: a batch marks its inputs in every
    // case, each bit known where the case's inputs are listed.
    static constexpr std::uint8_t inputBit(float BeamParameters::*input) {
        for (std::size_t i = 0; i < inputFields.size(); ++i)
            if (inputFields[i] == input) return static_cast<std::uint8_t>(1u << i);
        return 0;
    }
    void markStored(float BeamParameters::*input) { storedInputs_ |= inputBit(input); }
    void markStoredBits(std::uint8_t bits) { storedInputs_ |= bits; }
    void markAllStored() { storedInputs_ = allInputs; }
    bool isStored(float BeamParameters::*input) const { return (storedInputs_ & inputBit(input)) != 0; }

    // The results of a computation, the derived values formed from them.
    void setResults(const FocusResult& focus);
    // The case ended in `failure`: the row keeps its stored inputs and
    // holds no results.
    void setFault(const Failure& failure);
    // The output beam from the inputs, M² and the results.
    void setOutputBeam(float pi);
    // The caustic at `at`, from `beam` of the row's inputs and M².
    void setCaustic(float at, const CausticPoint& point);

   private:
    static constexpr std::array<float BeamParameters::*, 4> inputFields{
        &BeamParameters::wavelength, &BeamParameters::efl, &BeamParameters::waistDistance,
        &BeamParameters::waistRadius};
    static constexpr std::uint8_t allInputs = (1u << inputFields.size()) - 1;

    std::uint8_t storedInputs_ = 0;
};

// A row with nothing stored, to copy from: made out of line, so that a
// batch's fresh row for each case is copied in a few wide moves rather than
// zeroed in place by a string instruction, which costs more.
const FocusRow& blankRow();

// The row of a computation: every input stored, the results and the
// derived values.
FocusRow computedRow(const BeamParameters& inputs, const FocusResult& focus);

// The five results in the order the result screen shows them: the first
// two stored results, the two derived values, the new waist radius.
std::array<Extended, 5> shownResults(const FocusRow& row);

}  // namespace kw
