/*
 * Turns a 64-bit significand and a binary exponent into 18 correctly rounded decimal digits,
 * worked out in integers. roundedDecimal18 estimates the decimal exponent, and scaled multiplies
 * by the power of ten that leaves an integer of 18 or 19 digits. For that it picks 128-bit or
 * 256-bit arithmetic where the numbers fit, and long division of big integers otherwise. What is
 * cut off travels back as a Rest beside the integer, so rounding happens once, at the end.
 */
#include "console/ExactDecimal.h"
#include "console/Wide.h"

#include <array>
#include <cmath>
#include <vector>

namespace kw {

namespace {

using u64 = std::uint64_t;

constexpr u64 ten17 = 100'000'000'000'000'000ull;
constexpr u64 ten18 = 1'000'000'000'000'000'000ull;

constexpr std::array<u64, 20> tens = [] {
    std::array<u64, 20> t{};
    t[0] = 1;
    for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
    return t;
}();

// What a quotient leaves below its integer part, against one half.
enum class Rest { none, belowHalf, half, aboveHalf };

struct Quotient {
    u64 integer;
    Rest rest;
};

// Compares twice the remainder with the divisor, so an odd divisor needs no rounded half:
// remainder 3 of divisor 7 gives 6 < 7, below half.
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

// floor(m x 5^s / 2^shift) and its rest, for a positive shift.
Quotient shiftedProduct(u64 m, int s, int shift) {
    const Wide& five = fivePowers[static_cast<std::size_t>(s)];
    // The product stays below 2^64 x 2^191 = 2^255, so four words hold it and the last carry is
    // zero.
    Wide product{};
    u128 carry = 0;
    for (int w = 0; w < 4; ++w) {
        const u128 v = static_cast<u128>(m) * five[w] + carry;
        product[w] = static_cast<u64>(v);
        carry = v >> 64;
    }
    auto bit = [&](int i) { return (product[i / 64] >> (i % 64)) & 1; };
    auto anyBelow = [&](int i) {  // any of bits 0 .. i-1
        for (int w = 0; w < i / 64; ++w)
            if (product[w]) return true;
        return i % 64 != 0 && (product[i / 64] & ((1ull << (i % 64)) - 1)) != 0;
    };
    const int word = shift / 64, offset = shift % 64;
    // The scaling keeps the quotient below 2^64, so higher bits are zero and can be left out.
    // Offset 0 needs no second word, and a shift by 64 would be undefined.
    u64 integer = product[word] >> offset;
    if (offset != 0 && word + 1 < 4) integer |= product[word + 1] << (64 - offset);
    Rest rest;
    // The highest bit cut off is worth one half; the bits below it tell an exact half from more.
    // With shift 3, cut bits 100 are half and 101 above half.
    if (!bit(shift - 1))
        rest = anyBelow(shift - 1) ? Rest::belowHalf : Rest::none;
    else
        rest = anyBelow(shift - 1) ? Rest::aboveHalf : Rest::half;
    return {integer, rest};
}

// ---- the slow path: plain big integers, for magnitudes no single reaches

class BigNumber {
public:
    // Limbs go low first and the highest one is non-zero, so zero has no limbs; compare and isZero
    // rely on this.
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
        // Going up from the lowest limb, each takes the low bit of its neighbour before that
        // neighbour is shifted.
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
// is below 2^64.
Quotient exactQuotient(u64 m, int e, int s) {
    BigNumber numerator(m), denominator(1);
    // 5^k = 10^k / 2^k; 5^13 is the largest power in 32 bits.
    auto five = [](int k) { return static_cast<std::uint32_t>(tens[static_cast<std::size_t>(k)] >> k); };
    // 10^s is split into 5^s and 2^s: the fives are multiplied in here, in steps of at most 5^13,
    // and the twos join e in the shift below. s = 30 takes 5^13, 5^13 and 5^4.
    for (int k = s; k > 0; k -= 13) numerator.multiplySmall(five(k < 13 ? k : 13));
    for (int k = -s; k > 0; k -= 13) denominator.multiplySmall(five(k < 13 ? k : 13));
    if (e + s >= 0)
        numerator.shiftLeft(e + s);
    else
        denominator.shiftLeft(-(e + s));
    // Long division bit by bit: part starts at denominator x 2^63 and halves down to the
    // denominator, and wherever it still fits it is subtracted and its bit set. The denominator
    // itself stays unchanged for the half test at the end.
    BigNumber part = denominator;
    part.shiftLeft(63);
    u64 integer = 0;
    for (int bit = 63; bit >= 0; --bit) {
        if (compare(numerator, part) >= 0) {
            numerator.subtract(part);
            integer |= 1ull << bit;
        }
        part.shiftRightOne();
    }
    if (numerator.isZero()) return {integer, Rest::none};
    numerator.shiftLeft(1);
    const int c = compare(numerator, denominator);
    return {integer, c < 0 ? Rest::belowHalf : (c == 0 ? Rest::half : Rest::aboveHalf)};
}

// floor(m x 2^e x 10^s), which lies in [10^17, 10^19) for the right s.
Quotient scaled(u64 m, int e, int s) {
    if (s >= 0 && s <= maxFivePower) {
        const int shift = -(e + s);
        if (shift > 0) return shiftedProduct(m, s, shift);
        if (s == 0 && shift > -64) return {m << -shift, Rest::none};
    } else if (s < 0 && s >= -27) {
        // With a negative s the power of five divides instead. m x 2^w fits in 127 bits for w up
        // to 63; a negative w moves its twos into the divisor.
        const u64 five = fivePowers[static_cast<std::size_t>(-s)][0];  // 5^27 < 2^63
        const int w = e + s;
        if (w >= 0 && w < 64) {
            const u128 numerator = static_cast<u128>(m) << w;
            return {static_cast<u64>(numerator / five), restOf(numerator % five, five)};
        }
        if (w < 0 && w > -64) {
            const u128 divisor = static_cast<u128>(five) << -w;
            return {static_cast<u64>(m / divisor), restOf(m % divisor, divisor)};
        }
    }
    return exactQuotient(m, e, s);
}

} // namespace

std::uint64_t powerOfTen(int n) { return tens[static_cast<std::size_t>(n)]; }

int decimalLength(std::uint64_t value) {
    int length = 1;
    while (length < 20 && value >= tens[static_cast<std::size_t>(length)]) ++length;
    return length;
}

void writeDigits(std::uint64_t value, int count, char* out) {
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // Fills from the right, two digits per division. Value 1234567 with count 3 writes 67, then 5,
    // giving 567; no terminator is added.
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

Decimal18 roundedDecimal18(const ExtendedBits& bits) {
    const u64 m = bits.significand;
    const int e = bits.exponent;
    // |value| lies in [2^top, 2^(top+1)); its decimal exponent k is
    // floor(top log10 2) or one more.
    const int top = e + 63;
    // 78913 / 2^18 is just under log10 2, close enough for the floor within these limits. The
    // right shift rounds negative products down, as floor does. For 12, top is 3 and k comes out
    // as 0.
    int k = top >= -1650 && top <= 1650 ? (top * 78913) >> 18
                                        : static_cast<int>(std::floor(top * 0.30102999566398119521));
    Quotient q = scaled(m, e, 17 - k);
    // Should the estimate of k ever be one too large.
    while (q.integer < ten17) q = scaled(m, e, 17 - --k);
    if (q.integer >= ten18) {
        // One digit too many: the last one joins the rest.
        const u64 digit = q.integer % 10;
        // For 12 the quotient is 12 x 10^17, which becomes 1.2 x 10^17 with k = 1. A dropped 5 is
        // an exact half only if nothing was cut off behind it; otherwise it is more.
        q.integer /= 10;
        if (digit > 5)
            q.rest = Rest::aboveHalf;
        else if (digit == 5)
            q.rest = q.rest == Rest::none ? Rest::half : Rest::aboveHalf;
        else
            q.rest = digit == 0 && q.rest == Rest::none ? Rest::none : Rest::belowHalf;
        ++k;
    }
    // Ties to even.
    u64 n = q.integer;
    if (q.rest == Rest::aboveHalf || (q.rest == Rest::half && (n & 1))) ++n;
    // Rounding up eighteen nines gives 10^18, one digit too many, so it becomes 10^17 with the
    // next exponent.
    if (n == ten18) {
        n = ten17;
        ++k;
    }
    return {n, k + 1};
}

} // namespace kw
