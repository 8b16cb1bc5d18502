#include "script/CsvOutput.h"

#include <bit>
#include <charconv>

#include "numbers/ExactText.h"

namespace kw {

void CsvRows::header() {
    if (frame_.header) out_.write(csvHeader(columns_, frame_.faultColumns) + frame_.lineEnd);
}

void CsvRows::appendColumn(std::size_t index, const CsvColumn& column, const FocusRow& row,
                           std::string& text) {
    switch (column.form) {
        case CsvForm::single:
            if (const std::optional<float> value = column.single(row)) {
                SingleText& single = singles_[index];
                const auto bits = std::bit_cast<std::uint32_t>(*value);
                if (!single.made || single.bits != bits) {
                    single.text.clear();
                    appendShortestSingleText(*value, single.text);
                    single.bits = bits;
                    single.made = true;
                }
                text += single.text;
            }
            break;
        case CsvForm::extended:
            if (const std::optional<Extended> value = column.extended(row)) appendExtendedText(*value, text);
            break;
        case CsvForm::number:
            if (const std::optional<int> value = column.number(row)) {
                char digits[12];
                const auto end = std::to_chars(digits, digits + sizeof digits, *value).ptr;
                text.append(digits, end);
            }
            break;
        case CsvForm::words:
            if (const char* words = column.words(row)) text += words;
            break;
    }
}

void CsvRows::row(const FocusRow& row) {
    row_.clear();
    append(row, row_);
    out_.write(row_);
}

void CsvRows::append(const FocusRow& row, std::string& text) {
    text += frame_.prefix;
    std::size_t index = 0;
    for (const CsvColumn& column : columns_) {
        if (index > 0) text += ',';
        appendColumn(index++, column, row, text);
    }
    if (frame_.faultColumns)
        for (const CsvColumn& column : csvFaultColumns) {
            text += ',';
            appendColumn(index++, column, row, text);
        }
    text += frame_.lineEnd;
}

}  // namespace kw
