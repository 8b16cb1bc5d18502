// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "numbers/Extended.h"

namespace kw {

// A decimal or hexadecimal text read to the nearest extended value, ties to
// even, subnormals and overflow as the x87 format has them: exact on every
// target, whatever its long double is (MPFR does the reading). `end`, when
// given, is set as strtold sets it.
Extended readExtended(const std::string& text, char** end = nullptr);

// An extended constant in a test, the same bits on every target:
// 0x1.3649724636a3a752p+10_ext, 123456749999999999.5_ext. (A long double
// literal is rounded to 53 bits where long double is double.)
inline Extended operator""_ext(const char* literal) { return readExtended(literal); }

// The same value to the last bit, whatever padding the storage has.
inline bool sameExtendedBits(const Extended& a, const Extended& b) {
    const ExtendedBits x = binaryForm(a), y = binaryForm(b);
    return x.kind == y.kind && x.negative == y.negative && x.exponent == y.exponent &&
           x.significand == y.significand;
}

}  // namespace kw
