// SPDX-License-Identifier: MIT
#pragma once
// The proofs' exact reference on GMP, for the number texts' tables.
#include "DecimalReference.h"
#include "numbers/Extended.h"

namespace kw::test {

// The exact decimal digits of a finite non-zero value.
inline kwref::Exact exactOf(Extended value) {
    const ExtendedBits bits = binaryForm(value);
    return kwref::exactDigits(bits.significand, bits.exponent);
}

}  // namespace kw::test
