// SPDX-License-Identifier: MIT
#include "model/BeamQuality.h"

#include "model/BeamSteps.h"
#include "model/SingleStore.h"

namespace kw {

float embeddedWavelength(float wavelength, float m2) {
    beamSteps::step<990>();
    // The product of two singles is exact in 64 bits; only the store rounds.
    return storeSingle(Extended(m2) * Extended(wavelength));
}

FocusResult computeFocus(const BeamParameters& beam, float m2, float pi) {
    BeamParameters embedded = beam;
    embedded.wavelength = embeddedWavelength(beam.wavelength, m2);
    return computeFocus(embedded, pi);
}

}  // namespace kw
