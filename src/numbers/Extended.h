// SPDX-License-Identifier: MIT
#pragma once
// Extended precision for the steps of the beam model and for every value a
// number text is made from: a 64-bit significand, round to nearest with ties
// to even for + - * / and the square root.
//
// Where long double is the x87 format it is used as it is, for speed. Every
// other target (and a build with KW_PORTABLE_EXTENDED) gets PortableExtended,
// the same arithmetic done on integers; kw_extended_proof shows that it gives
// the x87 bits. Both expose their binary form (ExtendedBits), which is all
// the number texts look at, so the texts are the same on every target.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "numbers/Wide.h"

namespace kw {

// (-1)^negative x significand x 2^exponent. A finite non-zero value has the
// top bit of its significand set.
struct ExtendedBits {
    enum class Kind : std::uint8_t { zero, finite, infinite, notANumber };
    Kind kind = Kind::zero;
    bool negative = false;
    int exponent = 0;
    std::uint64_t significand = 0;
};

class PortableExtended {
   public:
    static constexpr int digits = 64;

    constexpr PortableExtended() = default;
    // Exact conversions: every float, double and int fits in 64 bits.
    PortableExtended(float value) { *this = fromDouble(static_cast<double>(value)); }
    PortableExtended(double value) { *this = fromDouble(value); }
    PortableExtended(int value) {
        const auto magnitude = static_cast<unsigned long long>(value);
        *this = fromInteger(value < 0, value < 0 ? 0ull - magnitude : magnitude);
    }

    // The nearest value to a long double: exact where long double is the x87
    // format or has no more than 64 significant bits.
    explicit PortableExtended(long double value) { *this = fromLongDouble(value); }

    static constexpr PortableExtended fromBits(const ExtendedBits& bits) {
        PortableExtended x;
        x.b_ = bits;
        if (bits.kind == ExtendedBits::Kind::finite) {
            if (bits.significand == 0) {
                x.b_.kind = ExtendedBits::Kind::zero;
            } else {
                const int shift = std::countl_zero(bits.significand);
                x.b_.significand <<= shift;
                x.b_.exponent -= shift;
            }
        }
        if (x.b_.kind != ExtendedBits::Kind::finite) {
            x.b_.exponent = 0;
            x.b_.significand = 0;
        }
        return x;
    }
    constexpr const ExtendedBits& bits() const { return b_; }
    // The nearest double, for messages and plots (no double rounding outside
    // the subnormal range).
    explicit operator double() const {
        switch (b_.kind) {
            case Kind::zero: return b_.negative ? -0.0 : 0.0;
            case Kind::infinite: return b_.negative ? -HUGE_VAL : HUGE_VAL;
            case Kind::notANumber: return std::numeric_limits<double>::quiet_NaN();
            case Kind::finite: break;
        }
        const double magnitude = std::ldexp(static_cast<double>(b_.significand), b_.exponent);
        return b_.negative ? -magnitude : magnitude;
    }

    // Round to nearest single, ties to even, subnormals included; beyond the
    // single range it gives an infinity (storeSingle refuses those first).
    float toSingle() const;

    friend PortableExtended operator+(const PortableExtended& a, const PortableExtended& b) {
        return add(a, b, false);
    }
    friend PortableExtended operator-(const PortableExtended& a, const PortableExtended& b) {
        return add(a, b, true);
    }
    friend PortableExtended operator*(const PortableExtended& a, const PortableExtended& b) {
        return multiply(a, b);
    }
    friend PortableExtended operator/(const PortableExtended& a, const PortableExtended& b) {
        return divide(a, b);
    }
    friend PortableExtended operator-(PortableExtended a) {
        a.b_.negative = !a.b_.negative;
        return a;
    }
    friend PortableExtended sqrt(const PortableExtended& a) { return squareRoot(a); }
    friend PortableExtended fabs(PortableExtended a) {
        a.b_.negative = false;
        return a;
    }

