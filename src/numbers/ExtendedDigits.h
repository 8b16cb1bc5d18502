// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <bit>
#include <cstdint>

#include "numbers/ExactDecimal.h"

namespace kw {

// 21 significant digits tell any two values with 64-bit significands apart.
constexpr int extendedDigitCount = 21;

using RoundedDigits = RoundedDecimal;

// Both ways below are inline, for every CSV row's two extended texts: the
// digits stay in registers rather than going out through memory and being
// read back at once (in wider pieces than they were written in, which
// waits for the stores).
#if defined(__SIZEOF_INT128__)

namespace extended_digits {

// The binades [2^b, 2^(b+1)) of the values the fixed-width way can reach.
// A binade is less than a factor of ten wide, so it holds at most one
// power of ten: its values have `point` digits before the point, one more
// from the first significand (top bit set) above `below` on. That gives
// the point exactly, without a guess to try.
constexpr int lowestBinade = -64;
constexpr int highestBinade = 69;
struct Binade {
    std::uint64_t below = 0;  // the largest significand below 10^point
    int point = 0;
};
extern const std::array<Binade, highestBinade - lowestBinade + 1> binades;

constexpr int largestFivePower = 27;  // 5^27 < 2^64
extern const std::array<std::uint64_t, largestFivePower + 1> fivePowers;

// The values below 10^-7, where 10^p needs two words.
bool smallestDigits(std::uint64_t significand, int exponent, int point, RoundedDigits& out);

}  // namespace extended_digits

// significand x 2^exponent (significand > 0) rounded to 21 significant
// digits, ties to even, in fixed-width integer arithmetic: the value is
// close to digits x 10^(point - 21), with 10^20 <= digits < 10^21. False
// where the value is beyond what the fixed-width products cover (below
// about 10^-18, or from 10^21 on) and on targets without a 128-bit integer
// of the compiler's own; `extendedDigits` then takes the general way.
inline bool roundedExtendedDigits(std::uint64_t significand, int exponent, RoundedDigits& out) {
    using namespace extended_digits;
    using U128 = unsigned __int128;
    if (significand == 0) return false;
    const int shift = std::countl_zero(significand);
    const std::uint64_t m = significand << shift;
    const int e = exponent - shift;
    const int binade = e + 63;
    if (binade < lowestBinade || binade > highestBinade) return false;
    const Binade& entry = binades[static_cast<std::size_t>(binade - lowestBinade)];
    int point = entry.point + (m > entry.below ? 1 : 0);
    const int p = extendedDigitCount - point;
    if (p < 0) return false;
    if (p > largestFivePower) return smallestDigits(m, e, point, out);
    // floor(value x 10^p), 10^20 <= whole < 10^21, from value x 10^p =
    // m x 5^p x 2^(e + p): one 64 x 64-bit product. Its shift is below 61
    // (the product has at most 127 bits, whole at least 67), so what it
    // drops lies in the low word.
    const U128 product = U128{m} * fivePowers[static_cast<std::size_t>(p)];
    const int s = -(e + p);
    U128 whole;
    if (s <= 0) [[unlikely]] {
        whole = product << -s;
    } else {
        whole = product >> s;
        const std::uint64_t rest = static_cast<std::uint64_t>(product) & ((std::uint64_t{1} << s) - 1);
        const std::uint64_t half = std::uint64_t{1} << (s - 1);
        // Above half, or a tie with an odd whole: ties to even.
        if (rest + static_cast<std::uint64_t>(whole & 1) > half) ++whole;
    }
    // 21 nines rounding up: no 64-bit significand lies within half a unit
    // below 10^21 at any scale this covers (the values there are tens of
    // units apart), so this only keeps the function whole.
    constexpr U128 twentyOneDigits = U128{powersOfTen[19]} * 100;
    if (whole == twentyOneDigits) {
        whole = twentyOneDigits / 10;
        ++point;
    }
    out.digits = whole;
    out.point = point;
    return true;
}

#else

// Without the compiler's own 128-bit integer (32-bit targets) every value
// takes the general way.
inline bool roundedExtendedDigits(std::uint64_t, int, RoundedDigits&) { return false; }

#endif

// The same for any value: the fixed-width way where it reaches, the
// general exact decimal elsewhere.
inline RoundedDigits extendedDigits(std::uint64_t significand, int exponent) {
    RoundedDigits rounded;
    if (!roundedExtendedDigits(significand, exponent, rounded))
        rounded = roundedDecimal(significand, exponent, extendedDigitCount);
    return rounded;
}

}  // namespace kw
