// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numbers/Extended.h"
#include "numbers/Wide.h"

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

// The helpers below are inline: every masked field and free-format text
// calls them.

inline constexpr std::array<std::uint64_t, 20> powersOfTen = [] {
    std::array<std::uint64_t, 20> t{};
    t[0] = 1;
    for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
    return t;
}();

// 10^n for 0 <= n <= 19.
inline std::uint64_t powerOfTen(int n) { return powersOfTen[static_cast<std::size_t>(n)]; }

// The eight decimal digits of `value` < 10^8 as characters, the first in
// the lowest byte where the target is little-endian: both halves, their
// pairs and their digits split side by side in one word (each quotient by
// a multiply and a shift, exact for the ranges of the lanes).
inline std::uint64_t eightDigits(std::uint64_t value) {
    const std::uint64_t halves = value / 10000 | (value % 10000) << 32;               // 32-bit lanes, < 10^4
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;  // lane / 100
    const std::uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;           // 16-bit lanes, < 100
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;         // lane / 10
    std::uint64_t digits = (tens | (pairs - tens * 10) << 8) + 0x3030303030303030ull;
    if constexpr (std::endian::native == std::endian::big) digits = __builtin_bswap64(digits);
    return digits;
}

// Writes the `count` lowest decimal digits of `value` (leading zeros
// included) to `out`, which must have room for them.
inline void writeDigits(std::uint64_t value, int count, char* out) {
    while (count >= 8) {
        const std::uint64_t digits = eightDigits(value % 100'000'000);
        value /= 100'000'000;
        count -= 8;
        std::memcpy(out + count, &digits, 8);
    }
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char* p = out + count;
    while (count >= 2) {
        const auto pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        *--p = pairs[pair + 1];
        *--p = pairs[pair];
        count -= 2;
    }
    if (count) *--p = static_cast<char>('0' + value % 10);
}
void writeDigits(u128 value, int count, char* out);

// The number of decimal digits of `value` (1 for 0).
inline int decimalLength(std::uint64_t value) {
    // floor(log10 2^bits) from the bit width (1233 / 4096 is just above
    // log10 2), then one more unless the value is below that power.
    const int estimate = (std::bit_width(value | 1) * 1233) >> 12;
    return estimate + (value >= powersOfTen[static_cast<std::size_t>(estimate)] ? 1 : 0);
}

}  // namespace kw
