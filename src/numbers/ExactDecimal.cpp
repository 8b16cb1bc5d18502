// SPDX-License-Identifier: MIT
#include "numbers/ExactDecimal.h"
#include "numbers/Wide.h"

#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace kw {

namespace {

using u64 = std::uint64_t;

// 10^n for 0 <= n <= 38.
u128 tenTo(int n) {
    return n < 20 ? static_cast<u128>(powersOfTen[static_cast<std::size_t>(n)])
                  : static_cast<u128>(powersOfTen[19]) * powersOfTen[static_cast<std::size_t>(n - 19)];
}

int bitWidth(u128 value) {
    const auto high = static_cast<u64>(value >> 64);
    return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<u64>(value));
}

// What a quotient leaves below its integer part, against one half.
enum class Rest { none, belowHalf, half, aboveHalf };

struct Quotient {
    u128 integer;
    Rest rest;
};

Rest restOf(u128 remainder, u128 divisor) {
    if (remainder == 0) return Rest::none;
    const u128 twice = remainder << 1;  // divisors stay below 2^127
    if (twice < divisor) return Rest::belowHalf;
    return twice == divisor ? Rest::half : Rest::aboveHalf;
}

// ---- the fast path: 5^s in at most 192 bits, a 256-bit product, a shift

constexpr int maxFivePower = 82;  // 5^82 < 2^191
using Wide = std::array<u64, 4>;  // low word first

constexpr std::array<Wide, maxFivePower + 1> fivePowers = [] {
    std::array<Wide, maxFivePower + 1> p{};
    p[0] = {1, 0, 0, 0};
    for (int s = 1; s <= maxFivePower; ++s) {
        u128 carry = 0;
        for (int w = 0; w < 4; ++w) {
            const u128 v = static_cast<u128>(p[s - 1][w]) * 5 + carry;
            p[s][w] = static_cast<u64>(v);
            carry = v >> 64;
        }
    }
    return p;
}();

// floor(m x 5^s / 2^shift) and its rest, for -128 < shift < 192; a shift
// of zero or below multiplies, which the quotient's bound keeps within 128
// bits.
Quotient shiftedProduct(u64 m, int s, int shift) {
    if (s <= 27 && shift > 0 && shift < 128) {
        // 5^s in one word: the product is 128 bits, the rest the bits below
        // the shift.
        const u128 product = static_cast<u128>(m) * fivePowers[static_cast<std::size_t>(s)][0];
        const u128 below = product & ((static_cast<u128>(1) << shift) - 1);
        const u128 half = static_cast<u128>(1) << (shift - 1);
        return {product >> shift, below == 0      ? Rest::none
                                  : below < half  ? Rest::belowHalf
                                  : below == half ? Rest::half
                                                  : Rest::aboveHalf};
    }
    const Wide& five = fivePowers[static_cast<std::size_t>(s)];
    std::array<u64, 6> product{};  // two words of zeros above, for the reads below
    u128 carry = 0;
    for (int w = 0; w < 4; ++w) {
        const u128 v = static_cast<u128>(m) * five[w] + carry;
        product[w] = static_cast<u64>(v);
        carry = v >> 64;
    }
    if (shift <= 0) return {((static_cast<u128>(product[1]) << 64) | product[0]) << -shift, Rest::none};
    auto bit = [&](int i) { return (product[i / 64] >> (i % 64)) & 1; };
    auto anyBelow = [&](int i) {  // any of bits 0 .. i-1
        for (int w = 0; w < i / 64; ++w)
            if (product[w]) return true;
        return i % 64 != 0 && (product[i / 64] & ((1ull << (i % 64)) - 1)) != 0;
    };
    const auto word = static_cast<std::size_t>(shift / 64);
    const int offset = shift % 64;
    // Bits shift .. shift+127; the double shift left is zero at offset 0.
    const u64 low = (product[word] >> offset) | ((product[word + 1] << 1) << (63 - offset));
    const u64 high = (product[word + 1] >> offset) | ((product[word + 2] << 1) << (63 - offset));
    const u128 integer = (static_cast<u128>(high) << 64) | low;
    Rest rest;
    if (!bit(shift - 1))
        rest = anyBelow(shift - 1) ? Rest::belowHalf : Rest::none;
    else
        rest = anyBelow(shift - 1) ? Rest::aboveHalf : Rest::half;
    return {integer, rest};
}

