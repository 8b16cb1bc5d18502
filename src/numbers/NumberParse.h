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

// Stores a parsed decimal as single precision, rounding the exact decimal
// to nearest; raises error 6 when its magnitude is beyond the single range.
// The quick way where it applies, else the exact one. (A value computed in
// extended precision is stored by storeSingle.)
float storeDecimal(const ParsedNumber& number);

// The two ways, for the proofs that they agree. The quick one serves only a
// significand of at most 2^24 and a power of ten of at most 10 either way:
// both are then singles exactly, and one multiplication or division rounds
// the exact value once. None where it does not apply.
std::optional<float> storeDecimalQuickly(const ParsedNumber& number);
// The exact decimal rounded once by the C library (strtof).
float storeDecimalExactly(const ParsedNumber& number);

// parseNumber, then storeDecimal.
inline float parseSingle(const Text& text) { return storeDecimal(parseNumber(text)); }

}  // namespace kw
