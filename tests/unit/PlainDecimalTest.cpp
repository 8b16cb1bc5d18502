// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "numbers/NumberParse.h"
#include "numbers/PlainDecimal.h"

namespace kw {
namespace {

// Where the plain reader reads a text, it reads what parseNumber reads.
void expectAsParsed(const std::string& text) {
    ParsedNumber plain;
    // This start value is longer than any text tested here, so a reader that refuses a text but
    // still writes its stopping place is caught below.
    plain.stop = 12345;
    if (!readPlainDecimal(text, plain)) {
        EXPECT_EQ(plain.stop, 12345u) << text;  // left as it was
        return;
    }
    const ParsedNumber parsed = parseNumber(text);
    EXPECT_EQ(plain.negative, parsed.negative) << text;
    EXPECT_EQ(plain.significand, parsed.significand) << text;
    EXPECT_EQ(plain.exponent, parsed.exponent) << text;
    EXPECT_EQ(plain.saturated, parsed.saturated) << text;
    EXPECT_EQ(plain.hasDigits, parsed.hasDigits) << text;
    EXPECT_EQ(plain.stop, parsed.stop) << text;
    // An accepted text must be read to its end. A reader that took the front of a longer text and
    // stopped there would fail here, even if parseNumber stopped at the same place.
    EXPECT_EQ(plain.stop, text.size()) << text;
}

// Acceptance is demanded separately because expectAsParsed also passes when the reader refuses.
// The last two texts hold exactly eighteen digits; the point does not count as one.
TEST(PlainDecimal, ReadsThePlainFormsAsParseNumber) {
    const char* const texts[] = {"0.5",
                                 "-12",
                                 "100.25",
                                 ".5",
                                 "5.",
                                 "-.5",
                                 "0",
                                 "-0",
                                 "0.0",
                                 "007",
                                 "0.05",
                                 "1.50",
                                 "-0.000",
                                 "123456789012345678",
                                 "1.23456789012345678"};
    for (const char* text : texts) {
        ParsedNumber number;
        EXPECT_TRUE(readPlainDecimal(text, number)) << text;
        expectAsParsed(text);
    }
}

// The long runs go past the bound with nineteen and twenty digits. In "0.1234567890123456789" the
// zero before the point makes it twenty.
TEST(PlainDecimal, LeavesTheOtherFormsToParseNumber) {
    const char* const texts[] = {"",
                                 "-",
                                 ".",
                                 "-.",
                                 "+5",
                                 " 5",
                                 "5 ",
                                 "1e3",
                                 "1D2",
                                 "&H10",
                                 "1.2.3",
                                 "--1",
                                 "5-",
                                 "1,5",
                                 "1234567890123456789",
                                 "0.1234567890123456789",
                                 "12345678901234567890"};
    for (const char* text : texts) {
        ParsedNumber number;
        EXPECT_FALSE(readPlainDecimal(text, number)) << text;
    }
}

// Texts of digits, points and signs in every arrangement up to six long,
// and long runs of digits about the eighteen-digit bound.
TEST(PlainDecimal, AgreesWithParseNumberOnEveryShortArrangement) {
    const std::string alphabet = "09.-5";
    for (std::size_t length = 0; length <= 6; ++length) {
        // There are five to the power of length texts. Length 0 leaves one, the empty text.
        std::size_t count = 1;
        for (std::size_t k = 0; k < length; ++k) count *= alphabet.size();
        for (std::size_t n = 0; n < count; ++n) {
            std::string text;
            // Writes n in base five with the lowest digit first, each digit picking a character.
            // For length 2, n = 7 gives 7 % 5 = 2, a point, then 1, a nine: ".9".
            for (std::size_t k = 0, rest = n; k < length; ++k, rest /= alphabet.size())
                text += alphabet[rest % alphabet.size()];
            expectAsParsed(text);
        }
    }
    for (std::size_t digits = 15; digits <= 21; ++digits)
        for (std::size_t point = 0; point <= digits; ++point) {
            // The point goes from before the first digit to after the last, so ".777" and "777."
            // shapes are covered too.
            std::string text(digits, '7');
            expectAsParsed(text);
            text.insert(point, ".");
            expectAsParsed(text);
            expectAsParsed("-" + text);
            // A leading zero adds a digit without changing the value: eighteen sevens become
            // nineteen digits, which tests the bound from the other side.
            expectAsParsed("0" + text);
        }
}

}  // namespace
}  // namespace kw
