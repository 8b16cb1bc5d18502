// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "ExactReference.h"
#include "ExtendedText.h"
#include "NumberTexts.h"

namespace kw {
namespace {

float singleFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(ExactText, SinglesAreShortestAndReadBack) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {0.1f, "0.1"},
        {999999.0f, "999999"},
        {-999999.0f, "-999999"},
        {0.000001f, "1e-06"},
        {0.0006328f, "0.0006328"},
        {FLT_MAX, "3.4028235e+38"},
        {FLT_TRUE_MIN, "1e-45"},
        {103.829056f, "103.829056"},
    };
    for (const Case& c : cases) EXPECT_EQ(shortestSingleText(c.value), c.text);

    std::mt19937 random(12345);
    for (int i = 0; i < 200000; ++i) {
        const float value = singleFromBits(static_cast<std::uint32_t>(random()));
        if (!std::isfinite(value)) continue;
        const Text text = shortestSingleText(value);
        const float back = std::strtof(text.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    }
}

// The integer way of the shortest digits against the library's conversion,
// at the edges of its range and of each of its rounding cases.
TEST(ExactText, SinglesMatchTheLibrarysShortestText) {
    const auto libraryText = [](float value) {
        char text[64];
        return Text(text, std::to_chars(text, text + sizeof text, value).ptr);
    };
    const float cases[] = {
        67108872.0f,  // a plain whole number: its own digits, not 67108870
        67108968.0f,  // the same, its shortest digits rounded up
        8388608.0f,   // 2^23: the neighbour below is nearer
        16777216.0f,  // 2^24
        1.0f,         2.0f,
        0.5f,         0.25f,  // powers of two
        9.999999e-5f, 1e-4f,
        123456.7f,    1234567.0f,
        12345678.0f,  123456789.0f,
        1e15f,        1e16f,
        1e17f,        5e17f,
        6e17f,        1e18f,
        1e19f,  // the top of the range and beyond
        4e-19f,       4.5e-19f,
        5e-19f,       1e-18f,
        1e-19f,       1e-20f,  // its bottom and below
        FLT_MIN,      2 * FLT_MIN,
        FLT_TRUE_MIN, FLT_MAX,  // beyond, for the library
        3.4e38f,      1.17549435e-38f,
        0.1f,         0.2f,
        0.3f,         0.7f,
        1.1f,
    };
    for (const float value : cases) {
        EXPECT_EQ(shortestSingleText(value), libraryText(value)) << value;
        EXPECT_EQ(shortestSingleText(-value), libraryText(-value)) << value;
    }
    // Each single just around the range's edges, and patterns from all over.
    for (const std::uint32_t edge : {0x21000000u, 0x5D000000u, 0x4C800000u, 0x4B800000u, 0x00800000u})
        for (std::uint32_t bits = edge - 300; bits < edge + 300; ++bits)
            ASSERT_EQ(shortestSingleText(singleFromBits(bits)), libraryText(singleFromBits(bits))) << bits;
    std::mt19937 random(2468);
    for (int i = 0; i < 1000000; ++i) {
        const float value = singleFromBits(static_cast<std::uint32_t>(random()));
        ASSERT_EQ(shortestSingleText(value), libraryText(value)) << value;
    }
}

// Whole numbers below 2^24 have a way of their own: their plain digits,
// where they have fewer than four trailing zeros (five make d.ddde+xx
// shorter).
TEST(ExactText, WholeSinglesMatchTheLibrarysShortestText) {
    const auto libraryText = [](float value) {
        char text[64];
        return Text(text, std::to_chars(text, text + sizeof text, value).ptr);
    };
    const float cases[] = {
        1.0f,        9.0f,         10.0f,       999.0f,      1000.0f,  // plain with three zeros
        9999.0f,     10000.0f,                                         // as short either way
        100000.0f,                                                     // shorter as 1e+05
        120000.0f,   123450000.0f, 10010000.0f, 10001000.0f, 1234567.0f,  8388607.0f,
        8388608.0f,  8388609.0f,   16777215.0f, 16777216.0f,                           // 2^24 and below
        16777218.0f, 0.5f,         1.5f,        8388607.5f,  0.99999994f, 1.0000001f,  // not whole
    };
    for (const float value : cases) {
        EXPECT_EQ(shortestSingleText(value), libraryText(value)) << value;
        EXPECT_EQ(shortestSingleText(-value), libraryText(-value)) << value;
    }
    // Around each power of ten and each multiple of 10^4 near them, and a
    // stride through all of them.
    for (std::uint32_t power = 10; power < (1u << 24); power *= 10)
        for (std::uint32_t whole = power - 300; whole < power + 300; ++whole) {
            const auto value = static_cast<float>(whole);
            ASSERT_EQ(shortestSingleText(value), libraryText(value)) << whole;
            ASSERT_EQ(shortestSingleText(-value), libraryText(-value)) << whole;
        }
    for (std::uint32_t whole = 0; whole < (1u << 24); whole += 997) {
        for (const std::uint32_t near : {whole, whole / 10000 * 10000}) {
            const auto value = static_cast<float>(near);
            ASSERT_EQ(shortestSingleText(value), libraryText(value)) << near;
            ASSERT_EQ(shortestSingleText(-value), libraryText(-value)) << near;
        }
    }
}

TEST(ExactText, ExtendedValuesReadBackToTheSameBits) {
    // Differences of two singles, as the derived columns are, and values
    // spread over the whole extended range.
    std::mt19937 random(54321);
    for (int i = 0; i < 200000; ++i) {
        const float a = singleFromBits(static_cast<std::uint32_t>(random()));
        const float b = singleFromBits(static_cast<std::uint32_t>(random()));
        if (!std::isfinite(a) || !std::isfinite(b)) continue;
        const Extended difference = Extended(a) - Extended(b);
        const Text text = extendedText(difference);
        ASSERT_TRUE(sameExtendedBits(readExtended(text), difference)) << text;
    }
#if KW_HAVE_X87_EXTENDED
    // The ends of the range, where long double is the extended format itself.
    const long double spread[] = {LDBL_MAX,
                                  -LDBL_MAX,
                                  LDBL_MIN,
                                  LDBL_TRUE_MIN,
                                  1.0L / 3,
                                  -999899.0L,
                                  static_cast<long double>(103.829056f) - 111.111115f};
    for (long double value : spread) {
        const Text text = extendedText(Extended(value));
        EXPECT_TRUE(sameExtendedBits(readExtended(text), Extended(value))) << text;
    }
#endif
    struct Case {
        Extended value;
        const char* text;
    };
    const Case cases[] = {
        {-7.2820587158203125_ext, "-7.2820587158203125"},  // exact: fewer than 21 digits
        {0.0_ext, "0"},
        {-0.0_ext, "-0"},
        {999899.0_ext, "999899"},
        {-1000099.0_ext, "-1000099"},
        {0.5_ext, "0.5"},
        {1.0_ext / 3, "0.333333333333333333342"},  // rounded to 21 digits
        {Extended(0.1f), "0.100000001490116119385"},
        {0x1p-70_ext, "8.47032947254300339068e-22"},
        {0x1p80_ext, "1.20892581961462917471e+24"},  // 25 digits: rounded, in exponent form
        {0x1p90_ext, "1.2379400392853802749e+27"},
        {0.00001_ext, "0.00000999999999999999999995"},
        {131072.0_ext - 0x1p-16_ext, "131071.999984741210938"},  // 22 digits, an exact tie: to even
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extendedText(c.value), c.text) << static_cast<double>(c.value);
        // Appended, the text follows what the row already holds.
        Text row = "1,";
        appendExtendedText(c.value, row);
        EXPECT_EQ(row, std::string("1,") + c.text);
    }
}