    friend bool operator==(const PortableExtended& a, const PortableExtended& b) {
        return compare(a, b) == 0;
    }
    friend bool operator!=(const PortableExtended& a, const PortableExtended& b) {
        const int c = compare(a, b);
        return c != 0;
    }
    friend bool operator<(const PortableExtended& a, const PortableExtended& b) {
        return compare(a, b) == -1;
    }
    friend bool operator>(const PortableExtended& a, const PortableExtended& b) { return compare(a, b) == 1; }
    friend bool operator<=(const PortableExtended& a, const PortableExtended& b) {
        const int c = compare(a, b);
        return c == -1 || c == 0;
    }
    friend bool operator>=(const PortableExtended& a, const PortableExtended& b) {
        const int c = compare(a, b);
        return c == 1 || c == 0;
    }

    friend bool isfinite(const PortableExtended& a) {
        return a.b_.kind == ExtendedBits::Kind::zero || a.b_.kind == ExtendedBits::Kind::finite;
    }
    friend bool isnan(const PortableExtended& a) { return a.b_.kind == ExtendedBits::Kind::notANumber; }
    friend bool isinf(const PortableExtended& a) { return a.b_.kind == ExtendedBits::Kind::infinite; }
    friend bool signbit(const PortableExtended& a) { return a.b_.negative; }

   private:
    using Kind = ExtendedBits::Kind;

    static PortableExtended special(Kind kind, bool negative) {
        PortableExtended x;
        x.b_.kind = kind;
        x.b_.negative = negative;
        return x;
    }
    static PortableExtended notANumber() { return special(Kind::notANumber, false); }

    static PortableExtended fromInteger(bool negative, unsigned long long magnitude) {
        if (magnitude == 0) return special(Kind::zero, negative);
        return fromBits({Kind::finite, negative, 0, magnitude});
    }
    static PortableExtended fromDouble(double value);
    static PortableExtended fromLongDouble(long double value);

    // Rounds significand x 2^exponent, where `significand` holds 128 bits
    // with its top bit set, to 64 bits: ties to even.
    static PortableExtended rounded(bool negative, int exponent, u128 significand) {
        std::uint64_t high = static_cast<std::uint64_t>(significand >> 64);
        const std::uint64_t low = static_cast<std::uint64_t>(significand);
        exponent += 64;
        constexpr std::uint64_t half = 1ull << 63;
        if (low > half || (low == half && (high & 1))) {
            if (++high == 0) {
                high = half;
                ++exponent;
            }
        }
        PortableExtended x;
        x.b_ = {Kind::finite, negative, exponent, high};
        return x;
    }

    static PortableExtended add(const PortableExtended& a, const PortableExtended& b, bool subtract);
    static PortableExtended multiply(const PortableExtended& a, const PortableExtended& b);
    static PortableExtended divide(const PortableExtended& a, const PortableExtended& b);
    static PortableExtended squareRoot(const PortableExtended& a);
    // -1, 0, 1, or 2 when unordered.
    static int compare(const PortableExtended& a, const PortableExtended& b);

