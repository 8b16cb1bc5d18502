// SPDX-License-Identifier: MIT
#include "script/CsvOutput.h"

#include <bit>
#include <charconv>

#include "numbers/ExactText.h"
#include "script/CsvInput.h"

namespace kw {

void CsvRows::header() {
    if (frame_.header) out_.write(csvHeader(columns_, frame_.faultColumns) + frame_.lineEnd);
}

bool CsvRows::appendColumn(std::size_t index, const CsvColumn& column, const FocusRow& row,
                           std::string& text) {
    switch (column.form) {
        case CsvForm::single:
            if (const std::optional<float> value = column.single(row)) {
                SingleText& single = singles_[index];
                const auto bits = std::bit_cast<std::uint32_t>(*value);
                if (!single.made || single.bits != bits) {
                    const GivenText* given = index < given_.size() ? &given_[index] : nullptr;
                    if (given != nullptr && given->text != nullptr && given->shortest != nullptr &&
                        given->shortest->proved && given->shortest->bits == bits) {
                        // Written as given, without keeping it: a batch's
                        // next case most often gives another value.
                        text += *given->text;
                        single.made = false;
                        return true;
                    }
                    single.text.clear();
                    appendShortestSingleText(*value, single.text);
                    single.bits = bits;
                    single.made = true;
                }
                text += single.text;
                return true;
            }
            break;
        case CsvForm::extended:
            if (const std::optional<Extended> value = column.extended(row)) {
                appendExtendedText(*value, text);
                return true;
            }
            break;
        case CsvForm::number:
            if (const std::optional<int> value = column.number(row)) {
                char digits[12];
                const auto end = std::to_chars(digits, digits + sizeof digits, *value).ptr;
                text.append(digits, end);
                return true;
            }
            break;
        case CsvForm::words:
            if (const char* words = column.words(row)) {
                text += words;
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
    if (!frame_.prefix.empty()) text += frame_.prefix;
    std::size_t index = 0;
    for (const CsvColumn& column : columns_) {
        if (index > 0) text += ',';
        if (!appendColumn(index, column, row, text) && index < given.size())
            appendCsvField(given[index], text);
        ++index;
    }
    if (frame_.faultColumns)
        for (const CsvColumn& column : csvFaultColumns) {
            text += ',';
            appendColumn(index++, column, row, text);
        }
    text += frame_.lineEnd;
}

}  // namespace kw
