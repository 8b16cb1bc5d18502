// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/Failure.h"
#include "numbers/Extended.h"
#include "numbers/Mask.h"
#include "model/Beam.h"
#include "model/FocusRow.h"

namespace kw {

struct SweepRange {
    float initial = 0;
    float final = 0;
    float interval = 0;
};

// Where a sweep ends, for every table: the last value is at most half a
// step beyond `final` (the limit, `final` + `interval`/2, stored once), and
// the sweep also ends once the step no longer changes the single value,
// since every further row would repeat the last. Each stored sum can
// overflow (error 6 at the caller's step).
float sweepLimit(const SweepRange& range);
bool withinSweep(float value, float limit, float interval);
// Moves `value` on by `interval`; false when that leaves it unchanged.
bool advanceSweep(float& value, float interval);

// The location numbers a table records, as its caller numbers them: the
// sweep limit and step fixed before the first row, the zero replacement,
// the row's computation, the next sweep value.
struct TableSteps {
    int start;
    int zeroReplacement;
    int compute;
    int next;
};

// The calculation of a table, shared by the screens and the subcommands.
// The caller drives the rows:
//
//     TableRows rows(beam, &BeamParameters::efl, range, pi, focus, steps);
//     while (rows.next()) use(focus);
//
// The constructor fixes the sweep limit and step; each next() moves the
// sweep variable in `beam` to the row's value (a zero replaced by the
// single nearest 0.000001), computes the row into `focus`, and gives false
// once the range is done or the step no longer moves the value.
//
// The values alone come one after the other from nextValue(), each the
// previous one plus the step: a caller that computes the rows elsewhere
// (on other threads) computes each with tableRowFocus().
class TableRows {
   public:
    TableRows(BeamParameters& beam, float BeamParameters::*sweepVariable, const SweepRange& range, float pi,
              FocusResult& focus, const TableSteps& steps);
    bool next();
    // next() without the row's computation.
    bool nextValue();
    // The next values for a block of rows, in place of `values`: up to
    // `capacity`, fewer where the sweep ends; a fault of the sweep goes to
    // `fault` and ends it. False when the block has neither a value nor a
    // fault: the sweep was over before it.
    bool takeValues(std::vector<float>& values, std::size_t capacity, std::optional<Failure>& fault);

   private:
    bool withinRange() const;

    BeamParameters& beam_;
    float& variable_;
    float pi_;
    FocusResult& focus_;
    TableSteps steps_;
    float limit_ = 0;
    float increment_ = 0;
    bool started_ = false;
    bool done_ = false;
    bool valuesTaken_ = false;  // takeValues() saw the sweep end
};

// The computation of a row of sweep value `value` as next() makes it, at
// the table's compute step; on any thread, each with its own location.
FocusResult tableRowFocus(BeamParameters beam, float BeamParameters::*sweepVariable, float value, float pi,
                          const TableSteps& steps);

// The six fields of a table's row, in the mask's order: the swept input,
// then the five results as the result screen shows them.
std::array<Extended, 6> tableFields(const FocusRow& row, float BeamParameters::*swept);

// A row formatted with a table's row mask into one buffer, kept from row to
// row: six pieces, each a field with the blanks that follow it, valid until
// the next row.
class SweepRowFormatter {
   public:
    explicit SweepRowFormatter(const char* rowMask) : rowMask_(rowMask) {}
    std::span<const std::string_view, 6> format(const FocusRow& row, float BeamParameters::*swept);
    // The pieces of the last row, one after the other, as one text.
    std::string_view joined() const {
        return std::string_view(
            characters_.data(),
            static_cast<std::size_t>(texts_[5].data() + texts_[5].size() - characters_.data()));
    }

   private:
    FieldMask mask_;
    // Set again as the mask of every row; the copy reuses the storage the
    // mask already has, so no row allocates.
    const Text rowMask_;
    std::array<char, 6 * FieldMask::rowPieceCapacity> characters_;
    std::array<std::string_view, 6> texts_;
};

}  // namespace kw
