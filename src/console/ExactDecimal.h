#pragma once
#include <cstdint>

#include "console/Extended.h"
#include "console/Wide.h"

namespace kw {

// The exact decimal expansion of significand x 2^exponent (significand > 0),
// rounded to `digitCount` significant digits with ties to even: the value is
// about 0.d1 d2 ... dN x 10^point, the N digits held as one integer,
// 10^(N-1) <= digits < 10^N. Worked out from the binary form with integer
// arithmetic alone, so every target gives the same digits.
struct RoundedDecimal {
    u128 digits = 0;
    int point = 0;  // the number of digits before the point
};

constexpr int largestDigitCount = 36;  // 10^(N+1) stays below 2^128

// 1 <= digitCount <= largestDigitCount.
RoundedDecimal roundedDecimal(std::uint64_t significand, int exponent, int digitCount);

// The free format's and the masked fields' 18 digits, in one 64-bit integer.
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
void writeDigits(u128 value, int count, char* out);

// The number of decimal digits of `value` (1 for 0).
int decimalLength(std::uint64_t value);

} // namespace kw
