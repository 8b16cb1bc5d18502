#pragma once
#include <array>

#include "base/Steps.h"

namespace kw::beamSteps {

// The steps of the beam model; 990 forms the wavelength of the embedded
// Gaussian before the focusing steps, where a beam quality factor is given.
inline constexpr std::array<int, 8> numbers{990, 1000, 1002, 1010, 1015, 1020, 1030, 1200};

template <int Number>
inline void step() noexcept {
    recordStep<numbers, Number>();
}

}  // namespace kw::beamSteps
