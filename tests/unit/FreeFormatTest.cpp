// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ExactReference.h"
#include "numbers/ExactDecimal.h"
#include "NumberTexts.h"
#include "base/Failure.h"
#include "numbers/FreeFormat.h"
#include "ExtendedText.h"

namespace kw {
namespace {

struct FreeFormatCase {
    Extended value;
    const char* text;
};

// Single-precision values, as the program stores them, with 7 digits.
TEST(FreeFormat, SingleValuesWithSevenDigits) {
    const FreeFormatCase cases[] = {
        {0.0f, " 0 "},
        {1.0f, " 1 "},
        {-1.0f, "-1 "},
        {11.0f, " 11 "},
        {0.5f, " .5 "},
        {-0.25f, "-.25 "},
        {1.5f, " 1.5 "},
        {123.456f, " 123.456 "},
        {-1234.5678f, "-1234.568 "},
        {3.141592654f, " 3.141593 "},
        {33.333333f, " 33.33333 "},
        {2.0f / 3.0f, " .6666667 "},
        {999999.0f, " 999999 "},
        {9999999.0f, " 9999999 "},
        {10000000.0f, " 1E+7 "},
        {12345678.0f, " 1.234568E+7 "},
        {12345665.0f, " 1.234567E+7 "},
        {0.000633f, " .000633 "},
        {0.0001234f, " .0001234 "},
        {0.00001234f, " 1.234E-5 "},
        {0.0000001f, " .0000001 "},
        {0.00000012f, " 1.2E-7 "},
        {0.00000001f, " 1E-8 "},
        {0.1234567f, " .1234567 "},
        {0.01234567f, " 1.234567E-2 "},
        {0.000025f, " .000025 "},
        {1E+38f, " 1E+38 "},
        // Beyond the worked examples: the extremes of single precision and
        // the switch to scientific notation on both sides.
        {0x1.fffffep127f, " 3.402823E+38 "},
        {-0x1p-149f, "-1.401298E-45 "},
        {0x1p-126f, " 1.175494E-38 "},
        {1234567.0f, " 1234567 "},
        {-0.0000002f, "-.0000002 "},
        {-0.00000025f, "-2.5E-7 "},
        {100.0f, " 100 "},
        // Found by fuzzing (the fuzzer's own tolerance at a power of two).
        {-0x1.000002p-37f, "-7.275958E-12 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(freeFormat(c.value, 7), c.text) << "value " << static_cast<double>(c.value);
    }
}

// Rounding happens twice: first the exact value to 18 digits with ties to
// even, then those digits to N half up. Values with more than 18 digits
// tell the two steps apart.
TEST(FreeFormat, RoundsToEighteenDigitsBeforeKeepingN) {
    const FreeFormatCase cases[] = {
        // 1234567499999999999|5: the tie goes to the even 8, then 5 rounds up.
        {123456749999999999.5_ext, " 1.234568E+17 "},
        // 1234567499999999998|5: already even, stays; 4 rounds down.
        {123456749999999998.5_ext, " 1.234567E+17 "},
        // Carry out of the first digit: the exponent grows by one.
        {9999999.5_ext, " 1E+7 "},
        {0.99999995_ext, " 1 "},
        {0.099999996_ext, " .1 "},
        // The unrounded difference of two singles keeps its exact digits.
        {Extended(105.2631607f) - Extended(100.0f), " 5.263161 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(freeFormat(c.value, 7), c.text) << "value " << static_cast<double>(c.value);
    }
}

// The extended values next to 1, 10, 1000 and 10^6: the ones below have
// 18 nines or more, so rounding to 18 digits makes a new leading digit, and
// the point moves one place with it (0.999... is 1, not .1).
TEST(FreeFormat, JustBelowAPowerOfTenThePointMovesWithTheCarry) {
    struct Case {
        Extended value;
        const char* seven;
        const char* sixteen;
    };
    const Case cases[] = {
        {(1.0_ext - 0x1p-64_ext), " 1 ", " 1 "},
        {(1.0_ext + 0x1p-63_ext), " 1 ", " 1 "},
        {(10.0_ext - 0x1p-60_ext), " 10 ", " 10 "},
        {(10.0_ext + 0x1p-60_ext), " 10 ", " 10 "},
        {(1000.0_ext - 0x1p-54_ext), " 1000 ", " 1000 "},
        {(1000.0_ext + 0x1p-54_ext), " 1000 ", " 1000 "},
        {(1e6_ext - 0x1p-44_ext), " 1000000 ", " 1000000 "},
        {(1e6_ext + 0x1p-44_ext), " 1000000 ", " 1000000 "},
        {-(1.0_ext - 0x1p-64_ext), "-1 ", "-1 "},
        {-(1e6_ext - 0x1p-44_ext), "-1000000 ", "-1000000 "},
        // The focal shift of a point 1e-19 before a lens of EFL 1.
        {Extended(1.0f) - Extended(1e-19f), " 1 ", " 1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(extendedText(c.value));
        EXPECT_EQ(freeFormat(c.value, 7), c.seven);
        EXPECT_EQ(freeFormat(c.value, 16), c.sixteen);
        const bool negative = binaryForm(c.value).negative;
        for (int digits : {7, 16})
            EXPECT_EQ(freeFormat(c.value, digits),
                      kwref::freeFrom(kwref::eighteen(test::exactOf(c.value)), negative, digits))
                << digits << " digits";
    }
}

TEST(FreeFormat, SixteenDigitsForLocationNumbers) {
    const FreeFormatCase cases[] = {
        {1010.0_ext, " 1010 "},
        {10.0_ext, " 10 "},
        {4010.0_ext, " 4010 "},
        {1234567890123456.0_ext, " 1234567890123456 "},
        {12345678901234567.0_ext, " 1.234567890123457E+16 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(freeFormat(c.value, 16), c.text) << "value " << static_cast<double>(c.value);
    }
    EXPECT_EQ("Error No." + freeFormat(11, 16) + " has occurred at location" + freeFormat(1010, 16),
              "Error No. 11  has occurred at location 1010 ");
}

TEST(FreeFormat, NegativeZeroIsPlainZero) {
    EXPECT_EQ(freeFormat(-0.0_ext, 7), " 0 ");
    EXPECT_EQ(freeFormat(-0.0f, 16), " 0 ");
}

TEST(FreeFormat, NotFiniteIsOverflow) {
    const Extended values[] = {
        Extended(std::numeric_limits<double>::quiet_NaN()),
        -Extended(std::numeric_limits<double>::quiet_NaN()),
        Extended(std::numeric_limits<double>::infinity()),
        -Extended(std::numeric_limits<double>::infinity()),
    };
    for (Extended value : values) {
        for (int digits : {7, 16}) {
            try {
                freeFormat(value, digits);
                ADD_FAILURE() << "no failure for " << static_cast<double>(value);
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.errorNumber(), 6);
            }
        }
    }
}

// The exact decimal expansion of |value| that the free format rounds from,
// at 18 significant digits with ties to even: |value| = 0.d1 d2 ... d18 x
// 10^exponent. For zero, all digits are '0' and exponent is 1.
struct DecimalDigits {
    char digits[18];
    int exponent;
};

DecimalDigits decimalDigits18(Extended value) {
    DecimalDigits result{};
    const ExtendedBits bits = binaryForm(value);
    if (bits.kind != ExtendedBits::Kind::finite) {
        std::memset(result.digits, '0', sizeof result.digits);
        result.exponent = 1;
        return result;
    }
    const Decimal18 decimal = roundedDecimal18(bits);
    writeDigits(decimal.significand, 18, result.digits);
    result.exponent = decimal.pointPosition;
    return result;
}

TEST(DecimalDigits18, ExactExpansionTiesToEven) {
    struct Case {
        Extended value;
        const char* digits;
        int exponent;
    };
    const Case cases[] = {
        {0.0_ext, "000000000000000000", 1},
        {1.0_ext, "100000000000000000", 1},
        {0.1f, "100000001490116119", 0},  // 0.100000001490116119384765625
        {-0.000633f, "632999988738447428", -3},
        {123456749999999999.5_ext, "123456750000000000", 18},
        {123456749999999998.5_ext, "123456749999999998", 18},
        {0x1p-149f, "140129846432481707", -44},
        // Eighteen nines and more make a new leading digit and one more place.
        {(1.0_ext - 0x1p-64_ext), "100000000000000000", 1},
        {(10.0_ext - 0x1p-60_ext), "100000000000000000", 2},
        {(1000.0_ext - 0x1p-54_ext), "100000000000000000", 4},
        {(1e6_ext - 0x1p-44_ext), "100000000000000000", 7},
        {(1e6_ext + 0x1p-44_ext), "100000000000000000", 7},
    };
    for (const auto& c : cases) {
        const DecimalDigits decimal = decimalDigits18(c.value);
        EXPECT_EQ(std::string(decimal.digits, 18), c.digits) << static_cast<double>(c.value);
        EXPECT_EQ(decimal.exponent, c.exponent) << static_cast<double>(c.value);
        if (c.value == 0) continue;
        const kwref::Exact reference = kwref::eighteen(test::exactOf(c.value));
        EXPECT_EQ(std::string(decimal.digits, 18), reference.digits) << static_cast<double>(c.value);
        EXPECT_EQ(decimal.exponent, reference.point) << static_cast<double>(c.value);
    }
}

}  // namespace
}  // namespace kw
