/*
 * Writes floating-point values as text that does not depend on the locale. Singles go straight
 * through std::to_chars. Extended values are split into sign, exponent and significand; special
 * kinds get fixed words, and finite ones are rounded to extendedDigitCount digits, stripped of
 * trailing zeros and laid out by the position of the point.
 */
#include "console/ExactText.h"

#include "console/ExtendedDigits.h"

#include <charconv>
#include <string>

namespace kw {

namespace {

template <typename Number>
Text shortestText(Number value) {
    char buffer[64];
    const auto [end, problem] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (problem != std::errc{}) return Text();
    return Text(buffer, end);
}

}  // namespace

Text shortestSingleText(float value) { return shortestText(value); }

Text extendedDecimalText(bool negative, int exponent, std::uint64_t significand) {
    const Text sign = negative ? "-" : "";
    if (significand == 0) return sign + "0";
    const RoundedDigits rounded = extendedDigits(significand, exponent);
    char written[extendedDigitCount];
    writeDigits(rounded.digits, extendedDigitCount, written);
    std::string digits(written, extendedDigitCount);
    const int point = rounded.point;  // digits before the point
    // The digits are not all zero, because a zero significand has already returned, so at least
    // one digit is left.
    digits.erase(digits.find_last_not_of('0') + 1);

    // Plain decimals where they stay short, otherwise d.ddd e+-x.
    const int length = static_cast<int>(digits.size());
    // One digit stands before the point here, so the exponent shown is point - 1: digits 15 with
    // point -9 give 1.5e-10.
    if (point > extendedDigitCount || point < -5) {
        Text text = sign + digits.substr(0, 1);
        // Appended piece by piece: "." plus a temporary trips a false
        // -Wrestrict in GCC 12 at -O3.
        if (length > 1) {
            text += '.';
            text += digits.substr(1);
        }
        const int shown = point - 1;
        return text + (shown < 0 ? "e-" : "e+") + std::to_string(shown < 0 ? -shown : shown);
    }
    // Digits 15 give 0.0015 with point -2, 150 with point 3 and 1.5 with point 1.
    if (point <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    if (point >= length) return sign + digits + std::string(static_cast<std::size_t>(point - length), '0');
    return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
}

Text extendedText(const Extended& value) {
    const ExtendedBits bits = binaryForm(value);
    switch (bits.kind) {
        case ExtendedBits::Kind::zero: return bits.negative ? "-0" : "0";
        case ExtendedBits::Kind::infinite: return bits.negative ? "-inf" : "inf";
        case ExtendedBits::Kind::notANumber: return "nan";
        case ExtendedBits::Kind::finite: break;
    }
    return extendedDecimalText(bits.negative, bits.exponent, bits.significand);
}

}  // namespace kw
