// SPDX-License-Identifier: MIT
#pragma once
#include "console/Keys.h"
#include "console/Screen.h"
#include "base/Text.h"

namespace kw {

// Keyboard line input: a reply is typed, edited with Backspace, Left and Esc,
// and ended with Enter, echoed on the screen as it is typed.
class LineReader {
   public:
    static constexpr std::size_t maxReplyLength = 255;

    LineReader(Screen& screen, KeySource& keys) : screen_(screen), keys_(keys) {}

    // Writes the prompt as it stands (no fit rule), reads a reply, ends the
    // line; returns the whole reply.
    Text lineInput(const Text& prompt = Text());
    // Writes the prompt and "? ", reads a reply, ends the line; returns the
    // first item of the reply.
    Text promptedInput(const Text& prompt);

   private:
    Text readReply();

    Screen& screen_;
    KeySource& keys_;
};

// The first item of a reply: leading blanks, tabs and line feeds skipped; a
// quoted text up to the next quote; otherwise up to the first comma.
Text firstItem(const Text& reply);

Text leftText(const Text& text, int count);
int findText(int start, const Text& haystack, const Text& needle);

}  // namespace kw
