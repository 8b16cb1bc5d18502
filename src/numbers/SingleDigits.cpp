// SPDX-License-Identifier: MIT
#include "numbers/SingleDigits.h"

#include <array>
#include <bit>
#include <cstddef>

#include "numbers/Wide.h"

namespace kw {

namespace {

using u64 = std::uint64_t;

constexpr int largestFivePower = 27;  // 5^27 < 2^63: a 26-bit bound times it stays in 89 bits

constexpr std::array<u64, largestFivePower + 1> fivePowers = [] {
    std::array<u64, largestFivePower + 1> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
    return p;
}();

// t x 2^twoPower x 10^tenPower, its integer part and whether it is whole,
// for 0 <= tenPower <= 27 and a result within 64 bits.
struct Scaled {
    u64 value;
    bool whole;
};

[[gnu::always_inline]] inline Scaled scaled(u64 t, int twoPower, int tenPower) {
    const int shift = twoPower + tenPower;
    if (tenPower <= 13 && shift < 0) {
        // 5^13 < 2^31: the product stays within 64 bits (the usual case,
        // values from about 5 x 10^-4 up).
        const u64 product = t * fivePowers[static_cast<std::size_t>(tenPower)];
        return {product >> -shift, (product & ((u64{1} << -shift) - 1)) == 0};
    }
    const u128 product = u128{t} * fivePowers[static_cast<std::size_t>(tenPower)];
    if (shift >= 0) return {static_cast<u64>(product << shift), true};
    const u128 rest = product & ((u128{1} << -shift) - 1);
    return {static_cast<u64>(product >> -shift), rest == 0};
}

}  // namespace

bool shortestSingleDigits(float value, SingleDigits& out) {
    const auto raw = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t fraction = raw & 0x7FFFFFu;
    const int biased = static_cast<int>((raw >> 23) & 0xFFu);
    if ((raw >> 31) != 0 || biased == 0xFF || (biased == 0 && fraction == 0)) return false;
    const u64 significand = biased == 0 ? fraction : fraction | (1u << 23);
    // The value and the halfway points to its neighbours, in quarters of
    // its unit: the one below is nearer where the value is a power of two
    // with a smaller unit under it.
    const int twoPower = (biased == 0 ? 1 : biased) - 150 - 2;
    const u64 middle = 4 * significand;
    const u64 upper = middle + 2;
    const u64 lower = middle - ((fraction != 0 || biased <= 1) ? 2 : 1);
    // A halfway point reads back to the value when its significand is even.
    const bool boundsIn = (significand & 1) == 0;

    // Scaled by a power of ten that puts more than ten units between the
    // halfway points (they are at least 3 x 2^twoPower apart), so that at
    // least one digit goes below, and keeps the value within 64 bits.
    int tenPower;
    if (twoPower >= 0) {
        if (twoPower > 33) return false;  // 10 x 2^26 x 2^33 < 2^64
        tenPower = 1;
    } else {
        // floor(-twoPower x log10 2) + 2, with log10 2 ~ 78913 / 2^18:
        // 2^twoPower x 10^tenPower lies in (10, 100].
        tenPower = ((-twoPower * 78913) >> 18) + 2;
        if (tenPower > largestFivePower) return false;
    }
    const Scaled v = scaled(middle, twoPower, tenPower);
    const Scaled high = scaled(upper, twoPower, tenPower);
    const Scaled low = scaled(lower, twoPower, tenPower);
    u64 mid = v.value;
    u64 top = high.value - (high.whole && !boundsIn ? 1 : 0);  // the largest integer in range
    u64 bottom = low.value;                                    // the one below the range, or its lower end
    bool bottomIn = boundsIn && low.whole;                     // the lower end is whole and reads back
    bool midWhole = v.whole;                                   // the digits dropped so far are zeros
    unsigned lastDropped = 0;
    int dropped = 0;

    const auto dropOne = [&] {
        bottomIn = bottomIn && bottom % 10 == 0;
        midWhole = midWhole && lastDropped == 0;
        lastDropped = static_cast<unsigned>(mid % 10);
        mid /= 10;
        top /= 10;
        bottom /= 10;
        ++dropped;
    };
    // Drop digits while the range still holds a number with one digit
    // fewer; where its lower end reads back and ends in zeros, those too.
    // At first one always goes (the range is more than ten units wide),
    // often two, which go at once.
    if (top / 100 > bottom / 100) {
        bottomIn = bottomIn && bottom % 100 == 0;
        midWhole = midWhole && mid % 10 == 0;
        lastDropped = static_cast<unsigned>(mid / 10 % 10);
        mid /= 100;
        top /= 100;
        bottom /= 100;
        dropped = 2;
    } else {
        dropOne();
    }
    while (top / 10 > bottom / 10) dropOne();
    if (bottomIn)
        while (bottom % 10 == 0) dropOne();
    // Exactly halfway between two candidates: the even one.
    if (midWhole && lastDropped == 5 && mid % 2 == 0) lastDropped = 4;
    // Rounded to nearest, or up where the value's own digits fall below
    // the range.
    u64 digits = mid + ((mid == bottom && !bottomIn) || lastDropped >= 5 ? 1 : 0);
    int exponent = dropped - tenPower;
    while (digits != 0 && digits % 10 == 0) {
        digits /= 10;
        ++exponent;
    }
    out.digits = digits;
    out.exponent = exponent;
    return true;
}

}  // namespace kw
