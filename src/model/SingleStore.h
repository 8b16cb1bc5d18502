// SPDX-License-Identifier: MIT
#pragma once
#include <cfloat>
#include <cmath>

#include "base/Failure.h"
#include "numbers/Extended.h"

namespace kw {

// The smallest magnitude that rounds past the largest single: FLT_MAX plus
// half a unit in its last place (a tie rounds up, FLT_MAX being odd), that is
// (2^25 - 1) x 2^103, exact in 64 bits.
inline constexpr ExtendedBits singleOverflowThresholdBits{ExtendedBits::Kind::finite, false, 64,
                                                          ((1ull << 25) - 1) << 39};

// Stores a value computed in extended precision as single precision, rounding
// to nearest; a magnitude beyond the single range is the overflow error.
inline float storeSingle(const PortableExtended& value) {
    static constexpr PortableExtended threshold = PortableExtended::fromBits(singleOverflowThresholdBits);
    if (fabs(value) >= threshold) raiseError(error::overflow);
    return value.toSingle();
}

#if KW_HAVE_X87_EXTENDED
inline constexpr long double singleOverflowThreshold = static_cast<long double>(FLT_MAX) + 0x1p103L;

inline float storeSingle(long double value) {
    if (std::fabs(value) >= singleOverflowThreshold) raiseError(error::overflow);
    return static_cast<float>(value);
}
#endif

}  // namespace kw
