#pragma once
#include "model/Beam.h"
#include "numbers/Extended.h"

namespace kw {

// The beam along the axis behind the lens, from the complex beam parameter
// of the embedded Gaussian: q = d + i·zR at the lens, zR = π·w0²/(M²·|λ|),
// 1/q' = 1/q - 1/f behind it, q(z) = q' + z at the position z behind the
// lens. Nothing here is taken from the limited s2 and w2.
struct CausticBeam {
    Extended embeddedWavelength = 0;  // M²·|λ|
    Extended pi = 0;
    Extended waistOffset = 0;    // Re q': the new waist lies at -waistOffset behind the lens
    Extended rayleighRange = 0;  // Im q': the new Rayleigh range, never limited
};

// q' once for a lens set-up, in extended precision, never stored. It is
// formed only for inputs that the focusing steps accept (λ, f, d and w0 not
// zero), so no divisor is zero.
CausticBeam causticBeam(const BeamParameters& beam, float m2, float pi);

struct CausticPoint {
    float beamRadius = 0;  // w(z), limited to 999999
    // R(z): positive where the beam diverges, negative where it converges,
    // the limit 999999 at the waist itself, limited to +-999999.
    float curvatureRadius = 0;
};

// The beam at `position` behind the lens: w(z) = √((M²·|λ|/π)·|q(z)|²/Im q(z)),
// R(z) = |q(z)|²/Re q(z). Each is formed in extended precision, limited and
// then stored, so nothing here faults.
CausticPoint causticAt(const CausticBeam& beam, float position);

}  // namespace kw
