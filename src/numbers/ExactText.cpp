// SPDX-License-Identifier: MIT
#include "numbers/ExactText.h"

#include "numbers/ExtendedDigits.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace kw {

namespace {

template <typename Number>
void appendShortestText(Number value, std::string& out) {
    char buffer[64];
    const auto [end, problem] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (problem == std::errc{}) out.append(buffer, end);
}

// Appended piece by piece, never through a temporary, so that a row kept
// from row to row takes the text without allocating.
void appendDecimalText(bool negative, int exponent, std::uint64_t significand, std::string& out) {
    if (negative) out += '-';
    if (significand == 0) {
        out += '0';
        return;
    }
    const RoundedDigits rounded = extendedDigits(significand, exponent);
    char digits[extendedDigitCount];
    writeDigits(rounded.digits, extendedDigitCount, digits);
    int length = extendedDigitCount;
    while (length > 0 && digits[length - 1] == '0') --length;
    const int point = rounded.point;  // digits before the point
    const auto count = [](int n) { return static_cast<std::size_t>(n); };

    // Plain decimals where they stay short, otherwise d.ddd e+-x.
    if (point > extendedDigitCount || point < -5) {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits + 1, count(length - 1));
        }
        const int shown = point - 1;
        out += shown < 0 ? "e-" : "e+";
        char power[16];
        const auto written = std::to_chars(power, power + sizeof power, shown < 0 ? -shown : shown);
        out.append(power, written.ptr);
        return;
    }
    if (point <= 0) {
        out += "0.";
        out.append(count(-point), '0');
        out.append(digits, count(length));
    } else if (point >= length) {
        out.append(digits, count(length));
        out.append(count(point - length), '0');
    } else {
        out.append(digits, count(point));
        out += '.';
        out.append(digits + point, count(length - point));
    }
}

}  // namespace

void appendShortestSingleText(float value, std::string& out) { appendShortestText(value, out); }

Text shortestSingleText(float value) {
    Text text;
    appendShortestSingleText(value, text);
    return text;
}

void appendExtendedText(const Extended& value, std::string& out) {
    const ExtendedBits bits = binaryForm(value);
    switch (bits.kind) {
        case ExtendedBits::Kind::zero: out += bits.negative ? "-0" : "0"; return;
        case ExtendedBits::Kind::infinite: out += bits.negative ? "-inf" : "inf"; return;
        case ExtendedBits::Kind::notANumber: out += "nan"; return;
        case ExtendedBits::Kind::finite: break;
    }
    appendDecimalText(bits.negative, bits.exponent, bits.significand, out);
}

}  // namespace kw
