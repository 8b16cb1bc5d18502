// SPDX-License-Identifier: MIT
#include "numbers/ExactText.h"

#include "numbers/ExtendedDigits.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace kw {

namespace {

char* put(const char* text, std::size_t length, char* out) {
    std::memcpy(out, text, length);
    return out + length;
}

// Written straight to the caller's room, so that a row kept from row to row
// takes the text without a temporary or a check of its capacity per piece.
char* writeDecimalText(bool negative, int exponent, std::uint64_t significand, char* out) {
    if (negative) *out++ = '-';
    if (significand == 0) {
        *out++ = '0';
        return out;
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
        *out++ = digits[0];
        if (length > 1) {
            *out++ = '.';
            out = put(digits + 1, count(length - 1), out);
        }
        const int shown = point - 1;
        *out++ = 'e';
        *out++ = shown < 0 ? '-' : '+';
        return std::to_chars(out, out + 8, shown < 0 ? -shown : shown).ptr;
    }
    if (point <= 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', count(-point));
        out += -point;
        return put(digits, count(length), out);
    }
    if (point >= length) {
        out = put(digits, count(length), out);
        std::memset(out, '0', count(point - length));
        return out + (point - length);
    }
    out = put(digits, count(point), out);
    *out++ = '.';
    return put(digits + point, count(length - point), out);
}

}  // namespace

char* writeShortestSingleText(float value, char* out) {
    const auto [end, problem] = std::to_chars(out, out + longestSingleText, value);
    return problem == std::errc{} ? end : out;
}

void appendShortestSingleText(float value, std::string& out) {
    char buffer[longestSingleText];
    out.append(buffer, writeShortestSingleText(value, buffer));
}

Text shortestSingleText(float value) {
    Text text;
    appendShortestSingleText(value, text);
    return text;
}

char* writeExtendedText(const Extended& value, char* out) {
    const ExtendedBits bits = binaryForm(value);
    switch (bits.kind) {
        case ExtendedBits::Kind::zero: return bits.negative ? put("-0", 2, out) : put("0", 1, out);
        case ExtendedBits::Kind::infinite: return bits.negative ? put("-inf", 4, out) : put("inf", 3, out);
        case ExtendedBits::Kind::notANumber: return put("nan", 3, out);
        case ExtendedBits::Kind::finite: break;
    }
    return writeDecimalText(bits.negative, bits.exponent, bits.significand, out);
}

void appendExtendedText(const Extended& value, std::string& out) {
    char buffer[longestExtendedText];
    out.append(buffer, writeExtendedText(value, buffer));
}

}  // namespace kw
