// SPDX-License-Identifier: MIT
#include "numbers/ExactText.h"

#include "numbers/ExtendedDigits.h"
#include "numbers/SingleDigits.h"

#include <array>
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

// The extended text is put together in registers, its characters in
// order from the lowest byte whatever the target's byte order, and goes to
// memory as whole words: copies of pieces read back from a buffer just
// written at odd offsets would wait for those stores.
constexpr std::uint64_t zeroCharacters = 0x3030303030303030ull;
constexpr std::uint64_t pointCharacters = 0x2E2E2E2E2E2E2E2Eull;

// eightDigits's word with its first character in the lowest byte.
std::uint64_t inOrder(std::uint64_t digits) {
    if constexpr (std::endian::native == std::endian::big) digits = __builtin_bswap64(digits);
    return digits;
}

void storeWord(char* at, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(at, &word, 8);
}

void storeHalfWord(char* at, std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    std::memcpy(at, &word, 4);
}

// byteMasks[16 + n]: the lowest n bytes of a word set, n clamped to 0..8,
// so that the masks of a position in three words are three loads.
constexpr auto byteMasks = [] {
    std::array<std::uint64_t, 41> masks{};
    for (int i = 0; i < 41; ++i) {
        const int n = i - 16;
        masks[static_cast<std::size_t>(i)] = n <= 0 ? 0 : n >= 8 ? ~0ull : (1ull << (8 * n)) - 1;
    }
    return masks;
}();

std::uint64_t lowBytes(int n) { return byteMasks[static_cast<std::size_t>(16 + n)]; }

// The 21 digits with a point after the first `point` (1 to 21) of them at
// `out`, 24 bytes written; the text ends after the last digit that is not
// a trailing zero, or at the point's place where no digit after it is kept.
// The digits come in three words, characters 0-7, 8-15 and 16-20, passed
// in registers.
char* writeWithPoint(std::uint64_t first, std::uint64_t second, std::uint64_t third, int point, int length,
                     char* out) {
    const std::uint64_t words[3] = {first, second, third};
    // The digits moved one character on, for those after the point.
    const std::uint64_t moved[3] = {first << 8, second << 8 | first >> 56, third << 8 | second >> 56};
    for (int w = 0; w < 3; ++w) {
        const std::uint64_t before = lowBytes(point - 8 * w), upToPoint = lowBytes(point + 1 - 8 * w);
        storeWord(out + 8 * w,
                  (words[w] & before) | (moved[w] & ~upToPoint) | (pointCharacters & (upToPoint ^ before)));
    }
    return out + (length > point ? length + 1 : point);
}

// Written straight to the caller's room, so that a row kept from row to row
// takes the text without a temporary or a check of its capacity per piece.
char* writeDecimalText(bool negative, int exponent, std::uint64_t significand, char* out) {
    *out = '-';
    out += negative ? 1 : 0;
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
    // The top word's three leading zeros shifted out.
    const std::uint64_t high = inOrder(eightDigits(top)), middle = inOrder(eightDigits(rest / 100'000'000)),
                        low = inOrder(eightDigits(rest % 100'000'000));
    const std::uint64_t first = high >> 24 | middle << 40, second = middle >> 24 | low << 40,
                        third = low >> 24;
    // The digits up to the last that is not a zero: a '0' is a zero byte
    // after the exclusive or, and the last character the highest byte.
    // The first character is never a zero.
    const auto kept = [](std::uint64_t differs) { return 8 - std::countl_zero(differs) / 8; };
    const int inLast = kept((third ^ zeroCharacters) & 0xFF'FFFF'FFFFull);  // characters 16-20
    const int inMiddle = kept(second ^ zeroCharacters);
    const int length =
        inLast != 0 ? 16 + inLast : (inMiddle != 0 ? 8 + inMiddle : kept(first ^ zeroCharacters));
    const int point = rounded.point;  // digits before the point

    if (point >= 1 && point <= extendedDigitCount)
        return writeWithPoint(first, second, third, point, length, out);
    if (point <= 0 && point >= -5) {
        // "0.", -point zeros, then the digits: all moved on by 2 - point
        // characters, 2 to 7, never a whole word.
        const int shift = 8 * (2 - point);
        const std::uint64_t lead = 0x3030303030302E30ull & ((1ull << shift) - 1);  // "0.000000"
        storeWord(out, lead | first << shift);
        storeWord(out + 8, second << shift | first >> (64 - shift));
        storeWord(out + 16, third << shift | second >> (64 - shift));
        storeHalfWord(out + 24, static_cast<std::uint32_t>(third >> (64 - shift)));  // at most 28 in all
        return out + 2 - point + length;
    }
    // Otherwise d.ddd e+-x.
    out = writeWithPoint(first, second, third, 1, length, out);
    const int shown = point - 1;
    *out++ = 'e';
    *out++ = shown < 0 ? '-' : '+';
    return std::to_chars(out, out + 8, shown < 0 ? -shown : shown).ptr;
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

char* writeExtendedText(const ExtendedBits& bits, char* out) {
    switch (bits.kind) {
        case ExtendedBits::Kind::zero: return bits.negative ? put("-0", 2, out) : put("0", 1, out);
        case ExtendedBits::Kind::infinite: return bits.negative ? put("-inf", 4, out) : put("inf", 3, out);
        case ExtendedBits::Kind::notANumber: return put("nan", 3, out);
        case ExtendedBits::Kind::finite: break;
    }
    return writeDecimalText(bits.negative, bits.exponent, bits.significand, out);
}

char* writeExtendedText(const Extended& value, char* out) {
    return writeExtendedText(binaryForm(value), out);
}

void appendExtendedText(const Extended& value, std::string& out) {
    char buffer[longestExtendedText];
    out.append(buffer, writeExtendedText(value, buffer));
}

}  // namespace kw
