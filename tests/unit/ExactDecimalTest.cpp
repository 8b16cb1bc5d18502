// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "numbers/ExactDecimal.h"

namespace kw {
namespace {

// The one exact decimal at the digit counts its users ask for and beyond:
// ties to even, the carry that moves the point, magnitudes for each of its
// ways (the 64-bit product, the division by a power of five, the big
// numbers) and significands not normalised. Expected digits from exact
// rational arithmetic (Python's Fraction).
TEST(ExactDecimal, RoundsToAnyDigitCountWithTiesToEven) {
    struct Case {
        std::uint64_t significand;
        int exponent;
        int digitCount;
        const char* digits;
        int point;
    };
    // clang-format off
    const Case cases[] = {
        {1ull, 0, 1, "1", 1},  // one
        {5ull, -1, 1, "2", 1},  // 2.5, a tie, stays even
        {7ull, -1, 1, "4", 1},  // 3.5, a tie, goes up to even
        {3ull, -1, 1, "2", 1},  // 1.5, unnormalised
        {19ull, -1, 1, "1", 2},  // 9.5: up, and the point moves
        {199ull, -1, 2, "10", 3},  // 99.5: up, and the point moves
        {25ull, 0, 1, "2", 2},  // 25, a tie in whole numbers
        {1000000000000000001ull, -1, 18, "500000000000000000", 18},  // tie at 18, even kept
        {1000000000000000003ull, -1, 18, "500000000000000002", 18},  // tie at 18, up
        {9999999999999999999ull, 0, 18, "100000000000000000", 20},  // 18 nines carried
        {18446744073709551615ull, 0, 19, "1844674407370955162", 20},  // tie at 19 in 64 bits
        {18446744073709551615ull, 0, 20, "18446744073709551615", 20},  // exact at 20
        {9223372036854775808ull, 1, 21, "184467440737095516160", 20},  // 2^64 at 21
        {9223372036854775808ull, 7, 21, "118059162071741130342", 22},  // 2^70 at 21
        {8000000000000000001ull, -3, 21, "100000000000000000012", 19},  // tie at 21, even kept
        {8000000000000000003ull, -3, 21, "100000000000000000038", 19},  // tie at 21, up
        {9223372036854775808ull, 937, 18, "107150860718626732", 302},  // 2^1000 at 18
        {9223372036854775808ull, 937, 21, "107150860718626732095", 302},  // 2^1000 at 21
        {9223372036854775808ull, -1063, 21, "933263618503218878990", -301},  // 2^-1000 at 21
        {18446744073709551615ull, 16320, 21, "118973149535723176502", 4933},  // largest extended at 21
        {9223372036854775808ull, -16508, 21, "364519953188247460253", -4950},  // smallest extended at 21
        {18446744073709551615ull, -200, 36, "114794370197489014443848912185248788", -40},  // 36 digits
        {12345ull, 200, 36, "198376501563772349515655220299516523", 65},  // 36 digits, large
        {18446744073709551615ull, -64, 36, "999999999999999999945789891375724778", 0},  // just below one at 36
    };
    // clang-format on
    for (const Case& c : cases) {
        const RoundedDecimal rounded = roundedDecimal(c.significand, c.exponent, c.digitCount);
        char written[largestDigitCount];
        writeDigits(rounded.digits, c.digitCount, written);
        const std::string digits(written, static_cast<std::size_t>(c.digitCount));
        EXPECT_EQ(digits, c.digits) << c.significand << " x 2^" << c.exponent << " to " << c.digitCount;
        EXPECT_EQ(rounded.point, c.point) << c.significand << " x 2^" << c.exponent << " to " << c.digitCount;
        // Exactly digitCount digits: an extra or a missing one would hide
        // in the text above.
        u128 lowest = 1;
        for (int i = 1; i < c.digitCount; ++i) lowest *= 10;
        EXPECT_TRUE(rounded.digits >= lowest && rounded.digits / 10 < lowest) << c.digits;
    }
}

}  // namespace
}  // namespace kw