// ---- the slow path: plain big integers, for magnitudes no single reaches

class BigNumber {
   public:
    explicit BigNumber(u64 value)
        : limbs_{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)} {
        trim();
    }
    void multiplySmall(std::uint32_t factor) {
        u64 carry = 0;
        for (auto& limb : limbs_) {
            const u64 v = static_cast<u64>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    void shiftLeft(int bits) {
        if (bits <= 0) return;
        limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0);
        const int offset = bits % 32;
        if (offset) {
            std::uint32_t carry = 0;
            for (auto& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - offset);
                limb = (limb << offset) | carry;
                carry = next;
            }
            if (carry) limbs_.push_back(carry);
        }
    }
    void shiftRightOne() {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            limbs_[i] >>= 1;
            if (i + 1 < limbs_.size()) limbs_[i] |= limbs_[i + 1] << 31;
        }
        trim();
    }
    bool isZero() const { return limbs_.empty(); }
    friend int compare(const BigNumber& a, const BigNumber& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }
    // *this -= other, which is not larger.
    void subtract(const BigNumber& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t v = static_cast<std::int64_t>(limbs_[i]) - borrow -
                             (i < other.limbs_.size() ? static_cast<std::int64_t>(other.limbs_[i]) : 0);
            borrow = v < 0;
            if (v < 0) v += std::int64_t{1} << 32;
            limbs_[i] = static_cast<std::uint32_t>(v);
        }
        trim();
    }

   private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }
    std::vector<std::uint32_t> limbs_;
};

// floor(m x 2^e x 10^s) and its rest, for any exponents, when the quotient
// is below 2^bits. Kept out of line: the common magnitudes never come here.
[[gnu::noinline]] Quotient exactQuotient(u64 m, int e, int s, int bits) {
    BigNumber numerator(m), denominator(1);
    // 5^k = 10^k / 2^k; 5^13 is the largest power in 32 bits.
    auto five = [](int k) {
        return static_cast<std::uint32_t>(powersOfTen[static_cast<std::size_t>(k)] >> k);
    };
    for (int k = s; k > 0; k -= 13) numerator.multiplySmall(five(k < 13 ? k : 13));
    for (int k = -s; k > 0; k -= 13) denominator.multiplySmall(five(k < 13 ? k : 13));
    if (e + s >= 0)
        numerator.shiftLeft(e + s);
    else
        denominator.shiftLeft(-(e + s));
    BigNumber part = denominator;
    part.shiftLeft(bits - 1);
    u128 integer = 0;
    for (int bit = bits - 1; bit >= 0; --bit) {
        if (compare(numerator, part) >= 0) {
            numerator.subtract(part);
            integer |= static_cast<u128>(1) << bit;
        }
        part.shiftRightOne();
    }
    if (numerator.isZero()) return {integer, Rest::none};
    numerator.shiftLeft(1);
    const int c = compare(numerator, denominator);
    return {integer, c < 0 ? Rest::belowHalf : (c == 0 ? Rest::half : Rest::aboveHalf)};
}

// floor(m x 2^e x 10^s), which lies in [10^(N-1), 10^(N+1)) for the right s
// and so below 2^bits.
Quotient scaled(u64 m, int e, int s, int bits) {
    if (s >= 0 && s <= maxFivePower) {
        const int shift = -(e + s);
        if (shift > -128 && shift < 192) return shiftedProduct(m, s, shift);
    } else if (s < 0 && s >= -27) {
        const u64 five = fivePowers[static_cast<std::size_t>(-s)][0];  // 5^27 < 2^63
        const int w = e + s;
        if (w >= 0 && w < 64) {
            const u128 numerator = static_cast<u128>(m) << w;
            return {numerator / five, restOf(numerator % five, five)};
        }
        if (w < 0 && w > -64) {
            const u128 divisor = static_cast<u128>(five) << -w;
            return {m / divisor, restOf(m % divisor, divisor)};
        }
    }
    return exactQuotient(m, e, s, bits);
}

