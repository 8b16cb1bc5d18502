// SPDX-License-Identifier: MIT
#pragma once
#include "model/Beam.h"

namespace kw {

// The beam that leaves the lens, beside its waist. Each value is formed
// after the focusing steps from their stored results (a result at its limit
// enters as that limit) and the inputs as given, in extended precision with
// the program's pi, limited to +-999999 and then stored as a single: no
// value here can fault. λ is the wavelength before M² enters, so each
// formula holds M²·|λ|, the embedded Gaussian's wavelength, as one exact
// product.
struct OutputBeam {
    float newRayleighRange = 0;  // π·w2²/(M²·|λ|)
    float depthOfFocus = 0;      // twice the new Rayleigh range, the confocal parameter
    float divergence = 0;        // far-field half-angle M²·|λ|/(π·w2), in radians
    float radiusAtLens = 0;      // |w0|·√(1 + (d/zR)²), zR = π·w0²/(M²·|λ|)
    // The paraxial model holds where a waist is at least 2·M²·|λ|/π (a
    // divergence of at most half a radian), for each waist and for both.
    bool inputWaistParaxial = true;
    bool newWaistParaxial = true;
    bool paraxial() const { return inputWaistParaxial && newWaistParaxial; }
};

// `beam` holds the wavelength as given (not M²·λ) and the inputs of the
// call that gave `focus`.
OutputBeam computeOutputBeam(const BeamParameters& beam, float m2, const FocusResult& focus, float pi);

// A value formed in extended precision, limited to +-999999 before it is
// stored, so that it never overflows; the same single as storing first and
// limiting after.
float limitedSingle(const Extended& value);

}  // namespace kw
