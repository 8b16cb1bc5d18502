// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/KeyDecoder.h"
#include "platform/Terminal.h"

namespace {

using kw::TerminalLook;

struct LookCase {
    int attribute;
    int colourCount;
    TerminalLook look;
};

// PC colour order (blue 1, red 4, brown 6) against the terminal's ANSI order
// (red 1, brown/yellow 3, blue 4); brightness as colours 8-15 where the
// terminal has them, as bold where it has only 8.
constexpr LookCase lookCases[] = {
    {0x1F, 256, {15, 4, false, false}},  // bright white on blue: the program's colours
    {0x1F, 16, {15, 4, false, false}},  {0x1F, 8, {7, 4, true, false}},
    {0x07, 256, {7, 0, false, false}},                                       // the start-up attribute
    {0x00, 256, {0, 0, false, false}},  {0x4E, 256, {11, 1, false, false}},  // yellow on red
    {0x4E, 8, {3, 1, true, false}},     {0x62, 256, {2, 3, false, false}},   // green on brown
    {0x35, 256, {5, 6, false, false}},                                       // magenta on cyan
    {0x09, 256, {12, 0, false, false}},                                      // light blue
    {0x0C, 256, {9, 0, false, false}},                                       // light red
    {0x8F, 256, {15, 0, false, true}},                                       // blinking
    {0xF1, 8, {4, 7, false, true}},     {0x1F, 0, {-1, -1, true, false}},    // no colours: the terminal's own
};

TEST(TerminalLook, AttributesMapToTerminalColours) {
    for (const LookCase& c : lookCases) {
        const TerminalLook look = kw::terminalLook(static_cast<std::uint8_t>(c.attribute), c.colourCount);
        EXPECT_EQ(look, c.look) << "attribute 0x" << std::hex << c.attribute << std::dec << " with "
                                << c.colourCount << " colours: got " << look.foreground << "/"
                                << look.background << (look.bold ? " bold" : "")
                                << (look.blink ? " blink" : "");
    }
}

struct KeyCase {
    char32_t character;
    int code;
};

constexpr KeyCase keyCases[] = {
    {U'\r', 13},       {U'\n', 13},                   // Enter either way
    {U'\b', 8},        {0x7F, 8},                     // both backspace conventions
    {0x1B, 27},                                       // Esc
    {0x01, 1},         {0x00, 0},         {0x09, 9},  // control codes are codes of their own
    {U'A', 'A'},       {U' ', ' '},       {U'~', '~'},
    {U'\u00E9', 0x82},                     // UTF-8 input through code page 437
    {U'\u2591', 0xB0}, {U'\u263A', 0x01},  // the smiling face is code 1
    {U'\u20AC', 0},                        // no such glyph: a key without a code
    {0x85, 0},                             // a C1 control: nothing to show
};

TEST(TerminalKeys, CharactersBecomeKeyCodes) {
    for (const KeyCase& c : keyCases) {
        const kw::Key key = kw::keyFromCharacter(c.character);
        EXPECT_EQ(key.code, c.code) << "U+" << std::hex << static_cast<unsigned>(c.character);
        EXPECT_FALSE(key.left);
    }
}

}  // namespace
