#pragma once
#include <cstdlib>
#include <string>

#include "console/Extended.h"

namespace kw {

// A decimal text read back to the extended type: strtold, then to the
// nearest extended value (the identity where long double is the x87 format;
// a rounding of the wider quad format elsewhere).
inline Extended readExtended(const std::string& text, char** end = nullptr) {
    return Extended(std::strtold(text.c_str(), end));
}

// The same value to the last bit, whatever padding the storage has.
inline bool sameExtendedBits(const Extended& a, const Extended& b) {
    const ExtendedBits x = binaryForm(a), y = binaryForm(b);
    return x.kind == y.kind && x.negative == y.negative && x.exponent == y.exponent &&
           x.significand == y.significand;
}

}  // namespace kw