// Each layout of the text at its edges: the point after any of the 21
// digits (or none), leading zeros after "0." up to five, the exponent form
// beyond them, and the last digit kept in each of the three words of eight
// the digits are made in. Every text, the longest among them, stays within
// the room the write form is given.
TEST(ExactText, ExtendedTextsInEachLayoutStayInTheirRoom) {
    struct Case {
        Extended value;
        const char* text;
    };
    const Case cases[] = {
        {0x1p70_ext, "1.18059162071741130342e+21"},  // 22 digits before the point
        {0x1p69_ext, "590295810358705651712"},       // 21
        {0x1p66_ext, "73786976294838206464"},        // 20
        {1e21_ext, "1e+21"},
        {1e22_ext, "1e+22"},
        {123456.0_ext + 0x1p-10_ext, "123456.0009765625"},
        {1.0_ext + 0x1p-7_ext, "1.0078125"},  // the last digit ends the first word
        {1.0_ext + 0x1p-8_ext, "1.00390625"},
        {1.0_ext + 0x1p-15_ext, "1.000030517578125"},  // ends the second
        {1.0_ext + 0x1p-16_ext, "1.0000152587890625"},
        {1.0_ext + 0x1p-19_ext, "1.0000019073486328125"},
        {1.0_ext + 0x1p-20_ext, "1.00000095367431640625"},  // rounded to 21
        {0x1p-4_ext + 0x1p-20_ext, "0.06250095367431640625"},
        {0x1p-7_ext + 0x1p-30_ext, "0.00781250093132257461548"},
        {0x1p-17_ext, "0.00000762939453125"},  // five zeros after the point
        {0x1p-17_ext + 0x1p-80_ext, "0.00000762939453125000000083"},
        {-(0x1p-17_ext + 0x1p-80_ext), "-0.00000762939453125000000083"},  // 29 characters
        {0x1p-20_ext, "9.5367431640625e-7"},                              // six
        {0x1p-16445_ext, "3.64519953188247460253e-4951"},                 // the smallest subnormal
        {-0x1p-16445_ext, "-3.64519953188247460253e-4951"},
        {-0xFFFFFFFFFFFFFFFFp+16320_ext, "-1.18973149535723176502e+4932"},  // the largest
        {99.2893033623695373535_ext, "99.2893033623695373535"},
        {-100.710696637630462646_ext, "-100.710696637630462646"},
    };
    constexpr char untouched = '#';
    for (const Case& c : cases) {
        char room[longestExtendedText + 16];
        std::memset(room, untouched, sizeof room);
        const char* const end = writeExtendedText(c.value, room);
        EXPECT_EQ(std::string(static_cast<const char*>(room), end), c.text);
        for (std::size_t i = longestExtendedText; i < sizeof room; ++i)
            ASSERT_EQ(room[i], untouched) << c.text << " wrote at " << i;
        EXPECT_TRUE(sameExtendedBits(readExtended(c.text), c.value)) << c.text;
    }
}

