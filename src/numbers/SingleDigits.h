// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace kw {

// The shortest decimal digits that read back (round to nearest) to a
// single: digits x 10^exponent, without trailing zeros, and of the shortest
// such the nearest to the value, ties to even digits.
struct SingleDigits {
    std::uint64_t digits = 0;
    int exponent = 0;
};

// For a positive finite non-zero single from about 4 x 10^-19 to 5 x 10^17,
// in 64- and 128-bit integer arithmetic alone; false for the rest, which
// the library's conversion serves.
bool shortestSingleDigits(float value, SingleDigits& out);

}  // namespace kw
