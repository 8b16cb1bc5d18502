// SPDX-License-Identifier: MIT
#include "model/Caustic.h"

#include <cmath>

#include "model/BeamSteps.h"
#include "model/OutputBeam.h"
#include "model/Table.h"

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the beam model must not be built with fast-math style floating-point assumptions"
#endif

namespace kw {

// Carries a beam through the lens by transforming its complex beam parameter once, then evaluates
// that parameter at each position behind the lens. The transformed parameter stays in extended
// precision and is shared by the rows of a caustic. CausticRows drives the positions with the same
// sweep helpers as the tables and hands each row back through the caller's references.
CausticBeam causticBeam(const BeamParameters& beam, float m2, float pi) {
    using std::fabs;
    CausticBeam out;
    out.pi = pi;
    out.embeddedWavelength = Extended(m2) * fabs(Extended(beam.wavelength));
    const Extended f = beam.efl;
    const Extended d = beam.waistDistance;
    const Extended w0 = beam.waistRadius;

    Extended rayleigh = w0 * w0;
    rayleigh = rayleigh * out.pi;
    rayleigh = rayleigh / out.embeddedWavelength;
    // 1/q = (d - i·zR)/(d² + zR²); the lens takes 1/f from its real part.
    const Extended lensSquared = d * d + rayleigh * rayleigh;
    const Extended real = d / lensSquared - Extended(1) / f;
    const Extended imaginary = rayleigh / lensSquared;
    // q' = 1/(real - i·imaginary) = (real + i·imaginary)/(real² + imaginary²)
    const Extended squared = real * real + imaginary * imaginary;
    // With d = 0, f = 100 and zR = 100, real is -0.01 and imaginary 0.01, so squared is 0.0002,
    // the offset -50 and the new range 50: the waist lies 50 behind the lens.
    out.waistOffset = real / squared;
    out.rayleighRange = imaginary / squared;
    return out;
}

CausticPoint causticAt(const CausticBeam& beam, float position) {
    using std::sqrt;
    const Extended offset = beam.waistOffset + Extended(position);
    const Extended squared = offset * offset + beam.rayleighRange * beam.rayleighRange;
    CausticPoint out;
    Extended radius = beam.embeddedWavelength / beam.pi;
    radius = radius * squared;
    radius = radius / beam.rayleighRange;
    out.beamRadius = limitedSingle(sqrt(radius));
    // At the waist the wavefront is flat: the limit, without a division.
    out.curvatureRadius = offset == 0 ? resultLimit : limitedSingle(squared / offset);
    return out;
}

// The limit is stored before the position, so an overflow there leaves the caller's position
// untouched. The beam is held by reference and must outlive the rows.
CausticRows::CausticRows(const CausticBeam& beam, const SweepRange& positions, float& position,
                         CausticPoint& point)
    : beam_(beam), position_(position), point_(point) {
    beamSteps::step<1930>();
    limit_ = sweepLimit(positions);
    increment_ = positions.interval;
    position_ = positions.initial;
}

bool CausticRows::next() {
    if (done_) return false;
    if (started_) {
        beamSteps::step<1940>();
        if (!advanceSweep(position_, increment_)) {
            done_ = true;
            return false;
        }
    }
    started_ = true;
    // The first position is tested too: 0 to 10 by -1 has the limit 9.5, which 0 fails, so it
    // gives no rows.
    if (!withinSweep(position_, limit_, increment_)) {
        done_ = true;
        return false;
    }
    point_ = causticAt(beam_, position_);
    return true;
}

}  // namespace kw
