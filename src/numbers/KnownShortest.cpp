// SPDX-License-Identifier: MIT
#include "numbers/KnownShortest.h"

#include <bit>
#include <cstdint>

#include "numbers/NumberParse.h"

namespace kw {

namespace {

// A shortest single text has at most 9 significant digits.
constexpr int mostDigits = 9;

bool reads(bool negative, std::uint64_t significand, int exponent, std::uint32_t bits) {
    ParsedNumber number;
    number.negative = negative;
    number.significand = significand;
    number.exponent = exponent;
    number.hasDigits = true;
    return std::bit_cast<std::uint32_t>(storeDecimal(number)) == bits;
}

// Whether 10^exponent is more than the step from the value's magnitude to
// the next single up, 2^(E-150) for a biased exponent E (subnormals:
// 2^-149): then no other decimal of the text's grid is within a step of it.
// Exactly, in whole numbers: 10^e = 2^e x 5^e.
bool gridStepIsWider(int exponent, std::uint32_t bits) {
    const int biased = static_cast<int>((bits >> 23) & 0xff);
    const int power = (biased == 0 ? 1 : biased) - 150;  // the step is 2^power
    // 5^e against 2^(power - e), or for e < 0, 2^(e - power) against 5^-e.
    const int fives = exponent < 0 ? -exponent : exponent;
    if (fives > 27) return exponent > 0;  // beyond any text tried here
    std::uint64_t five = 1;
    for (int k = 0; k < fives; ++k) five *= 5;
    const int twos = exponent < 0 ? exponent - power : power - exponent;
    if (exponent >= 0) return twos < 0 || (twos < 63 && five > (std::uint64_t{1} << twos));
    return twos >= 63 || (twos >= 0 && (std::uint64_t{1} << twos) > five);
}

int decimalDigits(int n) {
    int count = 1;
    while (n >= 10) n /= 10, ++count;
    return count;
}

}  // namespace

// The text is m x 10^e with m of d digits and no trailing zero. The decimals
// that read to the value are one interval around it, as reading rounds the
// exact decimal once to nearest. Where neither (m - 1) x 10^e nor
// (m + 1) x 10^e is in it (for m = 1, 9 x 10^(e-1) below), m x 10^e is its
// only decimal of at most d digits: any other one on the grid of 10^e is at
// least a step away, and one of a finer grid with at most d digits is below
// 10^(d-1+e), under the lower neighbour. So the shortest digits are the
// text's, with no tie to break. The text is then the fixed form of those
// digits, which is the one written unless the exponent form is shorter
// (a tie goes to the fixed form). Of the fixed texts of one length the
// nearest is written: for a fraction the grid's only one, for a whole
// number given with trailing zeros only the value itself.
bool isShortestSingleText(std::string_view text, float value) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    const auto isDigit = [&](std::size_t at) {
        return at < text.size() && text[at] >= '0' && text[at] <= '9';
    };
    if (!isDigit(i)) return false;
    std::uint64_t significand = 0;
    int digits = 0;    // significant digits
    int exponent = 0;  // of the last digit
    int trailingZeros = 0;
    if (text[i] == '0') {
        // "0" only before a point: a whole zero is not tried.
        ++i;
        if (i == text.size() || text[i] != '.') return false;
    } else {
        for (; isDigit(i); ++i) {
            if (++digits > mostDigits) return false;
            significand = significand * 10 + static_cast<std::uint64_t>(text[i] - '0');
            trailingZeros = text[i] == '0' ? trailingZeros + 1 : 0;
        }
    }
    if (i < text.size()) {
        if (text[i] != '.') return false;
        ++i;
        if (!isDigit(i)) return false;
        for (; isDigit(i); ++i) {
            --exponent;
            if (significand == 0 && text[i] == '0') continue;  // leading zeros after "0."
            if (++digits > mostDigits) return false;
            significand = significand * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
        if (i != text.size() || text[i - 1] == '0') return false;
        if (significand == 0) return false;
    } else {
        // A whole number: its trailing zeros are the exponent's.
        for (; trailingZeros > 0; --trailingZeros, --digits, ++exponent) significand /= 10;
    }

    // The exponent form: d[.ddd]e+XX, at least two exponent digits.
    const int shown = exponent + digits - 1;
    const int magnitude = shown < 0 ? -shown : shown;
    const std::size_t exponentLength =
        (negative ? 1u : 0u) + static_cast<std::size_t>(digits) + (digits > 1 ? 1u : 0u) + 2u +
        static_cast<std::size_t>(magnitude < 10 ? 2 : decimalDigits(magnitude));
    if (text.size() > exponentLength) return false;

    // Whole numbers of the same length that read to the value are all of
    // its fixed length, the nearest one written: the text only where it is
    // the value exactly (at most 15 digits here, exact in a double).
    if (exponent > 0) {
        std::uint64_t whole = significand;
        for (int k = 0; k < exponent; ++k) whole *= 10;
        if (static_cast<double>(value) != (negative ? -1.0 : 1.0) * static_cast<double>(whole)) return false;
    }

    const auto bits = std::bit_cast<std::uint32_t>(value);
    if (!reads(negative, significand, exponent, bits)) return false;
    // The interval is less than the step above the value wide: where the
    // grid's step (for m = 1, below, a tenth of it) is more, no neighbour
    // is in it.
    if (gridStepIsWider(significand == 1 ? exponent - 1 : exponent, bits)) return true;
    if (significand == 1 ? reads(negative, 9, exponent - 1, bits)
                         : reads(negative, significand - 1, exponent, bits))
        return false;
    return !reads(negative, significand + 1, exponent, bits);
}

}  // namespace kw
