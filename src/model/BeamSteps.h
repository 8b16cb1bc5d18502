#pragma once
#include <array>

#include "base/Steps.h"

namespace kw::beamSteps {

// The steps of the beam model.
inline constexpr std::array<int, 7> numbers{1000, 1002, 1010, 1015, 1020, 1030, 1200};

template <int Number>
inline void step() noexcept {
    recordStep<numbers, Number>();
}

}  // namespace kw::beamSteps
