// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <string>

#include "numbers/Extended.h"
#include "base/Text.h"

namespace kw {

// Number texts for other programs to read back (the subcommands' CSV), in
// the C locale's form whatever the locale.

// The append forms allocate only when `out` must grow.

// The write forms put the text at `out`, which has room for the longest
// text of its kind, and give the end of it.
constexpr std::size_t longestSingleText = 16;    // "-1.17549435e-38" and shorter
constexpr std::size_t longestExtendedText = 32;  // 21 digits, sign, point and "e-4951"

// The shortest decimal text that reads back (strtof) to the same single.
void appendShortestSingleText(float value, std::string& out);
char* writeShortestSingleText(float value, char* out);
Text shortestSingleText(float value);

// A decimal text that reads back (strtold) to the same extended value: its
// exact value rounded to 21 significant digits, enough for a 64-bit
// significand, without trailing zeros. Made from the binary form alone, so
// every target that has the value gives the same text.
void appendExtendedText(const Extended& value, std::string& out);
char* writeExtendedText(const Extended& value, char* out);
// The same from the value's binary form, for a caller that has it already.
char* writeExtendedText(const ExtendedBits& bits, char* out);

}  // namespace kw
