// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "ParsedValue.h"
#include "base/Failure.h"
#include "numbers/NumberParse.h"

namespace kw {
namespace {

struct ParseCase {
    Text text;
    float stored;      // expected single, compared bit for bit
    std::size_t stop;  // where reading stopped
};

void expectStored(const ParseCase& c) {
    const ParsedNumber number = parseNumber(c.text);
    EXPECT_EQ(number.stop, c.stop) << '"' << c.text << '"';
    const float stored = storeDecimal(number);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(stored), std::bit_cast<std::uint32_t>(c.stored))
        << '"' << c.text << "\" gave " << stored << ", expected " << c.stored;
}

void expectOverflowOnStore(const Text& text) {
    const ParsedNumber number = parseNumber(text);  // reading itself never fails
    try {
        const float stored = storeDecimal(number);
        ADD_FAILURE() << '"' << text << "\" stored as " << stored;
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.errorNumber(), 6) << '"' << text << '"';
    }
}

TEST(ParseNumber, RepliesAsTyped) {
    const ParseCase cases[] = {
        {"", 0.0f, 0},
        {" 2.5 mm", 2.5f, 4},
        {"1e-3", 0.001f, 4},
        {"1D2", 100.0f, 3},
        {"1d+2", 100.0f, 4},
        {"-.5", -0.5f, 3},
        {"1.2.3", 1.2f, 3},
        {"+", 0.0f, 1},
        {"-", 0.0f, 1},
        {".", 0.0f, 1},
        {"abc", 0.0f, 0},
        {"E5", 0.0f, 2},
        {"\t\n  7,8", 7.0f, 5},
        {"12abc", 12.0f, 2},
        {"+-5", 0.0f, 1},
        {"0.000633", 0.000633f, 8},
        {"1.E2", 100.0f, 4},
        {"00012.50", 12.5f, 8},
        // An exponent letter with nothing after it reads as no exponent.
        {"1e", 1.0f, 2},
        {"1e+", 1.0f, 3},
        {"1e+x", 1.0f, 3},
        {"1E 5", 1.0f, 2},
        // A zero keeps the sign it was typed with, whatever the exponent.
        {"-0", -0.0f, 2},
        {"-0.000E9999", -0.0f, 11},
        {"0E-9999", 0.0f, 7},
    };
    for (const auto& c : cases) expectStored(c);
}

TEST(ParseNumber, BasedWholeNumbers) {
    const ParseCase cases[] = {
        {"&H10", 16.0f, 4},
        {"&HFFFF", -1.0f, 6},
        {"&hffff", -1.0f, 6},
        {"&H7FFF", 32767.0f, 6},
        {"&H8000", -32768.0f, 6},
        {"&H10000", 0.0f, 7},  // above 65535
        {"&HFFFFFFFFFFFF", 0.0f, 14},
        {"&H", 0.0f, 2},  // no digit
        {"&HG", 0.0f, 2},
        {"&O17", 15.0f, 4},
        {"&q17", 15.0f, 4},
        {"&17", 15.0f, 3},  // plain "&" is octal
        {"&18", 1.0f, 2},   // 8 is no octal digit
        {"&8", 0.0f, 1},
        {"&177777", -1.0f, 7},
        {"&200000", 0.0f, 7},
        {"&B101", 5.0f, 5},
        {"&b1111111111111111", -1.0f, 18},
        {"&B102", 2.0f, 4},
        {"  &H1F rest", 31.0f, 6},
        {"&-1", 0.0f, 1},
        {"&H1E99", 7833.0f, 6},  // E is a hex digit here, not an exponent
    };
    for (const auto& c : cases) expectStored(c);
}

TEST(ParseNumber, OnlyEighteenDigitsCount) {
    const ParseCase cases[] = {
        // 2^24 + 1 lies halfway between two singles: ties to even.
        {"16777217", 0x1p24f, 8},
        {"16777219", 0x1.000004p24f, 8},
        // The 18th digit past the tie decides ...
        {"16777217.0000000001", 0x1.000002p24f, 19},
        // ... a 19th digit does not: the value read is the tie itself.
        {"16777217.00000000001", 0x1p24f, 20},
        // Integer digits past the 18th still count for the point.
        {"1234567890123456789012345", 0x1.056e1p+80f, 25},
        {"340282356779733661637539395458142568448", 0x1.fffffep127f, 39},
        // 1 + 2^-24 is the tie between 1 and the next single; its 18-digit
        // prefix lies below it.
        {"1.000000059604644775390625", 1.0f, 26},
        {"1.000000059604644776", 1.0f, 20},
        {"1.00000005960464478", 0x1.000002p0f, 19},
    };
    for (const auto& c : cases) expectStored(c);
}

// Decimals whose nearest extended value is exactly a tie between two
// singles: rounding through extended precision would go the wrong way.
TEST(ParseNumber, StoresWithOneRounding) {
    const ParseCase cases[] = {
        {"4.87614556732296478e-6", 0x1.473b8ap-18f, 22},
        {"6.08277469192619602e-12", 0x1.ac0986p-38f, 23},
        {"4097908758275009020000", 0x1.bc4bd2p+71f, 22},
        {"1568834550686847240000000", 0x1.4c36b2p+80f, 25},
    };
    for (const auto& c : cases) expectStored(c);
}

