// SPDX-License-Identifier: MIT
#include "model/Table.h"

#include "base/Failure.h"
#include "base/Steps.h"
#include "model/SingleStore.h"

namespace kw {

namespace {

// A zero sweep value is replaced by the single nearest 0.000001.
constexpr float zeroReplacement = 0.000001f;

}  // namespace

// The half step absorbs rounding gathered by repeated addition: 0 to 1 by 0.1 has the limit 1.05,
// so a last value slightly above 1 still counts, while 1.1 does not.
float sweepLimit(const SweepRange& range) {
    return storeSingle(Extended(range.final) + Extended(range.interval) / 2);
}

// The sign of the interval picks the direction. A zero interval takes the falling test, so it
// passes only when the value is at or above the limit.
bool withinSweep(float value, float limit, float interval) {
    return interval > 0 ? value <= limit : value >= limit;
}

bool advanceSweep(float& value, float interval) {
    const float next = storeSingle(Extended(value) + Extended(interval));
    // At 16777216 a step of 1 rounds back to 16777216, so the sweep would never end without this
    // test. An overflow raises before the assignment and leaves the value as it was.
    if (next == value) return false;
    value = next;
    return true;
}

TableRows::TableRows(BeamParameters& beam, float BeamParameters::*sweepVariable, const SweepRange& range,
                     float pi, FocusResult& focus, const TableSteps& steps)
    : beam_(beam), variable_(beam.*sweepVariable), pi_(pi), focus_(focus), steps_(steps) {
    step(steps_.start);
    limit_ = sweepLimit(range);
    increment_ = range.interval;
    // This writes into the caller's beam, since variable_ refers to the swept field there.
    variable_ = range.initial;
}

bool TableRows::withinRange() const { return withinSweep(variable_, limit_, increment_); }

bool TableRows::next() {
    if (!nextValue()) return false;
    step(steps_.compute);
    focus_ = computeFocus(beam_, pi_);
    return true;
}

// The step is added on entry from the second call on, so the caller sees the current value
// unchanged until it asks for the next one.
bool TableRows::nextValue() {
    if (done_) return false;
    if (started_) {
        step(steps_.next);
        if (!advanceSweep(variable_, increment_)) {
            done_ = true;
            return false;
        }
    }
    started_ = true;
    if (!withinRange()) {
        done_ = true;
        return false;
    }
    step(steps_.zeroReplacement);
    // The replacement comes after the range test and becomes the base of the next addition: 0 to
    // 10 by 5 gives about 0.000001, 5.000001 and 10.000001.
    if (variable_ == 0) variable_ = zeroReplacement;
    return true;
}

// The beam is a copy, so setting the swept field does not reach the caller's. No zero replacement
// happens here; the value must come from nextValue() or takeValues().
FocusResult tableRowFocus(BeamParameters beam, float BeamParameters::*sweepVariable, float value, float pi,
                          const TableSteps& steps) {
    beam.*sweepVariable = value;
    step(steps.compute);
    return computeFocus(beam, pi);
}

std::array<Extended, 6> tableFields(const FocusRow& row, float BeamParameters::*swept) {
    const std::array<Extended, 5> results = shownResults(row);
    return {row.inputs.*swept, results[0], results[1], results[2], results[3], results[4]};
}

std::span<const std::string_view, 6> SweepRowFormatter::format(const FocusRow& row,
                                                               float BeamParameters::*swept) {
    const std::array<Extended, 6> values = tableFields(row, swept);
    mask_.useMask(rowMask_);
    char* out = characters_.data();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t length = mask_.formatField(values[i], out, FieldMask::rowPieceCapacity);
        // Six values of the sweeps always fit; anything else is a fault.
        if (length > FieldMask::rowPieceCapacity) raiseError(error::textTooLong);
        texts_[i] = std::string_view(out, length);
        // The pieces lie end to end, which joined() relies on to span them as one text.
        out += length;
    }
    return texts_;
}

bool TableRows::takeValues(std::vector<float>& values, std::size_t capacity, std::optional<Failure>& fault) {
    values.clear();
    fault.reset();
    if (valuesTaken_) return false;
    // nextValue()'s steps, in its order, with the value and the sweep's
    // constants kept out of memory that the block's stores could alias:
    // this loop is the one part of a table that no thread can share.
    values.resize(capacity);
    float* const out = values.data();
    std::size_t count = 0;
    float value = variable_;
    const float limit = limit_;
    const float increment = increment_;
    const int nextStep = steps_.next;
    const int zeroStep = steps_.zeroReplacement;
    try {
        while (count < capacity) {
            if (done_) {
                // Reached when the sweep had already ended, for instance through nextValue(); the
                // block is then empty and the result false.
                valuesTaken_ = true;
                break;
            }
            if (started_) {
                step(nextStep);
                if (!advanceSweep(value, increment)) {
                    done_ = valuesTaken_ = true;
                    break;
                }
            }
            started_ = true;
            if (!withinSweep(value, limit, increment)) {
                // A partly filled block still returns true; the flag makes the following call
                // return false.
                done_ = valuesTaken_ = true;
                break;
            }
            step(zeroStep);
            if (value == 0) value = zeroReplacement;
            out[count++] = value;
        }
    } catch (const Failure& failure) {
        // Values gathered before the fault are kept, and the block counts even when it has none,
        // so the caller gets to see the fault.
        fault = failure;
        valuesTaken_ = true;
    }
    // Writing the local value back lets the next block continue from this one.
    variable_ = value;
    values.resize(count);
    return count > 0 || fault.has_value();
}

}  // namespace kw
