// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>

#include "base/Text.h"

namespace kw {

// The number a reply text begins with, as read by parseNumber: kept as the
// decimal it denotes so that the store to single precision rounds the exact
// value once.
struct ParsedNumber {
    bool negative = false;
    std::uint64_t significand = 0;  // at most 18 decimal digits
    int exponent = 0;               // value = significand x 10^exponent
    // Set when the decimal exponent reached +4933: the value is 2^127.
    bool saturated = false;
    // Whether any mantissa digit was read (otherwise the value is 0).
    bool hasDigits = false;
    // Where reading stopped (index into the text).
    std::size_t stop = 0;
};

ParsedNumber parseNumber(const Text& text);

// The two ways of storing a parsed decimal, for the proofs that they agree.
// The quick one serves only a significand of at most 2^24 and a power of
// ten of at most 10 either way: both are then singles exactly, and one
// multiplication or division rounds the exact value once. None where it
// does not apply. Inline, with storeDecimal: a batch stores every value of
// every case.
inline std::optional<float> storeDecimalQuickly(const ParsedNumber& number) {
    // 10^0 to 10^10: 5^10 < 2^24, so each is a single exactly.
    static constexpr float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    constexpr int largestPower = 10;
    if (number.saturated || number.significand == 0 || number.significand > (std::uint64_t{1} << 24) ||
        number.exponent < -largestPower || number.exponent > largestPower)
        return std::nullopt;
    // Both operands exact, so the one operation rounds the exact value once.
    // Where the operation is done in a wider format (x87), that format has
    // more than 2 x 24 + 2 bits, so rounding to it and then to single gives
    // the same single.
    const auto significand = static_cast<float>(number.significand);
    const float power = powers[number.exponent < 0 ? -number.exponent : number.exponent];
    const float magnitude = number.exponent < 0 ? significand / power : significand * power;
    return number.negative ? -magnitude : magnitude;
}
// The exact decimal rounded once by the C library (strtof).
float storeDecimalExactly(const ParsedNumber& number);

// Stores a parsed decimal as single precision, rounding the exact decimal
// to nearest; raises error 6 when its magnitude is beyond the single range.
// The quick way where it applies, else the exact one. (A value computed in
// extended precision is stored by storeSingle.)
inline float storeDecimal(const ParsedNumber& number) {
    if (const std::optional<float> quick = storeDecimalQuickly(number)) return *quick;
    return storeDecimalExactly(number);
}

// parseNumber, then storeDecimal.
inline float parseSingle(const Text& text) { return storeDecimal(parseNumber(text)); }

}  // namespace kw