    ExtendedBits b_;
};

// ---- the arithmetic, inline: it is the inner loop of every table

inline PortableExtended PortableExtended::fromDouble(double value) {
    const auto raw = std::bit_cast<std::uint64_t>(value);
    const bool negative = raw >> 63;
    const int biased = static_cast<int>((raw >> 52) & 0x7FF);
    const std::uint64_t fraction = raw & ((1ull << 52) - 1);
    if (biased == 0x7FF) return special(fraction ? Kind::notANumber : Kind::infinite, negative);
    if (biased == 0) {
        if (fraction == 0) return special(Kind::zero, negative);
        return fromBits({Kind::finite, negative, -1074, fraction});
    }
    return fromBits({Kind::finite, negative, biased - 1075, fraction | (1ull << 52)});
}

inline PortableExtended PortableExtended::fromLongDouble(long double value) {
    if (value != value) return notANumber();
    const bool negative = std::signbit(value);
    if (value == 0) return special(Kind::zero, negative);
    if (value - value != 0) return special(Kind::infinite, negative);
    int exponent = 0;
    const long double scaled = std::ldexp(std::frexp(std::fabs(value), &exponent), 64);  // [2^63, 2^64)
    const long double whole = std::trunc(scaled);
    const long double rest = scaled - whole;
    auto significand = static_cast<std::uint64_t>(whole);
    exponent -= 64;
    if (rest > 0.5L || (rest == 0.5L && (significand & 1))) {
        if (++significand == 0) {
            significand = 1ull << 63;
            ++exponent;
        }
    }
    return fromBits({Kind::finite, negative, exponent, significand});
}

inline PortableExtended PortableExtended::add(const PortableExtended& a, const PortableExtended& b,
                                              bool subtract) {
    const bool bNegative = b.b_.negative != subtract;
    if (a.b_.kind != Kind::finite || b.b_.kind != Kind::finite) {
        if (a.b_.kind == Kind::notANumber || b.b_.kind == Kind::notANumber) return notANumber();
        if (a.b_.kind == Kind::infinite) {
            if (b.b_.kind == Kind::infinite && a.b_.negative != bNegative) return notANumber();
            return a;
        }
        if (b.b_.kind == Kind::infinite) return special(Kind::infinite, bNegative);
        if (a.b_.kind == Kind::zero && b.b_.kind == Kind::zero)
            return special(Kind::zero, a.b_.negative && bNegative);
        if (a.b_.kind == Kind::zero) {
            PortableExtended x = b;
            x.b_.negative = bNegative;
            return x;
        }
        return a;
    }
    // x is the larger magnitude.
    ExtendedBits x = a.b_, y = b.b_;
    y.negative = bNegative;
    if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand))
        std::swap(x, y);
    const int distance = x.exponent - y.exponent;
    // Both significands sit at bits 126..63, one bit of headroom for a carry;
    // the 63 bits below them keep what the alignment shifts out, the lowest
    // one also standing for everything beyond (enough for ties to even).
    const u128 large = static_cast<u128>(x.significand) << 63;
    u128 small;
    if (distance == 0) {
        small = static_cast<u128>(y.significand) << 63;
    } else if (distance < 127) {
        const u128 full = static_cast<u128>(y.significand) << 63;
        small = full >> distance;
        if ((small << distance) != full) small |= 1;
    } else {
        small = 1;
    }
    u128 sum;
    if (x.negative == y.negative) {
        sum = large + small;
    } else {
        sum = large - small;
        if (sum == 0) return special(Kind::zero, false);
    }
    const int shift = std::countl_zero(static_cast<std::uint64_t>(sum >> 64)) == 64
                          ? 64 + std::countl_zero(static_cast<std::uint64_t>(sum))
                          : std::countl_zero(static_cast<std::uint64_t>(sum >> 64));
    return rounded(x.negative, x.exponent - 63 - shift, sum << shift);
}

inline PortableExtended PortableExtended::multiply(const PortableExtended& a, const PortableExtended& b) {
    const bool negative = a.b_.negative != b.b_.negative;
    if (a.b_.kind != Kind::finite || b.b_.kind != Kind::finite) {
        if (a.b_.kind == Kind::notANumber || b.b_.kind == Kind::notANumber) return notANumber();
        if (a.b_.kind == Kind::infinite || b.b_.kind == Kind::infinite) {
            if (a.b_.kind == Kind::zero || b.b_.kind == Kind::zero) return notANumber();
            return special(Kind::infinite, negative);
        }
        return special(Kind::zero, negative);
    }
    u128 product = static_cast<u128>(a.b_.significand) * b.b_.significand;
    int exponent = a.b_.exponent + b.b_.exponent;
    if (!(product >> 127)) {
        product <<= 1;
        --exponent;
    }
    return rounded(negative, exponent, product);
}

