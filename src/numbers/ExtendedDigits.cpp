// SPDX-License-Identifier: MIT
#include "numbers/ExtendedDigits.h"

#include <bit>

namespace kw {

#if defined(__SIZEOF_INT128__)

namespace {

using U128 = unsigned __int128;

constexpr int digitCount = extendedDigitCount;
constexpr int largestPower = 38;  // 10^38 < 2^128

constexpr U128 powerOfTen(int n) {
    U128 power = 1;
    for (int i = 0; i < n; ++i) power *= 10;
    return power;
}

struct PowerTable {
    U128 values[largestPower + 1];
    constexpr PowerTable() : values() {
        for (int i = 0; i <= largestPower; ++i) values[i] = powerOfTen(i);
    }
};
constexpr PowerTable powers;

// significand x 10^p, exactly, in three 64-bit words, least first.
struct Product {
    std::uint64_t word[3];
    bool bit(int i) const { return ((word[i / 64] >> (i % 64)) & 1u) != 0; }
    // Any bit below i set.
    bool anyBelow(int i) const {
        for (int w = 0; w < 3 && i > 0; ++w, i -= 64) {
            const std::uint64_t mask = i >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << i) - 1;
            if ((word[w] & mask) != 0) return true;
        }
        return false;
    }
    // The product shifted right by k (0 <= k <= 128); false when it does not fit 128 bits.
    bool shifted(int k, U128& out) const {
        const U128 low = (U128{word[1]} << 64) | word[0];
        if (k == 0) {
            if (word[2] != 0) return false;
            out = low;
            return true;
        }
        if (k < 128) {
            if (k < 64 && (word[2] >> k) != 0) return false;
            out = (low >> k) | (U128{word[2]} << (128 - k));
            return true;
        }
        out = word[2];  // k == 128
        return true;
    }
};

Product multiply(std::uint64_t significand, U128 power) {
    const U128 low = U128{significand} * static_cast<std::uint64_t>(power);
    const U128 high = U128{significand} * static_cast<std::uint64_t>(power >> 64);
    Product p{};
    p.word[0] = static_cast<std::uint64_t>(low);
    const U128 middle = (low >> 64) + static_cast<std::uint64_t>(high);
    p.word[1] = static_cast<std::uint64_t>(middle);
    p.word[2] = static_cast<std::uint64_t>((high >> 64) + (middle >> 64));
    return p;
}

}  // namespace

bool roundedExtendedDigits(std::uint64_t significand, int exponent, RoundedDigits& out) {
    if (significand == 0 || exponent > 0 || exponent < -128) return false;
    const int k = -exponent;
    // The value lies in [2^(bits-1), 2^bits): a first guess of its decimal
    // digits before the point, corrected below.
    const int bits = std::bit_width(significand) + exponent;
    // floor((bits - 1) x log10 2) + 1, with log10 2 ~ 78913 / 2^18.
    int point = static_cast<int>((static_cast<long long>(bits - 1) * 78913) >> 18) + 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int p = digitCount - point;
        if (p < 0 || p > largestPower) return false;
        const Product product = multiply(significand, powers.values[p]);
        U128 whole = 0;  // floor(value x 10^p)
        if (!product.shifted(k, whole)) return false;
        if (whole >= powers.values[digitCount]) {
            ++point;
            continue;
        }
        if (whole < powers.values[digitCount - 1]) {
            --point;
            continue;
        }
        if (k > 0 && product.bit(k - 1) && (product.anyBelow(k - 1) || (whole & 1) != 0)) ++whole;
        // 21 nines rounding up: no 64-bit significand lies within half a
        // unit below 10^21 at any scale this covers (the values there are
        // tens of units apart), so this only keeps the function whole.
        if (whole == powers.values[digitCount]) {
            whole = powers.values[digitCount - 1];
            ++point;
        }
        out.digits = whole;
        out.point = point;
        return true;
    }
    return false;
}

#else

// Without the compiler's own 128-bit integer (32-bit targets) every value
// takes the general way.
bool roundedExtendedDigits(std::uint64_t, int, RoundedDigits&) { return false; }

#endif

RoundedDigits extendedDigits(std::uint64_t significand, int exponent) {
    RoundedDigits rounded;
    if (roundedExtendedDigits(significand, exponent, rounded)) return rounded;
    return roundedDecimal(significand, exponent, extendedDigitCount);
}

}  // namespace kw
