// SPDX-License-Identifier: MIT
#pragma once
#include <cstdlib>
#include <string>

#include "numbers/NumberParse.h"

namespace kw::test {

// The value a parsed number stands for, in extended precision: its decimal
// read by the C library, which rounds correctly.
inline long double parsedValue(const ParsedNumber& number) {
    if (number.saturated) return number.negative ? -0x1p127L : 0x1p127L;
    if (number.significand == 0) return number.negative ? -0.0L : 0.0L;
    const std::string text = std::string(number.negative ? "-" : "") + std::to_string(number.significand) +
                             "e" + std::to_string(number.exponent);
    return std::strtold(text.c_str(), nullptr);
}

}  // namespace kw::test
