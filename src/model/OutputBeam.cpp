// SPDX-License-Identifier: MIT
#include "model/OutputBeam.h"

#include <cmath>

#include "model/SingleStore.h"

// The stored bits depend on every operation being one IEEE operation in the
// order written.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the beam model must not be built with fast-math style floating-point assumptions"
#endif

namespace kw {

float limitedSingle(const Extended& value) {
    const Extended limit = resultLimit;
    // 999999 is a single, so limiting first rounds every value to the same
    // single as storing first and limiting after would.
    if (value > limit) return resultLimit;
    if (value < -limit) return -resultLimit;
    return storeSingle(value);
}

OutputBeam computeOutputBeam(const BeamParameters& beam, float m2, const FocusResult& focus, float pi) {
    using std::fabs;
    using std::sqrt;
    // The focusing steps succeeded for these inputs, so λ, w0 and w2 are not
    // zero: no divisor below is zero. The extended range holds every
    // product of a few singles, so nothing overflows before the limit.
    const Extended p = pi;
    const Extended embedded = Extended(m2) * fabs(Extended(beam.wavelength));
    const Extended w0 = beam.waistRadius;
    const Extended d = beam.waistDistance;
    const Extended w2 = focus.newWaistRadius;
    OutputBeam out;

    Extended rayleigh = w2 * w2;
    rayleigh = rayleigh * p;
    rayleigh = rayleigh / embedded;
    out.newRayleighRange = limitedSingle(rayleigh);
    out.depthOfFocus = limitedSingle(Extended(2) * rayleigh);

    out.divergence = limitedSingle(embedded / (p * w2));

    Extended inputRayleigh = w0 * w0;
    inputRayleigh = inputRayleigh * p;
    inputRayleigh = inputRayleigh / embedded;
    const Extended ratio = d / inputRayleigh;
    out.radiusAtLens = limitedSingle(fabs(w0) * sqrt(Extended(1) + ratio * ratio));

    const Extended smallestWaist = Extended(2) * embedded / p;
    out.inputWaistParaxial = fabs(w0) >= smallestWaist;
    out.newWaistParaxial = w2 >= smallestWaist;
    return out;
}

}  // namespace kw
