// SPDX-License-Identifier: MIT
#include "platform/ScreenGlyphs.h"

#include <climits>
#include <cwchar>

#include "platform/Cp437.h"

namespace kw {

// Tries each code's glyph in the locale current at construction and stores the outcome, so a later
// setlocale does not alter the tables.
ScreenGlyphs::ScreenGlyphs() {
    for (int code = 0; code < 256; ++code) {
        const auto index = static_cast<std::size_t>(code);
        const auto screenCode = static_cast<std::uint8_t>(code);
        wchar_t character = static_cast<wchar_t>(cp437Glyph(screenCode));
        char encoded[MB_LEN_MAX];
        std::mbstate_t state{};
        std::size_t length = std::wcrtomb(encoded, character, &state);
        if (length == static_cast<std::size_t>(-1)) {
            character = static_cast<wchar_t>(cp437AsciiStandIn(screenCode));
            // A failed conversion leaves the shift state unspecified, so the retry needs a fresh
            // one.
            state = std::mbstate_t{};
            length = std::wcrtomb(encoded, character, &state);
        }
        characters_[index] = character;
        // The error value is the largest size_t, so it must become 0, leaving an empty string.
        bytes_[index].assign(encoded, length == static_cast<std::size_t>(-1) ? 0 : length);
    }
}

}  // namespace kw
