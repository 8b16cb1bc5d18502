#pragma once
#include <cstdint>

#include "console/Wide.h"

namespace kw {

// significand x 2^exponent (significand > 0) rounded to 21 significant
// digits, ties to even, in fixed-width integer arithmetic: the value is
// close to digits x 10^(point - 21), with 10^20 <= digits < 10^21. False
// where the value is beyond what the 192-bit product covers (about below
// 10^-17, or from 2^64 on); the caller then takes the general way.
struct RoundedDigits {
    u128 digits = 0;
    int point = 0;  // digits before the decimal point
};
bool roundedExtendedDigits(std::uint64_t significand, int exponent, RoundedDigits& out);

}  // namespace kw
