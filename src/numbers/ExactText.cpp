// SPDX-License-Identifier: MIT
#include "numbers/ExactText.h"

#include "numbers/ExtendedDigits.h"
#include "numbers/SingleDigits.h"

#include <bit>
#include <charconv>
#include <cmath>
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
    // 10^20 <= digits < 10^21 < 2^70: the top five digits are
    // floor(floor(digits / 2^16) / 5^16), in 64-bit arithmetic, and the
    // other sixteen two words of eight.
    static_assert(extendedDigitCount == 21);
    const auto top = static_cast<std::uint64_t>(rounded.digits >> 16) / 152'587'890'625ull;
    const auto rest = static_cast<std::uint64_t>(rounded.digits - u128{top} * powerOfTen(16));
    const std::uint64_t words[3] = {eightDigits(top), eightDigits(rest / 100'000'000),
                                    eightDigits(rest % 100'000'000)};
    char all[24];
    std::memcpy(all, words, sizeof all);
    const char* const digits = all + 3;  // the top word's three leading zeros
    // The trailing zeros, a word at a time: a '0' is a zero byte after the
    // exclusive or, and the last character is the word's highest byte
    // where the target is little-endian.
    int length = extendedDigitCount;
    for (int w = 2; w >= 0; --w) {
        const std::uint64_t zeros = words[w] ^ 0x3030303030303030ull;
        const int trailing =
            (std::endian::native == std::endian::little ? std::countl_zero(zeros) : std::countr_zero(zeros)) /
            8;
        length -= trailing;
        if (trailing < 8) break;
    }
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

// The nine lowest decimal digits of `value` at `out`, and room after them
// for a fixed-size copy of sixteen.
void writeNineDigits(std::uint64_t value, char* out) {
    out[0] = static_cast<char>('0' + value / 100'000'000 % 10);
    const std::uint64_t rest = eightDigits(value % 100'000'000);
    std::memcpy(out + 1, &rest, 8);
}

// digits x 10^exponent (the shortest digits of `value`) in the library's
// shortest form: plain where that is no longer than d.ddde+-xx, which it is
// otherwise. A plain whole number is as many characters whatever its
// digits, so it shows the value's own: only a whole number has shortest
// digits that end in zeros before the point. The text is put together with
// copies of a fixed size in `text`, whose first longestSingleText
// characters are the result.
int shortestForm(float value, const SingleDigits& decimal, char* text) {
    const int length = decimalLength(decimal.digits);  // at most nine
    const int exponent = decimal.exponent;
    const int shown = exponent + length - 1;  // of the first digit
    const int scientific = length + (length > 1 ? 1 : 0) + 2 + (shown <= -100 || shown >= 100 ? 3 : 2);
    const int plain = exponent >= 0 ? length + exponent : (length + exponent > 0 ? length + 1 : 2 - exponent);
    char nine[32]{};
    writeNineDigits(decimal.digits, nine);
    const char* digits = nine + 9 - length;
    if (plain <= scientific) {
        if (exponent >= 0) {
            const auto whole = static_cast<std::uint64_t>(value);
            if (whole >= 1'000'000'000) {
                const int wholeLength = decimalLength(whole);
                writeDigits(whole, wholeLength, text);
                return wholeLength;
            }
            writeNineDigits(whole, nine);
            const int wholeLength = decimalLength(whole);
            std::memcpy(text, nine + 9 - wholeLength, 16);
            return wholeLength;
        }
        const int whole = length + exponent;  // digits before the point
        if (whole > 0) {
            std::memcpy(text, digits, 16);
            text[whole] = '.';
            std::memcpy(text + whole + 1, digits + whole, 16);
            return plain;
        }
        std::memset(text, '0', 16);
        text[1] = '.';
        std::memcpy(text + 2 - whole, digits, 16);
        return plain;
    }
    text[0] = digits[0];
    text[1] = '.';
    std::memcpy(text + 2, digits + 1, 16);
    char* out = text + (length > 1 ? length + 1 : 1);
    *out++ = 'e';
    *out++ = shown < 0 ? '-' : '+';
    const int magnitude = shown < 0 ? -shown : shown;  // below 100 in the integer way's range
    out[0] = static_cast<char>('0' + magnitude / 10);
    out[1] = static_cast<char>('0' + magnitude % 10);
    return static_cast<int>(out + 2 - text);
}

// A whole number below 2^24 with at most three trailing zeros: every such
// number is a single a unit or less from its neighbours, so its shortest
// digits are its own without the trailing zeros, and d.ddde+xx is longer
// than the plain number. The rest (five zeros or more make the exponent
// form the shorter) go the general way. A table's swept distance is most
// often one.
bool plainWhole(float magnitude, char* out, char*& end) {
    if (!(magnitude >= 1 && magnitude < 16777216.0f)) return false;
    const auto whole = static_cast<std::uint32_t>(magnitude);
    if (static_cast<float>(whole) != magnitude || whole % 10000 == 0) return false;
    const int length = decimalLength(whole);  // at most eight
    char eight[16]{};
    const std::uint64_t digits = eightDigits(whole);
    std::memcpy(eight, &digits, 8);
    std::memcpy(out, eight + 8 - length, 8);
    end = out + length;
    return true;
}

}  // namespace

char* writeShortestSingleText(float value, char* out) {
    const float magnitude = std::fabs(value);
    const bool negative = std::signbit(value);
    if (char* end; plainWhole(magnitude, out + (negative ? 1 : 0), end)) {
        if (negative) *out = '-';
        return end;
    }
    SingleDigits decimal;
    if (shortestSingleDigits(magnitude, decimal)) {
        char text[64];
        const int length = shortestForm(magnitude, decimal, text);
        if (negative) *out++ = '-';
        std::memcpy(out, text, longestSingleText - 1);  // the longest without its sign
        return out + length;
    }
    // Zero, the largest and the smallest magnitudes, infinities and NaN.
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
