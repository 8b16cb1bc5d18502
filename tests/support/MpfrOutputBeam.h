// SPDX-License-Identifier: MIT
#pragma once
// The output beam and the caustic once more, written without any of the
// production code, in the home of the focusing reference (MpfrBeam.h): each
// operation with MPFR, rounding to nearest with ties to even. At a 64-bit
// significand, with the stores of the program, it is the reference the
// model must match bit for bit; at 256 bits, from the inputs alone (the new
// waist radius too, never stored), it stands for the exact values.
#include <cstdint>
#include <mpfr.h>

#include <cmath>

#include "model/Beam.h"

namespace kw::test {

namespace mpfrOutputBeam {

inline constexpr mpfr_prec_t extendedBits = 64;
inline constexpr mpfr_prec_t exactBits = 256;
inline constexpr float limit = 999999.0f;

struct Number {
    mpfr_t v;
    explicit Number(mpfr_prec_t bits) { mpfr_init2(v, bits); }
    Number(mpfr_prec_t bits, float x) : Number(bits) { mpfr_set_flt(v, x, MPFR_RNDN); }
    ~Number() { mpfr_clear(v); }
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
};

// Limited to +-999999, then rounded to single.
inline float limitedSingle(const Number& x) {
    if (mpfr_cmp_d(x.v, limit) > 0) return limit;
    if (mpfr_cmp_d(x.v, -limit) < 0) return -limit;
    return mpfr_get_flt(x.v, MPFR_RNDN);
}

// λ' = M²·λ at 990; false when it is beyond the single range (error 6).
inline bool embeddedWavelength(float wavelength, float m2, float& stored) {
    Number product(extendedBits), m(extendedBits, m2), lambda(extendedBits, wavelength);
    mpfr_mul(product.v, m.v, lambda.v, MPFR_RNDN);
    stored = mpfr_get_flt(product.v, MPFR_RNDN);
    return std::isfinite(stored);
}

struct Output {
    float newRayleighRange = 0, depthOfFocus = 0, divergence = 0, radiusAtLens = 0;
    bool inputWaistParaxial = false, newWaistParaxial = false;
};

// Exact values, unlimited, as doubles: enough to count units in the last
// place of a single.
struct ExactOutput {
    double newWaistRadius = 0, newRayleighRange = 0, depthOfFocus = 0, divergence = 0, radiusAtLens = 0;
};

// M²·|λ|, exact at either precision.
inline void embedded(Number& out, mpfr_prec_t bits, float wavelength, float m2) {
    Number m(bits, m2), lambda(bits, wavelength);
    mpfr_abs(lambda.v, lambda.v, MPFR_RNDN);
    mpfr_mul(out.v, m.v, lambda.v, MPFR_RNDN);
}

// The output-beam formulas from a new waist radius w2 given at `bits`.
inline void outputFormulas(mpfr_prec_t bits, const BeamParameters& beam, float m2, const Number& w2,
                           float piIn, Number& rayleigh, Number& depth, Number& divergence, Number& atLens,
                           bool& inputParaxial, bool& newParaxial) {
    Number l(bits), pi(bits, piIn), w0(bits, beam.waistRadius), d(bits, beam.waistDistance), t(bits),
        ratio(bits);
    embedded(l, bits, beam.wavelength, m2);
    // π·w2²/(M²·|λ|) and twice it
    mpfr_mul(rayleigh.v, w2.v, w2.v, MPFR_RNDN);
    mpfr_mul(rayleigh.v, rayleigh.v, pi.v, MPFR_RNDN);
    mpfr_div(rayleigh.v, rayleigh.v, l.v, MPFR_RNDN);
    mpfr_mul_ui(depth.v, rayleigh.v, 2, MPFR_RNDN);
    // M²·|λ|/(π·w2)
    mpfr_mul(t.v, pi.v, w2.v, MPFR_RNDN);
    mpfr_div(divergence.v, l.v, t.v, MPFR_RNDN);
    // |w0|·√(1 + (d/zR)²), zR = π·w0²/(M²·|λ|)
    mpfr_mul(t.v, w0.v, w0.v, MPFR_RNDN);
    mpfr_mul(t.v, t.v, pi.v, MPFR_RNDN);
    mpfr_div(t.v, t.v, l.v, MPFR_RNDN);
    mpfr_div(ratio.v, d.v, t.v, MPFR_RNDN);
    mpfr_mul(ratio.v, ratio.v, ratio.v, MPFR_RNDN);
    mpfr_add_ui(ratio.v, ratio.v, 1, MPFR_RNDN);
    mpfr_sqrt(ratio.v, ratio.v, MPFR_RNDN);
    mpfr_abs(t.v, w0.v, MPFR_RNDN);
    mpfr_mul(atLens.v, t.v, ratio.v, MPFR_RNDN);
    // both waists at least 2·M²·|λ|/π
    mpfr_mul_ui(t.v, l.v, 2, MPFR_RNDN);
    mpfr_div(t.v, t.v, pi.v, MPFR_RNDN);
    mpfr_abs(w0.v, w0.v, MPFR_RNDN);
    inputParaxial = mpfr_cmp(w0.v, t.v) >= 0;
    newParaxial = mpfr_cmp(w2.v, t.v) >= 0;
}

// The program's way: from the stored new waist radius, at 64 bits.
inline Output outputBeam(const BeamParameters& beam, float m2, float newWaistRadius, float pi) {
    const mpfr_prec_t b = extendedBits;
    Number w2(b, newWaistRadius), rayleigh(b), depth(b), divergence(b), atLens(b);
    Output out;
    outputFormulas(b, beam, m2, w2, pi, rayleigh, depth, divergence, atLens, out.inputWaistParaxial,
                   out.newWaistParaxial);
    out.newRayleighRange = limitedSingle(rayleigh);
    out.depthOfFocus = limitedSingle(depth);
    out.divergence = limitedSingle(divergence);
    out.radiusAtLens = limitedSingle(atLens);
    return out;
}

// 1/w2² = (1 - d/f)²/w0² + (π·w0/(M²·|λ|))²/f², at 256 bits.
inline void exactNewWaistRadius(Number& w2, const BeamParameters& beam, float m2, float piIn) {
    const mpfr_prec_t b = exactBits;
    Number l(b), pi(b, piIn), w0(b, beam.waistRadius), d(b, beam.waistDistance), f(b, beam.efl), a(b), c(b);
    embedded(l, b, beam.wavelength, m2);
    mpfr_div(a.v, d.v, f.v, MPFR_RNDN);
    mpfr_ui_sub(a.v, 1, a.v, MPFR_RNDN);
    mpfr_div(a.v, a.v, w0.v, MPFR_RNDN);
    mpfr_mul(a.v, a.v, a.v, MPFR_RNDN);
    mpfr_mul(c.v, pi.v, w0.v, MPFR_RNDN);
    mpfr_div(c.v, c.v, l.v, MPFR_RNDN);
    mpfr_div(c.v, c.v, f.v, MPFR_RNDN);
    mpfr_mul(c.v, c.v, c.v, MPFR_RNDN);
    mpfr_add(a.v, a.v, c.v, MPFR_RNDN);
    mpfr_rec_sqrt(w2.v, a.v, MPFR_RNDN);
}

inline ExactOutput exactOutputBeam(const BeamParameters& beam, float m2, float pi) {
    const mpfr_prec_t b = exactBits;
    Number w2(b), rayleigh(b), depth(b), divergence(b), atLens(b);
    exactNewWaistRadius(w2, beam, m2, pi);
    bool inputParaxial = false, newParaxial = false;
    outputFormulas(b, beam, m2, w2, pi, rayleigh, depth, divergence, atLens, inputParaxial, newParaxial);
    return {mpfr_get_d(w2.v, MPFR_RNDN), mpfr_get_d(rayleigh.v, MPFR_RNDN), mpfr_get_d(depth.v, MPFR_RNDN),
            mpfr_get_d(divergence.v, MPFR_RNDN), mpfr_get_d(atLens.v, MPFR_RNDN)};
}

// The caustic at `position` behind the lens, at `bits`: w the beam radius, r
// the curvature radius (r is left at 0 and flat set where Re q(z) is 0).
inline void causticFormulas(mpfr_prec_t bits, const BeamParameters& beam, float m2, float piIn,
                            float position, Number& w, Number& r, bool& flat) {
    Number l(bits), pi(bits, piIn), w0(bits, beam.waistRadius), d(bits, beam.waistDistance),
        f(bits, beam.efl), z(bits, position), zR(bits), lens(bits), t(bits), re(bits), im(bits), sq(bits),
        offset(bits);
    embedded(l, bits, beam.wavelength, m2);
    mpfr_mul(zR.v, w0.v, w0.v, MPFR_RNDN);
    mpfr_mul(zR.v, zR.v, pi.v, MPFR_RNDN);
    mpfr_div(zR.v, zR.v, l.v, MPFR_RNDN);
    // |q|² at the lens, then 1/q' = d/|q|² - 1/f - i·zR/|q|²
    mpfr_mul(lens.v, d.v, d.v, MPFR_RNDN);
    mpfr_mul(t.v, zR.v, zR.v, MPFR_RNDN);
    mpfr_add(lens.v, lens.v, t.v, MPFR_RNDN);
    mpfr_div(re.v, d.v, lens.v, MPFR_RNDN);
    mpfr_ui_div(t.v, 1, f.v, MPFR_RNDN);
    mpfr_sub(re.v, re.v, t.v, MPFR_RNDN);
    mpfr_div(im.v, zR.v, lens.v, MPFR_RNDN);
    // q' = (re + i·im)/(re² + im²)
    mpfr_mul(sq.v, re.v, re.v, MPFR_RNDN);
    mpfr_mul(t.v, im.v, im.v, MPFR_RNDN);
    mpfr_add(sq.v, sq.v, t.v, MPFR_RNDN);
    mpfr_div(re.v, re.v, sq.v, MPFR_RNDN);
    mpfr_div(im.v, im.v, sq.v, MPFR_RNDN);
    // q(z) = q' + z
    mpfr_add(offset.v, re.v, z.v, MPFR_RNDN);
    mpfr_mul(sq.v, offset.v, offset.v, MPFR_RNDN);
    mpfr_mul(t.v, im.v, im.v, MPFR_RNDN);
    mpfr_add(sq.v, sq.v, t.v, MPFR_RNDN);
    mpfr_div(w.v, l.v, pi.v, MPFR_RNDN);
    mpfr_mul(w.v, w.v, sq.v, MPFR_RNDN);
    mpfr_div(w.v, w.v, im.v, MPFR_RNDN);
    mpfr_sqrt(w.v, w.v, MPFR_RNDN);
    flat = mpfr_zero_p(offset.v);
    if (!flat) mpfr_div(r.v, sq.v, offset.v, MPFR_RNDN);
}

struct CausticValues {
    float beamRadius = 0, curvatureRadius = 0;
};

inline CausticValues caustic(const BeamParameters& beam, float m2, float pi, float position) {
    Number w(extendedBits), r(extendedBits);
    bool flat = false;
    causticFormulas(extendedBits, beam, m2, pi, position, w, r, flat);
    return {limitedSingle(w), flat ? limit : limitedSingle(r)};
}

struct ExactCaustic {
    double beamRadius = 0, curvatureRadius = 0;  // curvature 0 where flat
};

inline ExactCaustic exactCaustic(const BeamParameters& beam, float m2, float pi, float position) {
    Number w(exactBits), r(exactBits);
    bool flat = false;
    causticFormulas(exactBits, beam, m2, pi, position, w, r, flat);
    return {mpfr_get_d(w.v, MPFR_RNDN), flat ? 0.0 : mpfr_get_d(r.v, MPFR_RNDN)};
}

}  // namespace mpfrOutputBeam

}  // namespace kw::test
