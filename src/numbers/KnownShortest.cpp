// SPDX-License-Identifier: MIT
#include "numbers/KnownShortest.h"

#include <array>
#include <bit>
#include <cstdint>

#include "numbers/ExactDecimal.h"
#include "numbers/NumberParse.h"
#include "numbers/PlainDecimal.h"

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

// 5^0 to 5^27: all below 2^63.
constexpr auto powersOfFive = [] {
    std::array<std::uint64_t, 28> powers{};
    powers[0] = 1;
    for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 5;
    return powers;
}();

// Whether 10^exponent is more than the step from the value's magnitude to
// the next single up, 2^(E-150) for a biased exponent E (subnormals:
// 2^-149): then no other decimal of the text's grid is within a step of it.
// Exactly, in whole numbers: 10^e = 2^e x 5^e.
bool gridStepIsWider(int exponent, std::uint32_t bits) {
    const int biased = static_cast<int>((bits >> 23) & 0xff);
    const int power = (biased == 0 ? 1 : biased) - 150;  // the step is 2^power
    // 5^e against 2^(power - e), or for e < 0, 2^(e - power) against 5^-e.
    const int fives = exponent < 0 ? -exponent : exponent;
    if (fives >= static_cast<int>(powersOfFive.size())) return exponent > 0;  // beyond any text tried here
    const std::uint64_t five = powersOfFive[static_cast<std::size_t>(fives)];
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
    ParsedNumber number;
    // At most 18 digits: no overflow to raise.
    return readPlainDecimal(text, number) &&
           std::bit_cast<std::uint32_t>(storeDecimal(number)) == std::bit_cast<std::uint32_t>(value) &&
           isShortestSingleText(text, number, value);
}

bool isShortestSingleText(std::string_view text, const ParsedNumber& number, float value) {
    if (number.significand == 0) return false;
    // As the shortest text writes it: no zero before the digits but the one
    // before a point, no point without digits on both sides of it, no zero
    // at the end of a fraction (its digits are the exponent's, a whole
    // number's trailing zeros not).
    const std::size_t first = number.negative ? 1 : 0;
    if (text[first] == '.' || (text[first] == '0' && text[first + 1] != '.') || text.back() == '.')
        return false;
    if (number.exponent < 0 && text.back() == '0') return false;
    const bool negative = number.negative;
    std::uint64_t significand = number.significand;
    int exponent = number.exponent;  // of the last digit
    if (exponent == 0) {
        // A whole number: its trailing zeros are the exponent's.
        std::size_t zeros = 0;
        while (text[text.size() - 1 - zeros] == '0') ++zeros;
        if (zeros > 0) {
            if (zeros >= powersOfTen.size()) return false;
            significand /= powersOfTen[zeros];
            exponent = static_cast<int>(zeros);
        }
    }
    const int digits = decimalLength(significand);  // significant digits
    if (digits > mostDigits) return false;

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

    // The text reads to the value, as the caller stored it.
    const auto bits = std::bit_cast<std::uint32_t>(value);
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
