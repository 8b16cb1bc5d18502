#include <gtest/gtest.h>
#include <iconv.h>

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
        char32_t out = 0;
        char* inPointer = &in;
        char* outPointer = reinterpret_cast<char*>(&out);
        std::size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(::iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft), static_cast<std::size_t>(-1))
            << "code " << code;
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

TEST(Cp437, Utf8Encoding) {
    struct Utf8Case {
        char32_t character;
        const char* bytes;
    };
    const Utf8Case cases[] = {
        {U'A', "A"},
        {U'\u00E9', "\xC3\xA9"},
        {U'\u263A', "\xE2\x98\xBA"},
        {U'\U0001F600', "\xF0\x9F\x98\x80"},
    };
    for (const Utf8Case& c : cases) {
        std::string out;
        kw::appendUtf8(out, c.character);
        EXPECT_EQ(out, c.bytes);
    }
}

}  // namespace
