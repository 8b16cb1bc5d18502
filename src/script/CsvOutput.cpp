// SPDX-License-Identifier: MIT
#include "script/CsvOutput.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "script/CsvInput.h"

namespace kw {

// A line put together in a buffer of its own and appended to the text in
// few pieces: the columns' texts are short and most have a longest length,
// so each is written without a check of the text's capacity of its own.
class CsvRows::Line {
   public:
    explicit Line(std::string& text) : text_(text) {}
    // Room for `length` characters, at most a buffer's.
    char* room(std::size_t length) {
        if (static_cast<std::size_t>(buffer_ + sizeof buffer_ - next_) < length) flush();
        return next_;
    }
    void advance(char* end) { next_ = end; }
    void put(char c) { *room(1) = c, ++next_; }
    void put(std::string_view piece) {
        if (piece.size() > sizeof buffer_ / 2) {
            text().append(piece);
            return;
        }
        std::memcpy(room(piece.size()), piece.data(), piece.size());
        next_ += piece.size();
    }
    // The text with everything put so far.
    std::string& text() {
        flush();
        return text_;
    }

   private:
    void flush() {
        text_.append(buffer_, static_cast<std::size_t>(next_ - buffer_));
        next_ = buffer_;
    }

    std::string& text_;
    char buffer_[512];
    char* next_ = buffer_;
};

void CsvRows::header() {
    if (frame_.header) out_.write(csvHeader(columns_, frame_.faultColumns) + frame_.lineEnd);
}

// Inline in the row's loop: a call for each column costs about as much as
// a column's text kept from the row before.
[[gnu::always_inline]] inline bool CsvRows::appendColumn(std::size_t index, const CsvColumn& column,
                                                         const FocusRow& row, Line& line) {
    switch (column.form) {
        case CsvForm::single:
            if (const std::optional<float> value = column.single(row)) {
                SingleText& single = singles_[index];
                const auto bits = std::bit_cast<std::uint32_t>(*value);
                if (single.made && single.bits == bits) {
                    char* out = line.room(longestSingleText);
                    std::memcpy(out, single.text, longestSingleText);
                    line.advance(out + single.length);
                    return true;
                }
                const GivenText* given = index < given_.size() ? &given_[index] : nullptr;
                if (given != nullptr && given->text != nullptr && given->shortest != nullptr &&
                    given->shortest->proved && given->shortest->bits == bits) {
                    // Written as given, without keeping it: a batch's
                    // next case most often gives another value.
                    line.put(*given->text);
                    single.made = false;
                    return true;
                }
                char* out = line.room(longestSingleText);
                char* end = writeShortestSingleText(*value, out);
                std::memcpy(single.text, out, longestSingleText);
                single.length = static_cast<std::uint8_t>(end - out);
                single.bits = bits;
                single.made = true;
                line.advance(end);
                return true;
            }
            break;
        case CsvForm::extended:
            if (const std::optional<Extended> value = column.extended(row)) {
                ExtendedText& kept = extendeds_[index];
                const ExtendedBits bits = binaryForm(*value);
                char* out = line.room(longestExtendedText);
                if (!kept.made || kept.bits.kind != bits.kind || kept.bits.negative != bits.negative ||
                    kept.bits.exponent != bits.exponent || kept.bits.significand != bits.significand) {
                    // Made in the line and kept from there: nothing waits
                    // for the copy, where the line would wait for a copy
                    // of words just written.
                    char* end = writeExtendedText(bits, out);
                    std::memcpy(kept.text, out, longestExtendedText);
                    kept.length = static_cast<std::uint8_t>(end - out);
                    kept.bits = bits;
                    kept.made = true;
                    line.advance(end);
                    return true;
                }
                std::memcpy(out, kept.text, longestExtendedText);
                line.advance(out + kept.length);
                return true;
            }
            break;
        case CsvForm::number:
            if (const std::optional<int> value = column.number(row)) {
                constexpr std::size_t longest = 12;
                char* out = line.room(longest);
                line.advance(std::to_chars(out, out + longest, *value).ptr);
                return true;
            }
            break;
        case CsvForm::words:
            if (const char* words = column.words(row)) {
                line.put(std::string_view(words));
                return true;
            }
            break;
    }
    return false;
}

void CsvRows::row(const FocusRow& row) { this->row(row, {}); }

void CsvRows::row(const FocusRow& row, std::span<const std::string_view> given) {
    row_.clear();
    append(row, row_, given);
    out_.write(row_);
}

void CsvRows::append(const FocusRow& row, std::string& text, std::span<const std::string_view> given) {
    Line line(text);
    if (!frame_.prefix.empty()) line.put(frame_.prefix);
    std::size_t index = 0;
    for (const CsvColumn& column : columns_) {
        if (index > 0) line.put(',');
        if (!appendColumn(index, column, row, line) && index < given.size())
            appendCsvField(given[index], line.text());
        ++index;
    }
    if (frame_.faultColumns) {
        // Every fault column is empty in a row without a fault, as most of
        // a batch's rows are.
        static_assert(csvFaultColumns.size() == 3);
        if (!row.fault) {
            char* out = line.room(3);
            std::memcpy(out, ",,,", 3);
            line.advance(out + 3);
        } else {
            for (const CsvColumn& column : csvFaultColumns) {
                line.put(',');
                appendColumn(index++, column, row, line);
            }
        }
    }
    line.put(frame_.lineEnd);
    line.text();
}

}  // namespace kw
