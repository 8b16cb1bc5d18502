// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numbers/NumberParse.h"

namespace kw {

// A whole text that is a plain decimal: an optional minus, digits with at
// most one point among or before them, at most 18 digits in all ("0.5",
// "-12", "100.25", ".5", "5."). Read into `number` exactly as parseNumber
// reads it, but without its other forms; false for any other text (which
// parseNumber may still read), `number` then as it was.
// Inline: a batch reads every value of every case so.
inline bool readPlainDecimal(std::string_view text, ParsedNumber& number) {
    // Eighteen digits at most, so that every digit is kept, as parseNumber
    // keeps them, and the decimal exponent is far from where it saturates.
    constexpr std::size_t mostDigits = 18;
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    if (text.size() - i > mostDigits + 1) return false;  // too long however it is made
    std::uint64_t significand = 0;
    const std::size_t start = i;
    const auto digitsFrom = [&] {
        for (; i < text.size(); ++i) {
            const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
            if (digit > 9) break;
            significand = significand * 10 + digit;
        }
    };
    digitsFrom();
    const std::size_t whole = i - start;
    const bool point = i < text.size() && text[i] == '.';
    if (point) ++i;
    const std::size_t afterPoint = i;
    digitsFrom();
    const std::size_t fraction = i - afterPoint;
    // Nothing after the digits; one digit at least, eighteen at most.
    if (i != text.size() || whole + fraction == 0 || whole + fraction > mostDigits) return false;
    number = ParsedNumber{};
    number.hasDigits = true;
    number.negative = negative;
    number.stop = text.size();
    // A zero keeps its sign and no exponent, as parseNumber gives it.
    if (significand == 0) return true;
    number.significand = significand;
    number.exponent = -static_cast<int>(fraction);
    return true;
}

}  // namespace kw
