// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "numbers/ExactText.h"
#include "numbers/KnownShortest.h"
#include "numbers/NumberParse.h"

namespace kw {
namespace {

// Whenever a text is taken as the shortest text of a value, it must be the
// bytes that text is: checked for every text given here.
void expectSound(const std::string& text, float value) {
    if (isShortestSingleText(text, value)) {
        ASSERT_EQ(text, shortestSingleText(value)) << "taken for " << std::bit_cast<std::uint32_t>(value);
    }
}

TEST(KnownShortest, TheInputsCasesGiveAreProved) {
    const char* const texts[] = {"0.0006328", "100",        "0.5",  "50",       "-12.5",
                                 "1",         "0.1",        "2000", "99.99748", "-0.001",
                                 "1048576",   "0.14192301", "-7",   "16777215", "0.000123"};
    for (const char* text : texts) {
        const float value = parseSingle(text);
        EXPECT_TRUE(isShortestSingleText(text, value)) << text;
        EXPECT_EQ(shortestSingleText(value), text);
    }
}

TEST(KnownShortest, OtherTextsAreNotTaken) {
    struct Case {
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {"1.0", "a trailing zero"},
        {"01", "a leading zero"},
        {"+1", "a plus sign"},
        {".5", "no zero before the point"},
        {"5.", "a point without digits"},
        {"1e2", "the exponent form"},
        {"0", "zero"},
        {"-0", "negative zero"},
        {"0.0", "zero with a point"},
        {" 1", "a blank"},
        {"1 ", "a blank after"},
        {"", "nothing"},
        {"-", "a sign alone"},
        {"0.100000001", "0.1 is shorter"},
        {"16777216", "16777217 reads to its value too"},
        {"1000000", "1e+06 is shorter"},
        {"0.0001", "1e-04 is shorter"},
        {"123456790", "the nearest whole number of that length is 123456792"},
        {"16777217", "reads to 16777216"},
        {"0.00001", "1e-05 is shorter"},
        {"10000000000", "1e+10 is shorter"},
        {"1234567891", "ten digits"},
    };
    for (const Case& c : cases) {
        const float value = parseSingle(c.text);
        EXPECT_FALSE(isShortestSingleText(c.text, value)) << c.text << ": " << c.why;
        expectSound(c.text, value);
    }
    // The text of another value.
    EXPECT_FALSE(isShortestSingleText("0.5", 0.25f));
    EXPECT_FALSE(isShortestSingleText("100", 100.00001f));
}

// Decimals of one to nine digits, the point anywhere from far before them to
// far after, both signs, read and tried against the value they read to and
// against its neighbours.
TEST(KnownShortest, GeneratedDecimalsAreTakenOnlyWhenTheyAreTheText) {
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    long taken = 0;
    for (int n = 0; n < 400000; ++n) {
        const int digits = 1 + static_cast<int>(next() % 9);
        std::uint64_t limit = 1;
        for (int k = 0; k < digits; ++k) limit *= 10;
        const std::uint64_t significand = next() % limit;
        const int point = static_cast<int>(next() % 24) - 10;  // digits before the point
        std::string body = std::to_string(significand);
        body.insert(0, static_cast<std::size_t>(digits) - body.size(), '0');
        std::string text;
        if (point <= 0)
            text = "0." + std::string(static_cast<std::size_t>(-point), '0') + body;
        else if (point >= digits)
            text = body + std::string(static_cast<std::size_t>(point - digits), '0');
        else
            text = body.substr(0, static_cast<std::size_t>(point)) + "." +
                   body.substr(static_cast<std::size_t>(point));
        // Without leading zeros, as a written text would be.
        while (text.size() > 1 && text[0] == '0' && text[1] != '.') text.erase(0, 1);
        if (next() % 2) text.insert(0, "-");
        const float value = parseSingle(text);
        taken += isShortestSingleText(text, value) ? 1 : 0;
        expectSound(text, value);
        expectSound(text, std::nextafter(value, 0.0f));
        expectSound(text, std::nextafter(value, 2 * value));
    }
    // Most short decimals are the texts of their values.
    EXPECT_GT(taken, 100000);
}

// The shortest texts of singles across the whole range: where one is taken
// it is the text. A plain one of at most six significant digits is the only
// text of its length, as its last digit's step is more than the single's,
// so it is taken, but for a whole number beyond 2^24 that is not the
// value exactly.
TEST(KnownShortest, TheTextsOfSinglesAreTaken) {
    long plain = 0, taken = 0;
    for (std::uint64_t bits = 1; bits < 0x7f800000u; bits += 997) {
        for (const float value : {std::bit_cast<float>(static_cast<std::uint32_t>(bits)),
                                  -std::bit_cast<float>(static_cast<std::uint32_t>(bits))}) {
            const std::string text = shortestSingleText(value);
            const bool proved = isShortestSingleText(text, value);
            if (proved) ++taken;
            int significant = 0;
            for (const char c : text) significant += c >= '0' && c <= '9' && (significant > 0 || c != '0');
            const std::size_t last = text.find_last_not_of('0');
            if (text.find('.') == std::string::npos && last != std::string::npos && last + 1 < text.size())
                significant -= static_cast<int>(text.size() - last - 1);
            const bool exactWhole = std::abs(value) < 0x1p24f;
            if (text.find('e') == std::string::npos && significant <= 6 &&
                (text.find('.') != std::string::npos || exactWhole)) {
                ++plain;
                EXPECT_TRUE(proved) << text;
            }
            expectSound(text, value);
            const std::string longer = text + (text.find('.') == std::string::npos ? ".5" : "1");
            expectSound(longer, value);
        }
    }
    EXPECT_GT(plain, 0);
    EXPECT_GT(plain, 10000);
    EXPECT_GE(taken, plain);
}

}  // namespace
}  // namespace kw
