// SPDX-License-Identifier: MIT
#include "numbers/ExtendedDigits.h"

namespace kw {

#if defined(__SIZEOF_INT128__)

namespace extended_digits {

namespace {

using U128 = unsigned __int128;

constexpr int largestPower = 38;  // 10^38 < 2^128

constexpr U128 wideTen(int n) {
    U128 power = 1;
    for (int i = 0; i < n; ++i) power *= 10;
    return power;
}

constexpr auto tenPowers = [] {
    std::array<U128, largestPower + 1> powers{};
    for (int i = 0; i <= largestPower; ++i) powers[static_cast<std::size_t>(i)] = wideTen(i);
    return powers;
}();

// 10^n against 2^b, both exactly: -1, 0 or 1.
constexpr int comparePowers(int n, int b) {
    if (n >= 0 && b >= 0) {
        const U128 ten = wideTen(n), two = U128{1} << b;
        return ten < two ? -1 : (ten == two ? 0 : 1);
    }
    if (n < 0 && b < 0) {  // 10^n < 2^b when 2^-b < 10^-n
        const U128 ten = wideTen(-n), two = U128{1} << -b;
        return two < ten ? -1 : (two == ten ? 0 : 1);
    }
    return n < 0 ? -1 : 1;
}

constexpr std::array<Binade, highestBinade - lowestBinade + 1> makeBinades() {
    std::array<Binade, highestBinade - lowestBinade + 1> entries{};
    for (int b = lowestBinade; b <= highestBinade; ++b) {
        // point: 10^(point - 1) <= 2^b < 10^point.
        int n = -20;
        while (comparePowers(n, b) <= 0) ++n;
        Binade& entry = entries[static_cast<std::size_t>(b - lowestBinade)];
        entry.point = n;
        // A significand m stands for m x 2^(b - 63): it reaches 10^n from
        // ceil(10^n x 2^(63 - b)) on, unless that needs 65 bits.
        if (comparePowers(n, b + 1) >= 0) {
            entry.below = ~std::uint64_t{0};
            continue;
        }
        const int a = 63 - b;
        U128 first;  // ceil(10^n x 2^a)
        if (n >= 0 && a >= 0) {
            first = wideTen(n) << a;
        } else if (n >= 0) {
            first = ((wideTen(n) - 1) >> -a) + 1;
        } else {
            first = ((U128{1} << a) - 1) / wideTen(-n) + 1;
        }
        entry.below = static_cast<std::uint64_t>(first - 1);
    }
    return entries;
}

constexpr std::array<std::uint64_t, largestFivePower + 1> makeFivePowers() {
    std::array<std::uint64_t, largestFivePower + 1> fives{};
    std::uint64_t five = 1;
    for (std::uint64_t& f : fives) {
        f = five;
        five *= 5;
    }
    return fives;
}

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

constinit const std::array<Binade, highestBinade - lowestBinade + 1> binades = makeBinades();
constinit const std::array<std::uint64_t, largestFivePower + 1> fivePowers = makeFivePowers();

bool smallestDigits(std::uint64_t significand, int exponent, int point, RoundedDigits& out) {
    const int p = extendedDigitCount - point;
    if (p > largestPower) return false;
    const int k = -exponent;  // from 87 to 127 here
    const Product product = multiply(significand, tenPowers[static_cast<std::size_t>(p)]);
    U128 whole = 0;  // floor(value x 10^p)
    if (!product.shifted(k, whole)) return false;
    if (product.bit(k - 1) && (product.anyBelow(k - 1) || (whole & 1) != 0)) ++whole;
    // 21 nines rounding up, as in the common way.
    if (whole == tenPowers[extendedDigitCount]) {
        whole = tenPowers[extendedDigitCount - 1];
        ++point;
    }
    out.digits = whole;
    out.point = point;
    return true;
}

}  // namespace extended_digits

#endif

}  // namespace kw
