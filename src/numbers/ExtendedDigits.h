// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "numbers/ExactDecimal.h"

namespace kw {

// 21 significant digits tell any two values with 64-bit significands apart.
constexpr int extendedDigitCount = 21;

// significand x 2^exponent (significand > 0) rounded to 21 significant
// digits, ties to even, in fixed-width integer arithmetic: the value is
// close to digits x 10^(point - 21), with 10^20 <= digits < 10^21. False
// where the value is beyond what the 192-bit product covers (about below
// 10^-17, or from 2^64 on) and on targets without a 128-bit integer of the
// compiler's own; `extendedDigits` then takes the general way.
using RoundedDigits = RoundedDecimal;
bool roundedExtendedDigits(std::uint64_t significand, int exponent, RoundedDigits& out);

// The same for any value: the fixed-width way where it reaches, the
// general exact decimal elsewhere.
RoundedDigits extendedDigits(std::uint64_t significand, int exponent);

}  // namespace kw
