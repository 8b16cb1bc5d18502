// SPDX-License-Identifier: MIT
// The screen codes as the locale draws them: the code page's glyph in UTF-8,
// its ASCII stand-in where the encoding lacks the glyph.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "platform/Cp437.h"
#include "platform/ScreenGlyphs.h"

namespace {

// Sets the character type for one test and puts the former one back.
class CharacterLocale {
   public:
    explicit CharacterLocale(const char* name) : former_(std::setlocale(LC_CTYPE, nullptr)) {
        available_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CharacterLocale() { std::setlocale(LC_CTYPE, former_.c_str()); }
    CharacterLocale(const CharacterLocale&) = delete;
    CharacterLocale& operator=(const CharacterLocale&) = delete;
    bool available() const { return available_; }

   private:
    std::string former_;
    bool available_ = false;
};

// The one character that bytes stand for in the current locale, or -1.
long decoded(const std::string& bytes) {
    std::mbstate_t state{};
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
    if (length != bytes.size() && !(length == 0 && bytes == std::string(1, '\0'))) return -1;
    return static_cast<long>(character);
}

TEST(ScreenGlyphs, Utf8DrawsEveryGlyphOfTheCodePage) {
    const CharacterLocale locale("C.UTF-8");
    if (!locale.available()) GTEST_SKIP() << "no C.UTF-8 locale";
    const kw::ScreenGlyphs glyphs;
    for (int code = 0; code < 256; ++code) {
        const auto screenCode = static_cast<std::uint8_t>(code);
        EXPECT_EQ(static_cast<char32_t>(glyphs.character(screenCode)), kw::cp437Glyph(screenCode)) << code;
        EXPECT_EQ(decoded(glyphs.bytes(screenCode)), static_cast<long>(kw::cp437Glyph(screenCode))) << code;
    }
}

TEST(ScreenGlyphs, AsciiDrawsTheStandInsOfWhatItLacks) {
    const CharacterLocale locale("C");
    const kw::ScreenGlyphs glyphs;
    for (int code = 0; code < 256; ++code) {
        const auto screenCode = static_cast<std::uint8_t>(code);
        const char32_t glyph = kw::cp437Glyph(screenCode);
        const char expected = glyph < 0x80 ? static_cast<char>(glyph) : kw::cp437AsciiStandIn(screenCode);
        EXPECT_EQ(glyphs.character(screenCode), static_cast<wchar_t>(expected)) << code;
        EXPECT_EQ(glyphs.bytes(screenCode), std::string(1, expected)) << code;
    }
}

}  // namespace
