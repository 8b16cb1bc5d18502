// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kw {

// Code page 437: the glyph every 8-bit screen code stands for. Control codes
// have glyphs too (1 is a smiling face), because the screen shows codes and
// never interprets them. Code 0 shows as a blank.
extern const std::array<char32_t, 256> cp437Glyphs;

inline char32_t cp437Glyph(std::uint8_t code) { return cp437Glyphs[code]; }

// The code whose glyph is the given Unicode character, for keyboard input;
// printable ASCII maps to itself. Empty when the code page has no such glyph.
std::optional<std::uint8_t> cp437Code(char32_t character);

// The printable ASCII character nearest to a code's glyph, for a screen whose
// encoding lacks the glyph (é: e, ░: #, ┌: +, π: p); ASCII codes are themselves.
char cp437AsciiStandIn(std::uint8_t code);

}  // namespace kw