// The last digit of `value` taken off; mostly in 64 bits.
unsigned dropDigit(u128& value) {
    if (value >> 64 == 0) {
        const auto narrow = static_cast<u64>(value);
        value = narrow / 10;
        return static_cast<unsigned>(narrow % 10);
    }
    const auto digit = static_cast<unsigned>(value % 10);
    value /= 10;
    return digit;
}

}  // namespace

void writeDigits(u128 value, int count, char* out) {
    // 18 digits at a time in 64 bits: one wide division per 18.
    constexpr u64 ten18 = 1'000'000'000'000'000'000ull;
    if (count > 18) {
        // Below 2^82 (the extended texts' 21 digits) the quotient comes
        // from 64-bit arithmetic: floor(floor(v / 2^18) / 5^18) is
        // floor(v / 10^18), and the wide division is a library call.
        constexpr u64 five18 = 3'814'697'265'625ull;
        const u128 high = (value >> 82) == 0 ? u128{static_cast<u64>(value >> 18) / five18} : value / ten18;
        writeDigits(static_cast<u64>(value - high * ten18), 18, out + count - 18);
        writeDigits(high, count - 18, out);
        return;
    }
    writeDigits(static_cast<u64>(value), count, out);
}

namespace {

// Always inlined, so that a caller's constant digit count folds into it.
[[gnu::always_inline]] inline RoundedDecimal roundedTo(u64 significand, int exponent, int digitCount) {
    // Normalised, so that the top bit tells the magnitude (the extended
    // type's own values mostly are).
    u64 m = significand;
    int e = exponent;
    if (m >> 63 == 0) {
        const int spare = std::countl_zero(m);
        m <<= spare;
        e -= spare;
    }
    const u128 lowest = tenTo(digitCount - 1), beyond = tenTo(digitCount);
    // The quotients stay below 10^(N+1).
    const int bits = bitWidth(tenTo(digitCount + 1));
    // |value| lies in [2^top, 2^(top+1)); its decimal exponent k is
    // floor(top log10 2) or one more.
    const int top = e + 63;
    int k = top >= -1650 && top <= 1650 ? (top * 78913) >> 18
                                        : static_cast<int>(std::floor(top * 0.30102999566398119521));
    Quotient q = scaled(m, e, digitCount - 1 - k, bits);
    // Should the estimate of k ever be one too large.
    while (q.integer < lowest) q = scaled(m, e, digitCount - 1 - --k, bits);
    if (q.integer >= beyond) {
        // One digit too many: the last one joins the rest.
        const unsigned digit = dropDigit(q.integer);
        if (digit > 5)
            q.rest = Rest::aboveHalf;
        else if (digit == 5)
            q.rest = q.rest == Rest::none ? Rest::half : Rest::aboveHalf;
        else
            q.rest = digit == 0 && q.rest == Rest::none ? Rest::none : Rest::belowHalf;
        ++k;
    }
    // Ties to even.
    u128 n = q.integer;
    if (q.rest == Rest::aboveHalf || (q.rest == Rest::half && (static_cast<u64>(n) & 1) != 0)) ++n;
    if (n == beyond) {
        // All nines carried: one digit more before the point.
        n = lowest;
        ++k;
    }
    return {n, k + 1};
}

}  // namespace

RoundedDecimal roundedDecimal(std::uint64_t significand, int exponent, int digitCount) {
    return roundedTo(significand, exponent, digitCount);
}

Decimal18 roundedDecimal18(const ExtendedBits& bits) {
    const RoundedDecimal decimal = roundedTo(bits.significand, bits.exponent, 18);
    return {static_cast<std::uint64_t>(decimal.digits), decimal.point};
}

}  // namespace kw
