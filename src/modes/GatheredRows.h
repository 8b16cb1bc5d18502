// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "console/Screen.h"
#include "model/Beam.h"

namespace kw {

// Table rows the printer has gathered but not yet written: the screen shows
// a row only once the printer has it, and a row the printer fails in leaves
// the table's values as that row had them. Kept from block to block, so a
// row allocates nothing.
class GatheredRows {
   public:
    using Pieces = std::span<const std::string_view, 6>;

    void gather(Pieces pieces, float sweepValue, const FocusResult& focus);
    // gather of rows one after the other: their characters in one text,
    // each row's six piece lengths, sweep values and results. The
    // characters are only referred to, until keep() or clear(): most rows
    // are written and shown before the caller's block of them goes.
    void gatherRows(std::string_view characters, std::span<const std::array<std::size_t, 6>> lengths,
                    std::span<const float> sweepValues, std::span<const FocusResult> focus);
    // Copies the characters referred to, before the caller's memory goes.
    void keep();
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }

    // Shows the first `count` rows as the table shows a row: each piece
    // with the fit rule, then a line end; the screen writes only the rows
    // that stay in view.
    void show(Screen& screen, std::size_t count);
    float sweepValue(std::size_t row) const { return values_[row].sweepValue; }
    const FocusResult& focus(std::size_t row) const { return values_[row].focus; }
    void clear();

   private:
    struct Values {
        float sweepValue;
        FocusResult focus;
    };
    std::vector<char> characters_;  // of the first ownRows_ rows
    std::size_t ownRows_ = 0;
    std::string_view referenced_;  // of the rows after them
    std::vector<std::array<std::size_t, 6>> lengths_;
    std::vector<std::size_t> rowLengths_;  // of each row's characters
    std::vector<Values> values_;
    std::vector<std::string_view> pieces_;  // of the rows shown, kept for the next block
};

}  // namespace kw
