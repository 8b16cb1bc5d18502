// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/FocusRow.h"
#include "model/Table.h"
#include "modes/PromptTable.h"
#include "modes/SweepMode.h"
#include "script/Cases.h"

namespace kw {

// One value of a subcommand: its option, the prompt it stands for, where it
// is stored and, for one of the row's inputs, which.
struct CaseInput {
    const char* option;
    const PromptSpec* prompt;
    float* field;
    std::uint8_t rowInput;  // FocusRow::inputBit of it; 0: a table's range
};

// The values of one case, in the prompts' order: a few, held in place, so
// that a batch makes them for each case without allocating.
class CaseInputList {
   public:
    static constexpr std::size_t capacity = 12;
    void push_back(const CaseInput& input) {
        if (count_ == items_.size()) throw std::length_error("too many values for a case");
        items_[count_++] = input;
    }
    const CaseInput* begin() const { return items_.data(); }
    const CaseInput* end() const { return items_.data() + count_; }
    std::size_t size() const { return count_; }
    const CaseInput& operator[](std::size_t i) const { return items_[i]; }

   private:
    // Only the first count_ are ever made or read: a batch makes a list for
    // every case.
    std::array<CaseInput, capacity> items_;
    std::size_t count_ = 0;
};

// The values of a point, stored into the row's inputs.
CaseInputList pointInputs(FocusRow& row);
// The values of a table: its fixed inputs into the row's, then its range.
CaseInputList tableInputs(const SweepMode& mode, FocusRow& row, SweepRange& range);

// The values of a caustic: a point's, then the positions behind the lens.
CaseInputList causticInputs(FocusRow& row, SweepRange& range);

// Stores the values in the prompts' order, as the prompts store them: the
// overflow error at the store step's location, a zero refused where the
// prompt refuses it. Each of the row's inputs is marked stored as it is.
// `values` are by input, as the list has them.
void storeInputs(CaseValues values, const CaseInputList& inputs, const RowFrame& frame, FocusRow& row);

// The beam quality factor, where given (not null): read and stored as the
// values are, at its own step (985), and refused below 1. A case without it
// has 1.
void storeQuality(const std::optional<std::string_view>& given, const RowFrame& frame, FocusRow& row);

// A caustic's positions are behind the lens, 0 the lens itself: a negative
// one is refused (in front of the lens the beam is the incoming one).
void checkPositions(const SweepRange& range, const RowFrame& frame);

// A table's step must point from its first value towards its last; equal
// first and last values take any step. Refused otherwise, since the table
// would have no row.
void checkDirection(const SweepRange& range, const RowFrame& frame);

}  // namespace kw
