// SPDX-License-Identifier: MIT
#pragma once
// How the 256 screen codes are drawn in the user's locale: the code page 437
// glyph where the locale's encoding has it, else its ASCII stand-in, so that
// a terminal in an 8-bit encoding shows every cell as one sensible character.
#include <array>
#include <cstdint>
#include <string>

namespace kw {

class ScreenGlyphs {
   public:
    // For the character encoding of the current LC_CTYPE locale.
    ScreenGlyphs();

    // The character to hand to curses, which encodes it through the locale.
    wchar_t character(std::uint8_t code) const { return characters_[code]; }
    // The same character in the locale's encoding, for output written directly.
    const std::string& bytes(std::uint8_t code) const { return bytes_[code]; }

   private:
    std::array<wchar_t, 256> characters_{};
    std::array<std::string, 256> bytes_{};
};

}  // namespace kw