// The quick store serves its domain alone (a significand up to 2^24, a
// power of ten up to 10 either way) and gives there the exact store's bits:
// every significand at both ends of the range and a stride between, each
// power, both signs.
TEST(ParseNumber, QuickStoreAgreesWithTheExactOne) {
    constexpr std::uint64_t top = std::uint64_t{1} << 24;
    std::vector<std::uint64_t> significands;
    for (std::uint64_t s = 1; s <= 2000; ++s) significands.push_back(s);
    for (std::uint64_t s = top - 2000; s <= top; ++s) significands.push_back(s);
    for (std::uint64_t s = 2001; s < top - 2000; s += 4999) significands.push_back(s);
    long served = 0;
    for (const std::uint64_t significand : significands)
        for (int exponent = -10; exponent <= 10; ++exponent)
            for (const bool negative : {false, true}) {
                ParsedNumber number;
                number.hasDigits = true;
                number.negative = negative;
                number.significand = significand;
                number.exponent = exponent;
                const std::optional<float> quick = storeDecimalQuickly(number);
                ASSERT_TRUE(quick.has_value()) << significand << "e" << exponent;
                ++served;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(*quick),
                          std::bit_cast<std::uint32_t>(storeDecimalExactly(number)))
                    << (negative ? "-" : "") << significand << "e" << exponent;
            }
    EXPECT_GT(served, 100000);
    // Beyond it, the exact store alone.
    const struct {
        std::uint64_t significand;
        int exponent;
    } outside[] = {{top + 1, 0}, {1, 11}, {1, -11}, {123456789012345678, 3}, {0, 0}};
    for (const auto& o : outside) {
        ParsedNumber number;
        number.hasDigits = true;
        number.significand = o.significand;
        number.exponent = o.exponent;
        EXPECT_FALSE(storeDecimalQuickly(number).has_value()) << o.significand << "e" << o.exponent;
    }
    ParsedNumber saturated;
    saturated.saturated = true;
    saturated.significand = 1;
    EXPECT_FALSE(storeDecimalQuickly(saturated).has_value());
}

TEST(ParseNumber, EdgesOfSinglePrecision) {
    const ParseCase cases[] = {
        {"3.4028234663852886e38", 0x1.fffffep127f, 21},
        {"-3.4028235677973366e38", -0x1.fffffep127f, 22},
        {"1.1754943508222875e-38", 0x1p-126f, 22},
        {"1e-45", 0x1p-149f, 5},
        {"7.1e-46", 0x1p-149f, 7},
        {"7e-46", 0.0f, 5},
        {"-1e-50", -0.0f, 6},
        // Just above a power of two the gap below is half the gap above.
        {"-7.275958E-12", -0x1p-37f, 13},
    };
    for (const auto& c : cases) expectStored(c);
    for (const char* text : {"1E39", "1e39", "-1E39", "3.40282356779733662e38", "1E4931"}) {
        expectOverflowOnStore(text);
    }
}

// Beyond 4933 decimal places the reader does not compute: 2^127 above,
// zero below. The exponent itself stops growing at 9999.
TEST(ParseNumber, HugeDecimalExponents) {
    const ParseCase cases[] = {
        {"1e5000", 0x1p127f, 6},  {"-1e5000", -0x1p127f, 7},
        {"1E4932", 0x1p127f, 6},  // 0.1 x 10^4933
        {".1E4933", 0x1p127f, 7}, {"1E99999999999999999999", 0x1p127f, 22},
        {"1e-5000", 0.0f, 7},     {"1E-99999999999999999999", 0.0f, 23},
    };
    for (const auto& c : cases) expectStored(c);

    // With the cap, 9961 zeros after the point and the exponent 10005 give
    // 10^37; without it they would give 10^43 and overflow.
    const Text capped = "." + Text(9961, '0') + "1E10005";
    EXPECT_EQ(parseSingle(capped), 0x1.e17b84p+122f);

    // Just inside the limits the decimal is kept as it is; at them it is
    // zero or saturated.
    const auto kept = [](const char* text) {
        const ParsedNumber number = parseNumber(text);
        return std::tuple{number.significand, number.exponent, number.saturated};
    };
    EXPECT_EQ(kept("1E-4933"), std::tuple(1u, -4933, false));    // P = -4932
    EXPECT_EQ(kept("10E-4934"), std::tuple(10u, -4934, false));  // P = -4932
    EXPECT_EQ(kept("1E-4934"), std::tuple(0u, 0, false));        // P = -4933
    EXPECT_EQ(kept("1E4932"), std::tuple(0u, 0, true));
    EXPECT_EQ(kept("1E4931"), std::tuple(1u, 4931, false));
    // Where long double has the extended range (x87, quad), its value too;
    // a double or a double-double cannot hold these.
#if LDBL_MAX_EXP >= 16384
    EXPECT_GT(test::parsedValue(parseNumber("1E-4933")), 0.0L);
    EXPECT_GT(test::parsedValue(parseNumber("10E-4934")), 0.0L);
    EXPECT_EQ(test::parsedValue(parseNumber("1E-4934")), 0.0L);
    EXPECT_EQ(test::parsedValue(parseNumber("1E4932")), 0x1p127L);
    EXPECT_EQ(test::parsedValue(parseNumber("1E4931")), 1e4931L);
#endif
}

TEST(ParseNumber, ExtendedValue) {
    struct Case {
        Text text;
        long double value;
    };
    const Case cases[] = {
        {"0.1", 0.1L},
        {"-2.5", -2.5L},
        {"123456789012345678", 123456789012345678.0L},
        {"&HFFFF", -1.0L},
        {"3.141592654", 3.141592654L},
        {"1E39", 1e39L},  // read fine; only the store to single overflows
    };
    for (const auto& c : cases) EXPECT_EQ(test::parsedValue(parseNumber(c.text)), c.value) << c.text;
}

}  // namespace
}  // namespace kw
