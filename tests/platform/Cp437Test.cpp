// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <iconv.h>
#include <array>

#include <set>

#include "platform/Cp437.h"

namespace {

struct GlyphCase {
    int code;
    char32_t glyph;
};

// Landmarks across the table: the control-code pictures, the house at 127,
// accented letters, shades, box drawing, blocks, Greek and mathematics.
constexpr GlyphCase landmarks[] = {
    {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x07, U'\u2022'},
    {0x08, U'\u25D8'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'},
    {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
    {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'},
    {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xFB, U'\u221A'}, {0xFE, U'\u25A0'},
    {0xFF, U'\u00A0'},
};

TEST(Cp437, GlyphTableLandmarks) {
    for (const GlyphCase& c : landmarks)
        EXPECT_EQ(kw::cp437Glyph(static_cast<std::uint8_t>(c.code)), c.glyph) << "code " << c.code;
}

TEST(Cp437, EveryNonZeroCodeHasItsOwnGlyphAndComesBackFromIt) {
    std::set<char32_t> seen;
    for (int code = 1; code < 256; ++code) {
        const char32_t glyph = kw::cp437Glyph(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats a glyph";
        // No glyph is a control character a terminal would act on.
        EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "code " << code;
        EXPECT_EQ(kw::cp437Code(glyph), std::optional<std::uint8_t>(static_cast<std::uint8_t>(code)))
            << "code " << code;
    }
}

// ASCII and the upper half of the code page against the C library's own table
// of it (iconv's IBM437), code by code; the pictures below 32 and the house at
// 127 are the screen's own and have no entry there.
TEST(Cp437, UpperHalfAndAsciiAgreeWithTheLibraryCodePage) {
    const iconv_t convert = ::iconv_open("UTF-32LE", "IBM437");
    if (convert == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter in this C library";
    for (int code = 0x20; code < 0x100; ++code) {
        if (code == 0x7F) continue;
        char in = static_cast<char>(code);
        std::array<unsigned char, 4> bytes{};
        char* inPointer = &in;
        char* outPointer = reinterpret_cast<char*>(bytes.data());
        std::size_t inLeft = 1, outLeft = bytes.size();
        ASSERT_NE(::iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft), static_cast<std::size_t>(-1))
            << "code " << code;
        // Little-endian bytes whatever the machine's own order is.
        char32_t out = 0;
        for (std::size_t i = bytes.size(); i-- > 0;) out = out << 8 | bytes[i];
        EXPECT_EQ(kw::cp437Glyph(static_cast<std::uint8_t>(code)), out)
            << "code " << code << ": the library has U+" << std::hex << static_cast<unsigned>(out);
    }
    ::iconv_close(convert);
}

TEST(Cp437, InputLookupOfCharacters) {
    struct InputCase {
        char32_t character;
        std::optional<std::uint8_t> code;
    };
    const InputCase cases[] = {
        {U' ', 0x20},  // the blank is code 32, not the blank shown for code 0
        {U'a', 'a'},
        {U'~', '~'},
        {U'\u00E9', 0x82},          // e acute
        {U'\u03BC', 0xE6},          // Greek mu typed for the micro sign
        {U'\u03B2', 0xE1},          // Greek beta for the sharp s
        {U'\u2126', 0xEA},          // ohm sign for Omega
        {U'\u20AC', std::nullopt},  // the euro sign is not in the code page
        {U'\u00C0', std::nullopt},  // nor is A grave
        {U'\U0001F600', std::nullopt},
    };
    for (const InputCase& c : cases)
        EXPECT_EQ(kw::cp437Code(c.character), c.code)
            << "U+" << std::hex << static_cast<unsigned>(c.character);
}

// What a screen whose encoding lacks a glyph shows instead.
TEST(Cp437, AsciiStandIns) {
    struct StandInCase {
        int code;
        char standIn;
    };
    constexpr StandInCase cases[] = {
        {0x00, ' '}, {0x01, 'o'}, {0x03, '*'}, {0x18, '^'}, {0x1B, '<'}, {0x41, 'A'}, {0x7E, '~'},
        {0x7F, '^'}, {0x80, 'C'}, {0x82, 'e'}, {0x8E, 'A'}, {0x9B, 'c'}, {0xA8, '?'}, {0xAB, '/'},
        {0xAE, '<'}, {0xB0, '#'}, {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '='}, {0xC5, '+'},
        {0xDA, '+'}, {0xDB, '#'}, {0xE0, 'a'}, {0xE3, 'p'}, {0xE6, 'u'}, {0xEA, 'O'}, {0xF1, '+'},
        {0xF2, '>'}, {0xF3, '<'}, {0xF8, 'o'}, {0xFD, '2'}, {0xFE, '#'}, {0xFF, ' '},
    };
    for (const StandInCase& c : cases)
        EXPECT_EQ(kw::cp437AsciiStandIn(static_cast<std::uint8_t>(c.code)), c.standIn) << "code " << c.code;
    for (int code = 0; code < 256; ++code) {
        const char standIn = kw::cp437AsciiStandIn(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(standIn >= 0x20 && standIn < 0x7F) << "code " << code << " has no printable stand-in";
        if (code >= 0x20 && code < 0x7F) {
            EXPECT_EQ(standIn, static_cast<char>(code));
        }
    }
}

}  // namespace
