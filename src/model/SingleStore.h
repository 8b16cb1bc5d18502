#pragma once
#include <cfloat>
#include <cmath>
#include <limits>

#include "console/Failure.h"

namespace kw {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the arithmetic needs long double with a 64-bit significand (x87 extended precision)");

// The smallest magnitude that rounds past the largest single: FLT_MAX plus
// half a unit in its last place (a tie rounds up, FLT_MAX being odd).
inline constexpr long double singleOverflowThreshold = static_cast<long double>(FLT_MAX) + 0x1p103L;

// Stores a value computed in extended precision as single precision, rounding
// to nearest; a magnitude beyond the single range is the overflow error.
inline float storeSingle(long double value) {
    if (std::fabs(value) >= singleOverflowThreshold) raiseError(error::overflow);
    return static_cast<float>(value);
}

} // namespace kw
