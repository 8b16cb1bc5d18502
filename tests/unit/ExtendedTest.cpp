// SPDX-License-Identifier: MIT
// The integer extended type on the cases that decide rounding, zero signs
// and the store to single; where long double is the x87 format, each case is
// also checked against it. The large random proof is kw_extended_proof.
#include "numbers/Extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "numbers/ExactDecimal.h"
#include "base/Failure.h"
#include "model/SingleStore.h"

namespace kw {
namespace {

using Kind = ExtendedBits::Kind;
// Bit 63 alone, the significand of a power of two: value(top, e) is 2^(63 + e). That is why
// exponents below are often written as n - 63, which makes the value 2^n.
constexpr std::uint64_t top = 1ull << 63;

// significand x 2^exponent, the significand's top bit set.
ExtendedBits bitsOf(std::uint64_t significand, int exponent, bool negative = false) {
    // The kind is fixed to finite, so zeros can't come from here; tests that expect a zero spell
    // out its ExtendedBits.
    return {Kind::finite, negative, exponent, significand};
}
// Operands are built straight from their bits because a float or double can't hold all 64
// significant bits, and building them by arithmetic would rely on the operations under test.
PortableExtended value(std::uint64_t significand, int exponent, bool negative = false) {
    return PortableExtended::fromBits(bitsOf(significand, exponent, negative));
}
const PortableExtended one = value(top, -63);

std::string describe(const ExtendedBits& b) {
    // The longest text is 50 characters, with two 11-character ints and 16 hex digits, so 80 bytes
    // leave room to spare.
    char text[80];
    std::snprintf(text, sizeof text, "kind %d %s0x%016llx*2^%d", static_cast<int>(b.kind),
                  b.negative ? "-" : "+", static_cast<unsigned long long>(b.significand), b.exponent);
    return text;
}

// Equality of representation, stricter than == in that it tells -0 from +0, and looser in that two
// NaNs match whatever their sign. Significand and exponent count only for finite values. Comparing
// them field by field works because a significand with its top bit set gives each value a single
// form.
bool same(const ExtendedBits& a, const ExtendedBits& b) {
    return a.kind == b.kind && (a.kind == Kind::notANumber || a.negative == b.negative) &&
           (a.kind != Kind::finite || (a.significand == b.significand && a.exponent == b.exponent));
}

enum class Op { add, subtract, multiply, divide, sqrt };

// One operation with the exact bits it must give. For sqrt only a is used, so those rows leave b
// as {}.
struct ArithmeticCase {
    const char* what;
    Op op;
    PortableExtended a, b;
    ExtendedBits expected;
};

PortableExtended apply(Op op, const PortableExtended& a, const PortableExtended& b) {
    switch (op) {
        case Op::add: return a + b;
        case Op::subtract: return a - b;
        case Op::multiply: return a * b;
        case Op::divide: return a / b;
        case Op::sqrt: return sqrt(a);
    }
    // Reached only if op holds none of the five enumerators.
    return {};
}

#if KW_HAVE_X87_EXTENDED
// The same operations on the native type, chosen by overload on the operand types. std::sqrt has a
// long double overload, so the root isn't narrowed to double on the way.
long double apply(Op op, long double a, long double b) {
    switch (op) {
        case Op::add: return a + b;
        case Op::subtract: return a - b;
        case Op::multiply: return a * b;
        case Op::divide: return a / b;
        case Op::sqrt: return std::sqrt(a);
    }
    return 0;
}
#endif

// Spacing halves below a power of two: it is 2^-63 just above 1 but 2^-64 just below. So 1 - 2^-65
// is a tie, while subtracting (top | 1) x 2^-128, slightly more than 2^-65, passes the midpoint
// and gives ~0 x 2^-64. In the cancellation row, (1 + 2^-63) - 1 leaves 2^-63, which renormalises
// to top x 2^-126.
TEST(PortableExtended, RoundsToNearestTiesToEven) {
    const ExtendedBits zero{Kind::zero, false, 0, 0}, negativeZero{Kind::zero, true, 0, 0};
    // clang-format off
    const ArithmeticCase cases[] = {
        // 1 + 2^-64 lies halfway between 1 and its successor: the even 1.
        {"tie down to even", Op::add, one, value(top, -127), bitsOf(top, -63)},
        // (1 + 2^-63) + 2^-64: halfway again, the odd side rounds up.
        {"tie up to even", Op::add, value(top | 1, -63), value(top, -127), bitsOf(top | 2, -63)},
        {"just above a tie", Op::add, one, value(top | 1, -127), bitsOf(top | 1, -63)},
        // 1 - 2^-65 needs 65 bits; the tie goes to 1, not to 1 - 2^-64.
        {"tie across a power of two", Op::subtract, one, value(top, -128), bitsOf(top, -63)},
        {"far below: only the sticky bit", Op::add, one, value(top | 5, -300), bitsOf(top, -63)},
        {"far below, subtracted", Op::subtract, one, value(top | 5, -300), bitsOf(top, -63)},
        {"far below, subtracted from a power of two", Op::subtract, one, value(top, -128 - 63), bitsOf(top, -63)},
        {"just over half a unit below a power of two", Op::subtract, one, value(top | 1, -128), bitsOf(~0ull, -64)},
        {"heavy cancellation is exact", Op::subtract, value(top | 1, -63), one, bitsOf(top, -126)},
        {"cancellation to zero is +0", Op::subtract, one, one, zero},
        {"-0 + -0 is -0", Op::add, -PortableExtended(0), -PortableExtended(0), negativeZero},
        {"-0 - +0 is -0", Op::subtract, -PortableExtended(0), PortableExtended(0), negativeZero},
        // (1 + 2^-63) x 1.5 = 1.5 + 2^-63 + 2^-64: a tie, to the even 1.5 + 2^-62.
        {"product tie", Op::multiply, value(top | 1, -63), value(top | (top >> 1), -63),
         bitsOf(top | (top >> 1) | 2, -63)},
        {"product of singles is exact", Op::multiply, PortableExtended(3.0f), PortableExtended(-0.1f),
         bitsOf(0x999999C000000000ull, -65, true)},
        {"zero times negative is -0", Op::multiply, PortableExtended(0), PortableExtended(-2), negativeZero},
        {"one third", Op::divide, one, PortableExtended(3), bitsOf(0xAAAAAAAAAAAAAAABull, -65)},
        {"two thirds", Op::divide, PortableExtended(2), PortableExtended(3), bitsOf(0xAAAAAAAAAAAAAAABull, -64)},
        {"exact quotient", Op::divide, PortableExtended(-1.5f), PortableExtended(0.5f), bitsOf(top | (top >> 1), -62, true)},
        {"square root of two", Op::sqrt, PortableExtended(2), {}, bitsOf(0xB504F333F9DE6484ull, -63)},
        {"square root of a square", Op::sqrt, PortableExtended(9.0f), {}, bitsOf(0xC000000000000000ull, -62)},
        {"square root of -0 is -0", Op::sqrt, -PortableExtended(0), {}, negativeZero},
        {"square root below one", Op::sqrt, PortableExtended(0.5f), {}, bitsOf(0xB504F333F9DE6484ull, -64)},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Bits are compared rather than values, since == would accept a zero of the wrong sign.
        const ExtendedBits got = apply(c.op, c.a, c.b).bits();
        EXPECT_TRUE(same(got, c.expected))
            << c.what << ": got " << describe(got) << ", expected " << describe(c.expected);
#if KW_HAVE_X87_EXTENDED
        // The hardware result is held against the expected bits, not against got, so a wrong entry
        // in the table shows up even if the portable code agrees with it.
        const long double x87 = apply(c.op, nativeFromBits(c.a.bits()), nativeFromBits(c.b.bits()));
        EXPECT_TRUE(same(binaryForm(x87), c.expected))
            << c.what << ": x87 gives " << describe(binaryForm(x87));
#endif
    }
}

TEST(PortableExtended, SpecialValuesAndComparisons) {
    const PortableExtended nan = PortableExtended(std::numeric_limits<double>::quiet_NaN());
    const PortableExtended inf = PortableExtended(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(isnan(inf - inf));
    EXPECT_TRUE(isnan(PortableExtended(0) / PortableExtended(0)));
    EXPECT_TRUE(isinf(one / PortableExtended(0)));
    EXPECT_TRUE(isnan(sqrt(PortableExtended(-1))));
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    // One expectation covers all four ordered comparisons: if any of them were true for a NaN, the
    // disjunction would be true.
    EXPECT_FALSE(nan < one || nan > one || nan <= one || nan >= one);
    EXPECT_TRUE(PortableExtended(0) == -PortableExtended(0));
    EXPECT_FALSE(PortableExtended(0) < -PortableExtended(0));
    EXPECT_TRUE(PortableExtended(-2) < PortableExtended(-1));
    EXPECT_TRUE(-inf < PortableExtended(-FLT_MAX));
    EXPECT_TRUE(value(top | 1, -63) > one);
    // 2 against its predecessor 2 - 2^-63. The smaller value has the larger significand, so this
    // fails if significands are compared before exponents.
    EXPECT_TRUE(value(top, -62) > value(~0ull, -63));
}

// The store: nearest single, ties to even, subnormals; at FLT_MAX plus half
// its unit and beyond, the overflow error.
TEST(PortableExtended, StoreToSingle) {
    struct Case {
        const char* what;
        PortableExtended value;
        std::uint32_t bits;  // 0xFFFFFFFF: the overflow error
    };
    // FLT_MAX is 0xFFFFFF0000000000 x 2^64, and half its unit adds 2^39 to that significand. The
    // threshold is itself a tie whose even side would be 2^128, so it already overflows, while one
    // less in the last bit still stores FLT_MAX.
    const PortableExtended threshold = PortableExtended::fromBits(singleOverflowThresholdBits);
    // A normal single keeps 24 of the 64 bits, so bit 39 is the half unit: top | 1 << 39 is a tie,
    // and one more low bit breaks it. Below 2^-126 the unit stays 2^-149, so -2^-140 is 2^9 units,
    // stored as 0x80000200.
    const Case cases[] = {
        {"largest single", PortableExtended(FLT_MAX), 0x7F7FFFFF},
        {"just below the threshold", value(singleOverflowThresholdBits.significand - 1, 64), 0x7F7FFFFF},
        {"the threshold", threshold, 0xFFFFFFFF},
        {"minus the threshold", -threshold, 0xFFFFFFFF},
        {"far beyond", value(top, 200), 0xFFFFFFFF},
        {"1 + 2^-24, a tie, to the even 1", value(top | (1ull << 39), -63), 0x3F800000},
        {"1 + 3 x 2^-24, a tie, up to even", value(top | (3ull << 39), -63), 0x3F800002},
        {"just above a tie", value(top | (1ull << 39) | 1, -63), 0x3F800001},
        {"smallest subnormal", PortableExtended(0x1p-149f), 0x00000001},
        {"half the smallest subnormal, a tie, to zero", value(top, -150 - 63), 0x00000000},
        {"just above that", value(top | 1, -150 - 63), 0x00000001},
        {"1.5 subnormal units, a tie, to 2", value(top | (top >> 1), -149 - 63), 0x00000002},
        {"negative subnormal", value(top, -140 - 63, true), 0x80000200},
        {"rounds up to the smallest normal", value(~0ull, -127 - 63), 0x00800000},
        {"far below: a signed zero", value(top, -400, true), 0x80000000},
        {"-0", -PortableExtended(0), 0x80000000},
    };
    for (const auto& c : cases) {
        // Both outcomes are reduced to one word: the stored bits, or 0xFFFFFFFF after a Failure.
        // That pattern is a NaN, which no row expects as a stored value, so a missing or an
        // unexpected overflow fails the comparison below.
        std::uint32_t got = 0;
        try {
            got = std::bit_cast<std::uint32_t>(storeSingle(c.value));
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.errorNumber(), error::overflow) << c.what;
            got = 0xFFFFFFFF;
        }
        EXPECT_EQ(got, c.bits) << c.what;
#if KW_HAVE_X87_EXTENDED
        std::uint32_t x87 = 0;
        try {
            // The long double overload must meet the same table. Here any Failure counts as
            // overflow; the error number is checked only for the portable type.
            x87 = std::bit_cast<std::uint32_t>(storeSingle(nativeFromBits(c.value.bits())));
        } catch (const Failure&) {
            x87 = 0xFFFFFFFF;
        }
        EXPECT_EQ(x87, c.bits) << c.what << " on x87";
#endif
    }
}

TEST(PortableExtended, ExactConversions) {
    // A subnormal float has leading zero bits, yet the extended form is normalised: 2^-149 becomes
    // top x 2^-212.
    EXPECT_TRUE(same(PortableExtended(0x1p-149f).bits(), bitsOf(top, -149 - 63)));
    EXPECT_TRUE(same(PortableExtended(-FLT_MAX).bits(), bitsOf(0xFFFFFF0000000000ull, 64, true)));
    EXPECT_TRUE(same(PortableExtended(0x1p-1074).bits(), bitsOf(top, -1074 - 63)));
    // The lowest int is written as a difference because 2147483648 doesn't fit an int. Its
    // magnitude 2^31 has no positive int counterpart, so negating it as an int would overflow.
    EXPECT_TRUE(same(PortableExtended(-2147483647 - 1).bits(), bitsOf(top, -32, true)));
#if LDBL_MANT_DIG >= 64
    // Only a long double of 64 bits or more holds this constant.
    EXPECT_TRUE(same(PortableExtended(0x1.3649724636a3a752p+10L).bits(), bitsOf(0x9B24B9231B51D3A9ull, -53)));
#endif
    EXPECT_EQ(static_cast<double>(PortableExtended(0.1f)), static_cast<double>(0.1f));
}

// The decimal digits of magnitudes far outside the single range go through
// the big-number path; these are checked against exact expansions.
TEST(ExactDecimal, MagnitudesNoSingleReaches) {
    // The value reads as 0.d1...d18 x 10^point, with digits holding d1 to d18 as an integer. So
    // 0.75 is 750000000000000000 with point 0, and 8.98...e307 has point 308.
    struct Case {
        ExtendedBits bits;
        std::uint64_t digits;
        int point;
    };
    // clang-format off
    const Case cases[] = {
        {bitsOf(top, -1074 - 63), 494065645841246544ull, -323},   // 4.94065645841246544|18e-324
        {bitsOf(top, 1023 - 63), 898846567431157954ull, 308},     // 8.98846567431157953|86e307
        {bitsOf(~0ull, 16320), 118973149535723177ull, 4933},      // 1.18973149535723176|50e4932
        {bitsOf(top, -16445 - 63), 364519953188247460ull, -4950}, // 3.64519953188247460|25e-4951
        {bitsOf(top | (top >> 1), -64), 750000000000000000ull, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // In the expansions above, the bar marks where 18 digits end: ...176|50 rounds up to
        // ...177, while ...460|25 stays.
        const Decimal18 decimal = roundedDecimal18(c.bits);
        EXPECT_EQ(decimal.significand, c.digits) << describe(c.bits);
        EXPECT_EQ(decimal.pointPosition, c.point) << describe(c.bits);
    }
}

}  // namespace
}  // namespace kw