inline PortableExtended PortableExtended::divide(const PortableExtended& a, const PortableExtended& b) {
    const bool negative = a.b_.negative != b.b_.negative;
    if (a.b_.kind != Kind::finite || b.b_.kind != Kind::finite) {
        if (a.b_.kind == Kind::notANumber || b.b_.kind == Kind::notANumber) return notANumber();
        if (a.b_.kind == Kind::infinite)
            return b.b_.kind == Kind::infinite ? notANumber() : special(Kind::infinite, negative);
        if (b.b_.kind == Kind::infinite) return special(Kind::zero, negative);
        if (b.b_.kind == Kind::zero)
            return a.b_.kind == Kind::zero ? notANumber() : special(Kind::infinite, negative);
        return special(Kind::zero, negative);
    }
    const std::uint64_t divisor = b.b_.significand;
    const u128 dividend = static_cast<u128>(a.b_.significand) << 64;
    u128 quotient = dividend / divisor;
    u128 remainder = dividend % divisor;
    int exponent = a.b_.exponent - b.b_.exponent - 64;
    // 64 quotient bits, a rounding bit and whether anything is left.
    std::uint64_t significand, rest;
    constexpr std::uint64_t half = 1ull << 63;
    if (quotient >> 64) {
        significand = static_cast<std::uint64_t>(quotient >> 1);
        rest = (quotient & 1) ? half : 0;
        ++exponent;
    } else {
        significand = static_cast<std::uint64_t>(quotient);
        remainder <<= 1;
        rest = 0;
        if (remainder >= divisor) {
            rest = half;
            remainder -= divisor;
        }
    }
    if (remainder != 0) rest |= 1;
    return rounded(negative, exponent - 64, (static_cast<u128>(significand) << 64) | rest);
}

inline PortableExtended PortableExtended::squareRoot(const PortableExtended& a) {
    if (a.b_.kind == Kind::zero) return a;
    if (a.b_.kind == Kind::notANumber || a.b_.negative) return notANumber();
    if (a.b_.kind == Kind::infinite) return a;
    // radicand in [2^126, 2^128) with an even exponent left over.
    const int shift = (a.b_.exponent & 1) ? 63 : 64;
    const u128 radicand = static_cast<u128>(a.b_.significand) << shift;
    const int exponent = (a.b_.exponent - shift) / 2;
    // The double root is within 2^11 of the true one; one Newton step from
    // there lands on the floor of the root or one above it.
    u128 root = static_cast<u128>(__builtin_sqrt(static_cast<double>(radicand)));
    root = (root + radicand / root) >> 1;
    if (root >> 64) root = ~0ull;
    while (root * root > radicand) --root;
    // The root of a non-square is irrational and never lies on a tie: above
    // the midpoint exactly when radicand - root^2 > root.
    std::uint64_t significand = static_cast<std::uint64_t>(root);
    const u128 left = radicand - root * root;
    PortableExtended x;
    x.b_ = {Kind::finite, false, exponent, significand};
    if (left > root) {
        if (++significand == 0) {
            x.b_.significand = 1ull << 63;
            ++x.b_.exponent;
        } else {
            x.b_.significand = significand;
        }
    }
    return x;
}

inline int PortableExtended::compare(const PortableExtended& a, const PortableExtended& b) {
    if (a.b_.kind == Kind::notANumber || b.b_.kind == Kind::notANumber) return 2;
    const bool aZero = a.b_.kind == Kind::zero, bZero = b.b_.kind == Kind::zero;
    if (aZero && bZero) return 0;
    // Signed magnitude order: -1 for a below b.
    if (aZero) return b.b_.negative ? 1 : -1;
    if (bZero) return a.b_.negative ? -1 : 1;
    if (a.b_.negative != b.b_.negative) return a.b_.negative ? -1 : 1;
    int magnitude;  // |a| against |b|
    const bool aInf = a.b_.kind == Kind::infinite, bInf = b.b_.kind == Kind::infinite;
    if (aInf || bInf)
        magnitude = aInf == bInf ? 0 : (aInf ? 1 : -1);
    else if (a.b_.exponent != b.b_.exponent)
        magnitude = a.b_.exponent > b.b_.exponent ? 1 : -1;
    else
        magnitude = a.b_.significand == b.b_.significand ? 0 : (a.b_.significand > b.b_.significand ? 1 : -1);
    return a.b_.negative ? -magnitude : magnitude;
}

