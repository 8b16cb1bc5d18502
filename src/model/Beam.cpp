// SPDX-License-Identifier: MIT
#include "model/Beam.h"

#include <cmath>
#include <type_traits>

#include "base/Failure.h"
#include "model/BeamSteps.h"
#include "model/SingleStore.h"

// The stored bits depend on every operation being one IEEE operation in the
// order written; value-changing optimisations would change the results.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the beam model must not be built with fast-math style floating-point assumptions"
#endif

namespace kw {

using beamSteps::step;

namespace {

// Every divisor is tested before use, so a fault is raised without ever
// leaving a division-by-zero flag in the floating-point unit.
template <class Arithmetic>
Arithmetic divide(Arithmetic numerator, Arithmetic divisor) {
    if (divisor == 0) raiseError(error::divisionByZero);
    return numerator / divisor;
}

// Both comparisons are strict: exactly +-999999 passes unchanged.
float limitResult(float value) {
    if (value > resultLimit) return resultLimit;
    if (value < -resultLimit) return -resultLimit;
    return value;
}

// The steps in a given extended arithmetic: Extended.h's choice for the
// program, either one for the proof.
template <class Arithmetic>
FocusResult focusSteps(const BeamParameters& beam, float pi, FocusTrace* trace) {
    using std::sqrt;
    const Arithmetic lambda = beam.wavelength;
    const Arithmetic f = beam.efl;
    const Arithmetic d = beam.waistDistance;
    const Arithmetic w0 = beam.waistRadius;
    const Arithmetic p = pi;
    FocusResult result;

    step<1000>();
    {
        const Arithmetic offset = d - f;
        const Arithmetic offsetSquared = offset * offset;
        Arithmetic rayleigh = w0 * w0;
        rayleigh = rayleigh * p;
        rayleigh = divide(rayleigh, lambda);
        if constexpr (std::is_same_v<Arithmetic, Extended>)
            if (trace) trace->rayleighRange = rayleigh;
        const Arithmetic denominator = offsetSquared + rayleigh * rayleigh;
        const Arithmetic numerator = (f * f) * (d - f);
        result.newWaistDistance = storeSingle(f + divide(numerator, denominator));
        if (trace) trace->unlimitedWaistDistance = result.newWaistDistance;
    }

    step<1002>();
    result.newWaistDistance = limitResult(result.newWaistDistance);

    step<1010>();
    {
        const Arithmetic inverseF = divide<Arithmetic>(1, f);
        const Arithmetic inverseD = divide<Arithmetic>(1, d);
        const float inverseImageDistance = storeSingle(inverseF - inverseD);
        if (trace) trace->inverseImageDistance = inverseImageDistance;
        // A zero t (also -0, also a t that underflowed to zero) means the
        // image is at infinity: the limit without any division.
        if (inverseImageDistance == 0) {
            result.geometricFocus = resultLimit;
            if (trace) trace->unlimitedGeometricFocus = resultLimit;
        } else {
            result.geometricFocus = storeSingle(divide<Arithmetic>(1, inverseImageDistance));
            if (trace) trace->unlimitedGeometricFocus = result.geometricFocus;
            step<1015>();
            result.geometricFocus = limitResult(result.geometricFocus);
        }
    }

    step<1020>();
    {
        const Arithmetic fSquared = f * f;
        Arithmetic beamTerm = w0 * p;
        beamTerm = divide(beamTerm, lambda);
        beamTerm = beamTerm * beamTerm;
        beamTerm = divide(beamTerm, fSquared);
        const Arithmetic w0Squared = w0 * w0;
        Arithmetic waistTerm = divide(d, f);
        waistTerm = 1 - waistTerm;
        waistTerm = waistTerm * waistTerm;
        waistTerm = divide(waistTerm, w0Squared);
        const float inverseRadiusSquared = storeSingle(waistTerm + beamTerm);
        if (trace) trace->inverseRadiusSquared = inverseRadiusSquared;
        result.newWaistRadius = storeSingle(sqrt(divide<Arithmetic>(1, inverseRadiusSquared)));
        if (trace) trace->unlimitedWaistRadius = result.newWaistRadius;
    }

    step<1030>();
    result.newWaistRadius = limitResult(result.newWaistRadius);

    step<1200>();
    return result;
}

}  // namespace

FocusResult computeFocus(const BeamParameters& beam, float pi) {
    return focusSteps<Extended>(beam, pi, nullptr);
}

FocusResult computeFocus(const BeamParameters& beam, float pi, FocusTrace& trace) {
    return focusSteps<Extended>(beam, pi, &trace);
}

FocusResult computeFocusPortable(const BeamParameters& beam, float pi) {
    return focusSteps<PortableExtended>(beam, pi, nullptr);
}

#if KW_HAVE_X87_EXTENDED
FocusResult computeFocusNative(const BeamParameters& beam, float pi) {
    return focusSteps<long double>(beam, pi, nullptr);
}
#endif

}  // namespace kw