// The extended values next to 1, 10, 1000 and 10^6 keep their 21 digits;
// one whose 21 digits round up to a power of ten (the nearest extended
// value to 10^123 lies just below it) gets a new leading digit, and the
// exponent moves with it.
TEST(ExactText, JustBelowAPowerOfTenTheExponentMovesWithTheCarry) {
    struct Case {
        Extended value;
        const char* text;
    };
    const Extended nearTenTo123 = 0xC1A12D2FC3978937p+345_ext;  // 13952482803738708279 x 2^345
    const Case cases[] = {
        {1.0_ext - 0x1p-64_ext, "0.999999999999999999946"},
        {1.0_ext + 0x1p-63_ext, "1.00000000000000000011"},
        {10.0_ext - 0x1p-60_ext, "9.99999999999999999913"},
        {10.0_ext + 0x1p-60_ext, "10.0000000000000000009"},
        {1000.0_ext - 0x1p-54_ext, "999.999999999999999944"},
        {1000.0_ext + 0x1p-54_ext, "1000.00000000000000006"},
        {1e6_ext - 0x1p-44_ext, "999999.999999999999943"},
        {1e6_ext + 0x1p-44_ext, "1000000.00000000000006"},
        {-(1.0_ext - 0x1p-64_ext), "-0.999999999999999999946"},
        {-(1e6_ext - 0x1p-44_ext), "-999999.999999999999943"},
        // The focal shift of a point 1e-19 before a lens of EFL 1.
        {Extended(1.0f) - Extended(1e-19f), "0.999999999999999999892"},
        {nearTenTo123, "1e+123"},
        {-nearTenTo123, "-1e+123"},
    };
    for (const Case& c : cases) {
        const Text text = extendedText(c.value);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(sameExtendedBits(readExtended(text), c.value)) << text;
        kwref::Exact reference = kwref::rounded(test::exactOf(c.value), 21);
        reference.digits.erase(reference.digits.find_last_not_of('0') + 1);
        const kwref::Exact shown = kwref::digitsOfText(text);
        EXPECT_EQ(shown.digits, reference.digits) << text;
        EXPECT_EQ(shown.point, reference.point) << text;
    }
}

}  // namespace
}  // namespace kw
