#pragma once
#include <cstdint>
#include <string>

#include "numbers/Extended.h"
#include "base/Text.h"

namespace kw {

// Number texts for other programs to read back (the subcommands' CSV), in
// the C locale's form whatever the locale.

// The shortest decimal text that reads back (strtof) to the same single.
Text shortestSingleText(float value);
void appendShortestSingleText(float value, std::string& out);

// A decimal text that reads back (strtold) to the same extended value: its
// exact value rounded to 21 significant digits, enough for a 64-bit
// significand, without trailing zeros. Made from the binary form alone, so
// every target that has the value gives the same text.
Text extendedText(const Extended& value);
// The same text appended to `out`, allocating only when `out` must grow.
void appendExtendedText(const Extended& value, std::string& out);

// The same for the value (-1)^negative x significand x 2^exponent.
Text extendedDecimalText(bool negative, int exponent, std::uint64_t significand);

}  // namespace kw