inline float PortableExtended::toSingle() const {
    const std::uint32_t sign = b_.negative ? 0x80000000u : 0;
    switch (b_.kind) {
        case Kind::zero: return std::bit_cast<float>(sign);
        case Kind::infinite: return std::bit_cast<float>(sign | 0x7F800000u);
        case Kind::notANumber: return std::bit_cast<float>(0x7FC00000u);
        case Kind::finite: break;
    }
    // The single's quantum: 24 bits below the top, never below 2^-149.
    const int top = b_.exponent + 63;
    int quantum = top - 23;
    if (quantum < -149) quantum = -149;
    const int drop = quantum - b_.exponent;  // at least 40
    std::uint64_t kept;
    if (drop >= 66) {
        kept = 0;  // below a quarter of the smallest subnormal
    } else {
        const u128 full = static_cast<u128>(b_.significand) << 1;  // room for the half bit at drop 64
        const int d = drop + 1;
        const u128 keptWide = full >> d;
        const u128 rest = full - (keptWide << d);
        const u128 half = static_cast<u128>(1) << (d - 1);
        kept = static_cast<std::uint64_t>(keptWide);
        if (rest > half || (rest == half && (kept & 1))) ++kept;
    }
    if (kept >> 24) {  // the rounding carried into a new top bit
        kept >>= 1;
        ++quantum;
    }
    if (kept >= (1u << 23)) {
        const int biased = quantum + 150;
        if (biased >= 255) return std::bit_cast<float>(sign | 0x7F800000u);
        return std::bit_cast<float>(sign | (static_cast<std::uint32_t>(biased) << 23) |
                                    (static_cast<std::uint32_t>(kept) & 0x7FFFFFu));
    }
    return std::bit_cast<float>(sign | static_cast<std::uint32_t>(kept));
}

// ---- the choice of type

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#define KW_HAVE_X87_EXTENDED 1
#else
#define KW_HAVE_X87_EXTENDED 0
#endif

#if KW_HAVE_X87_EXTENDED && !defined(KW_PORTABLE_EXTENDED)
#define KW_NATIVE_EXTENDED 1
using Extended = long double;
#else
#define KW_NATIVE_EXTENDED 0
using Extended = PortableExtended;
#endif

template <class T>
inline constexpr int significandDigits = std::numeric_limits<T>::digits;
template <>
inline constexpr int significandDigits<PortableExtended> = PortableExtended::digits;

static_assert(significandDigits<Extended> == 64,
              "the arithmetic needs an extended type with a 64-bit significand");

inline ExtendedBits binaryForm(const PortableExtended& value) { return value.bits(); }

#if KW_HAVE_X87_EXTENDED
static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10,
              "long double must be the x87 extended format");

// The x87 format: 64-bit significand with an explicit top bit, then 15 bits
// of biased exponent and the sign.
inline ExtendedBits binaryForm(long double value) {
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &value, sizeof raw);
    std::uint64_t significand;
    std::uint16_t top;
    std::memcpy(&significand, raw, 8);
    std::memcpy(&top, raw + 8, 2);
    ExtendedBits bits;
    bits.negative = top >> 15;
    const int biased = top & 0x7FFF;
    if (biased == 0x7FFF) {
        bits.kind = (significand << 1) ? ExtendedBits::Kind::notANumber : ExtendedBits::Kind::infinite;
        return bits;
    }
    if (significand == 0) return bits;  // zero (or a pseudo-zero)
    const int shift = std::countl_zero(significand);
    bits.kind = ExtendedBits::Kind::finite;
    bits.significand = significand << shift;
    bits.exponent = (biased == 0 ? 1 : biased) - 16383 - 63 - shift;
    return bits;
}

inline long double nativeFromBits(const ExtendedBits& bits) {
    switch (bits.kind) {
        case ExtendedBits::Kind::zero: return bits.negative ? -0.0L : 0.0L;
        case ExtendedBits::Kind::infinite:
            return bits.negative ? -std::numeric_limits<long double>::infinity()
                                 : std::numeric_limits<long double>::infinity();
        case ExtendedBits::Kind::notANumber: return std::numeric_limits<long double>::quiet_NaN();
        case ExtendedBits::Kind::finite: break;
    }
    const int biased = bits.exponent + 63 + 16383;  // the proof stays inside the normal range
    long double value = 0;
    unsigned char raw[sizeof(long double)] = {};
    const std::uint16_t top = static_cast<std::uint16_t>((bits.negative ? 0x8000 : 0) | (biased & 0x7FFF));
    std::memcpy(raw, &bits.significand, 8);
    std::memcpy(raw + 8, &top, 2);
    std::memcpy(&value, raw, sizeof value);
    return value;
}
#endif

}  // namespace kw
