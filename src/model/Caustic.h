// SPDX-License-Identifier: MIT
#pragma once
#include "model/Beam.h"
#include "numbers/Extended.h"

namespace kw {

struct SweepRange;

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

// The caustic over positions behind the lens, with the end of every table
// (half a step beyond the last position at most) but without the zero
// replacement: position 0 is the lens itself.
//
//     CausticRows rows(beam, positions, position, point);
//     while (rows.next()) use(position, point);
//
// The constructor records location 1930 while it stores the limit; each
// next() after the first records 1940 while it moves the position.
class CausticRows {
   public:
    CausticRows(const CausticBeam& beam, const SweepRange& positions, float& position, CausticPoint& point);
    bool next();

   private:
    const CausticBeam& beam_;
    float& position_;
    CausticPoint& point_;
    float limit_ = 0;
    float increment_ = 0;
    bool started_ = false;
    bool done_ = false;
};

}  // namespace kw
