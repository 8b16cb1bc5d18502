// SPDX-License-Identifier: MIT
#include "ExtendedText.h"

#include <gmp.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace kw {

namespace {

// MPFR's exponent range for the x87 format (value = 0.1xxx... x 2^e): the
// largest value is below 2^16384, the smallest subnormal 2^-16445, which is
// 0.1 x 2^-16444.
constexpr mpfr_exp_t extendedMaxExponent = 16384;
constexpr mpfr_exp_t extendedMinExponent = -16444;

// The magnitude is significand x 2^exponent, and the sign goes on last so that a zero keeps its
// minus. A NaN returns before that step, so its sign is dropped here.
Extended fromBitsOf(const ExtendedBits& bits) {
#if KW_NATIVE_EXTENDED
    if (bits.kind == ExtendedBits::Kind::notANumber) return std::numeric_limits<long double>::quiet_NaN();
    const long double magnitude =
        bits.kind == ExtendedBits::Kind::zero ? 0.0L
        : bits.kind == ExtendedBits::Kind::infinite
            ? std::numeric_limits<long double>::infinity()
            : std::ldexp(static_cast<long double>(bits.significand), bits.exponent);  // exact
    return bits.negative ? -magnitude : magnitude;
#else
    return PortableExtended::fromBits(bits);
#endif
}

}  // namespace

Extended readExtended(const std::string& text, char** end) {
    // The exponent range is MPFR's own global state, not part of x, so it is put back before
    // returning.
    const mpfr_exp_t savedMin = mpfr_get_emin(), savedMax = mpfr_get_emax();
    mpfr_set_emin(extendedMinExponent);
    mpfr_set_emax(extendedMaxExponent);
    mpfr_t x;
    mpfr_init2(x, 64);
    char* stop = nullptr;
    int ternary = mpfr_strtofr(x, text.c_str(), &stop, 0, MPFR_RNDN);
    // The ternary value says which way the 64-bit rounding went. mpfr_subnormalize needs it to
    // round to a subnormal's fewer bits without rounding twice.
    ternary = mpfr_check_range(x, ternary, MPFR_RNDN);
    mpfr_subnormalize(x, ternary, MPFR_RNDN);
    if (end != nullptr) *end = stop;

    ExtendedBits bits;
    bits.negative = mpfr_signbit(x) != 0;
    if (mpfr_nan_p(x)) {
        bits.kind = ExtendedBits::Kind::notANumber;
    } else if (mpfr_inf_p(x)) {
        bits.kind = ExtendedBits::Kind::infinite;
    } else if (!mpfr_zero_p(x)) {
        mpz_t significand;
        mpz_init(significand);
        bits.kind = ExtendedBits::Kind::finite;
        // Gives an integer and a power of two whose product is x: 1.0 becomes 2^63 with exponent
        // -63. The integer carries x's sign, already held in bits.negative, so the absolute value
        // is taken next.
        bits.exponent = static_cast<int>(mpfr_get_z_2exp(significand, x));
        mpz_abs(significand, significand);
        std::uint64_t word = 0;
        mpz_export(&word, nullptr, -1, sizeof word, 0, 0, significand);  // at most 64 bits
        bits.significand = word;
        mpz_clear(significand);
    }
    mpfr_clear(x);
    mpfr_set_emin(savedMin);
    mpfr_set_emax(savedMax);
    return fromBitsOf(bits);
}

}  // namespace kw
