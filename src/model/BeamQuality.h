// SPDX-License-Identifier: MIT
#pragma once
#include "model/Beam.h"

namespace kw {

// A real beam of quality factor M² (at least 1) propagates as the embedded
// Gaussian of wavelength M²·λ. Location 990 forms M²·λ in extended
// precision and stores it as a single (error 6 there when it is beyond the
// single range); the focusing steps then run unchanged with it, so a factor
// of 2 gives exactly what the single nearest 2λ gives as the wavelength.
float embeddedWavelength(float wavelength, float m2);

// The focusing steps for the embedded Gaussian: location 990, then
// computeFocus with the wavelength it stored. A factor of 1 gives the
// wavelength itself and so the results of computeFocus bit for bit.
FocusResult computeFocus(const BeamParameters& beam, float m2, float pi);

}  // namespace kw
