#pragma once
#include <cstdint>

#include "console/Extended.h"

namespace kw {

// The exact decimal expansion of a finite non-zero extended value, rounded to
// 18 significant digits with ties to even: |value| is about
// 0.d1 d2 ... d18 x 10^pointPosition, the digits held as one integer.
// Worked out from the binary form with integer arithmetic alone, so every
// target gives the same digits.
struct Decimal18 {
    std::uint64_t significand;  // 10^17 <= significand < 10^18
    int pointPosition;          // P: the number of digits before the point
};

// `bits` must be finite and non-zero.
Decimal18 roundedDecimal18(const ExtendedBits& bits);

// 10^n for 0 <= n <= 19.
std::uint64_t powerOfTen(int n);

// Writes the `count` lowest decimal digits of `value` (leading zeros
// included) to `out`, which must have room for them.
void writeDigits(std::uint64_t value, int count, char* out);

// The number of decimal digits of `value` (1 for 0).
int decimalLength(std::uint64_t value);

} // namespace kw
