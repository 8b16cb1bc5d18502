// SPDX-License-Identifier: MIT
#pragma once
#include <array>

#include "base/Steps.h"

namespace kw::beamSteps {

// The steps of the beam model. 985 stores a beam quality factor and 990
// forms the wavelength of its embedded Gaussian, before the focusing steps;
// 1900 to 1940 store the positions of a caustic and step through them.
inline constexpr std::array<int, 15> numbers{985,  990,  1000, 1002, 1010, 1015, 1020, 1030,
                                             1200, 1900, 1910, 1920, 1925, 1930, 1940};

template <int Number>
inline void step() noexcept {
    recordStep<numbers, Number>();
}

}  // namespace kw::beamSteps
