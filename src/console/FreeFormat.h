#pragma once
#include "console/Text.h"

namespace kw {

// The free number format: at most `digits` significant digits (7 for single
// values, 16 for the location number), fixed or scientific notation, a sign
// position in front and one blank behind. Raises error 6 for a value that is
// not finite. The value's exact binary value is what is formatted.
Text freeFormat(long double value, int digits);

// The exact decimal expansion of |value|, rounded to 18 significant digits
// with ties to even: |value| = 0.d1 d2 ... d18 x 10^exponent. For zero,
// all digits are '0' and exponent is 1. Shared by the free format and the
// masked fields. `value` must be finite.
struct DecimalDigits {
    char digits[18];
    int exponent;
};
DecimalDigits decimalDigits18(long double value);

} // namespace kw
