// SPDX-License-Identifier: MIT
#pragma once
// The beam model's focusing steps once more, written without any of the
// production code: every operation of every step is done with MPFR at a
// 64-bit significand, rounding to nearest with ties to even, every stored
// value is rounded from there to single precision, and a fault comes with
// the error and location numbers of its step. The one reference of the
// beam model for the exhaustive check, the extended proof and the
// benchmarks.
// mpfr.h declares its intmax_t functions only after <cstdint>.
#include <cstdint>
#include <mpfr.h>

#include <cmath>

#include "model/Beam.h"

namespace kw::test {

namespace mpfrBeam {

inline constexpr mpfr_prec_t extendedBits = 64;
inline constexpr float limit = 999999.0f;

struct MpfrExtended {
    mpfr_t v;
    MpfrExtended() { mpfr_init2(v, extendedBits); }
    explicit MpfrExtended(float x) : MpfrExtended() { mpfr_set_flt(v, x, MPFR_RNDN); }
    ~MpfrExtended() { mpfr_clear(v); }
    MpfrExtended(const MpfrExtended&) = delete;
    MpfrExtended& operator=(const MpfrExtended&) = delete;
};

// The stored values of the steps: s2 the new waist distance, t the inverse
// image distance, g the geometrical focus, q the inverse square of the new
// waist radius, w2 the new waist radius.
struct MpfrFocus {
    int error = 0;  // 0: no fault
    int location = 0;
    float s2 = 0, t = 0, g = 0, q = 0, w2 = 0;
};

// Rounds to single; false when the magnitude is beyond the single range.
inline bool toSingle(const MpfrExtended& x, float& stored) {
    stored = mpfr_get_flt(x.v, MPFR_RNDN);
    return std::isfinite(stored);
}

inline float limited(float value) {
    if (value > limit) return limit;
    if (value < -limit) return -limit;
    return value;
}

inline MpfrFocus mpfrFocus(const BeamParameters& beam, float piIn) {
    MpfrFocus out;
    const MpfrExtended lambda(beam.wavelength), f(beam.efl), d(beam.waistDistance), w0(beam.waistRadius),
        pi(piIn);
    auto fault = [&](int error, int location) {
        out.error = error;
        out.location = location;
        return out;
    };

    // 1000: s2 = f + f^2 (d - f) / ((d - f)^2 + zR^2), zR = pi w0^2 / lambda
    {
        MpfrExtended offset, offsetSquared, zR, zRSquared, denominator, fSquared, numerator, s2;
        mpfr_sub(offset.v, d.v, f.v, MPFR_RNDN);
        mpfr_mul(offsetSquared.v, offset.v, offset.v, MPFR_RNDN);
        mpfr_mul(zR.v, w0.v, w0.v, MPFR_RNDN);
        mpfr_mul(zR.v, zR.v, pi.v, MPFR_RNDN);
        if (mpfr_zero_p(lambda.v)) return fault(11, 1000);
        mpfr_div(zR.v, zR.v, lambda.v, MPFR_RNDN);
        mpfr_mul(zRSquared.v, zR.v, zR.v, MPFR_RNDN);
        mpfr_add(denominator.v, offsetSquared.v, zRSquared.v, MPFR_RNDN);
        mpfr_mul(fSquared.v, f.v, f.v, MPFR_RNDN);
        mpfr_sub(offset.v, d.v, f.v, MPFR_RNDN);
        mpfr_mul(numerator.v, fSquared.v, offset.v, MPFR_RNDN);
        if (mpfr_zero_p(denominator.v)) return fault(11, 1000);
        mpfr_div(s2.v, numerator.v, denominator.v, MPFR_RNDN);
        mpfr_add(s2.v, f.v, s2.v, MPFR_RNDN);
        if (!toSingle(s2, out.s2)) return fault(6, 1000);
        out.s2 = limited(out.s2);
    }

    // 1010: t = 1/f - 1/d, g = 1/t (the limit when t is stored as zero)
    {
        MpfrExtended inverseF, inverseD, t;
        if (mpfr_zero_p(f.v)) return fault(11, 1010);
        mpfr_ui_div(inverseF.v, 1, f.v, MPFR_RNDN);
        if (mpfr_zero_p(d.v)) return fault(11, 1010);
        mpfr_ui_div(inverseD.v, 1, d.v, MPFR_RNDN);
        mpfr_sub(t.v, inverseF.v, inverseD.v, MPFR_RNDN);
        if (!toSingle(t, out.t)) return fault(6, 1010);
        if (out.t == 0) {
            out.g = limit;
        } else {
            const MpfrExtended storedT(out.t);
            MpfrExtended g;
            mpfr_ui_div(g.v, 1, storedT.v, MPFR_RNDN);
            if (!toSingle(g, out.g)) return fault(6, 1010);
            out.g = limited(out.g);
        }
    }

    // 1020: q = (1 - d/f)^2 / w0^2 + (pi w0 / lambda)^2 / f^2, w2 = sqrt(1/q)
    {
        MpfrExtended fSquared, beamTerm, w0Squared, waistTerm, q;
        mpfr_mul(fSquared.v, f.v, f.v, MPFR_RNDN);
        mpfr_mul(beamTerm.v, w0.v, pi.v, MPFR_RNDN);
        mpfr_div(beamTerm.v, beamTerm.v, lambda.v, MPFR_RNDN);
        mpfr_mul(beamTerm.v, beamTerm.v, beamTerm.v, MPFR_RNDN);
        if (mpfr_zero_p(fSquared.v)) return fault(11, 1020);
        mpfr_div(beamTerm.v, beamTerm.v, fSquared.v, MPFR_RNDN);
        mpfr_mul(w0Squared.v, w0.v, w0.v, MPFR_RNDN);
        mpfr_div(waistTerm.v, d.v, f.v, MPFR_RNDN);
        mpfr_ui_sub(waistTerm.v, 1, waistTerm.v, MPFR_RNDN);
        mpfr_mul(waistTerm.v, waistTerm.v, waistTerm.v, MPFR_RNDN);
        if (mpfr_zero_p(w0Squared.v)) return fault(11, 1020);
        mpfr_div(waistTerm.v, waistTerm.v, w0Squared.v, MPFR_RNDN);
        mpfr_add(q.v, waistTerm.v, beamTerm.v, MPFR_RNDN);
        if (!toSingle(q, out.q)) return fault(6, 1020);
        const MpfrExtended storedQ(out.q);
        if (mpfr_zero_p(storedQ.v)) return fault(11, 1020);
        MpfrExtended w2;
        mpfr_ui_div(w2.v, 1, storedQ.v, MPFR_RNDN);
        mpfr_sqrt(w2.v, w2.v, MPFR_RNDN);
        if (!toSingle(w2, out.w2)) return fault(6, 1020);
        out.w2 = limited(out.w2);
    }
    return out;
}

}  // namespace mpfrBeam

using mpfrBeam::MpfrFocus;
using mpfrBeam::mpfrFocus;

}  // namespace kw::test
