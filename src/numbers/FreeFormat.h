// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>

#include "numbers/Extended.h"
#include "base/Text.h"

namespace kw {

// The free number format: at most `digits` significant digits (7 for single
// values, 16 for the location number; 1 to 17 work), fixed or scientific
// notation, a sign position in front and one blank behind. Raises error 6 for
// a value that is not finite. The value's exact binary value is what is
// formatted.
Text freeFormat(Extended value, int digits);

// The same text written to `out`, which needs freeFormatCapacity characters;
// gives the length written.
inline constexpr std::size_t freeFormatCapacity = 32;
std::size_t freeFormat(Extended value, int digits, char* out);

}  // namespace kw
