// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/FocusRow.h"
#include "numbers/ExactText.h"
#include "script/Cases.h"
#include "script/CsvColumns.h"
#include "script/ScriptOutput.h"

namespace kw {

// The CSV rows of a case, each made in one buffer that is kept from row to
// row, so that a long table allocates nothing per row, and written in one
// piece. A table's fixed inputs are the same in every row: a stored value's
// text is made again only when the value changes.
class CsvRows {
   public:
    CsvRows(const RowFrame& frame, ScriptOutput& out, std::span<const CsvColumn> columns = csvColumns)
        : frame_(frame), out_(out), columns_(columns) {}
    // The header line, where the frame asks for one.
    void header();
    void row(const FocusRow& row);
    // A fault row: where the row holds no value for a column, the text given
    // for it, if any (a value whose store faulted, and those after it).
    // `given` is by column, as the columns are.
    void row(const FocusRow& row, std::span<const std::string_view> given);
    // The row's line, appended to `text` instead of written.
    void append(const FocusRow& row, std::string& text, std::span<const std::string_view> given = {});
    // The texts the stored values were read from, by column, as a batch
    // keeps them from case to case. A stored single is written as its text
    // where that was proved to be its shortest text (for the single of its
    // bits), and made afresh otherwise.
    struct GivenText {
        const std::string_view* text = nullptr;
        const ShortestGiven* shortest = nullptr;
    };
    void readFrom(std::span<const GivenText> given) { given_ = given; }

   private:
    class Line;
    // False when the row holds no value for the column.
    bool appendColumn(std::size_t index, const CsvColumn& column, const FocusRow& row, Line& line);

    struct SingleText {
        bool made = false;
        std::uint8_t length = 0;
        std::uint32_t bits = 0;
        char text[longestSingleText];
    };

    const RowFrame& frame_;
    ScriptOutput& out_;
    std::span<const CsvColumn> columns_;
    std::span<const GivenText> given_;
    // A derived value's text, kept by its binary form: a table's derived
    // columns often hold the same value for rows on end.
    struct ExtendedText {
        bool made = false;
        std::uint8_t length = 0;
        ExtendedBits bits;
        char text[longestExtendedText];
    };

    std::array<SingleText, csvMostColumns> singles_;
    std::array<ExtendedText, csvMostColumns> extendeds_;
    std::string row_;
};

}  // namespace kw
