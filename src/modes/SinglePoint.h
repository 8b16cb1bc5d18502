// SPDX-License-Identifier: MIT
#pragma once
#include <array>

#include "model/Beam.h"

namespace kw {

struct Session;

// Option 1: one calculation, five labelled results.
void runSinglePoint(Session& session);

// The five result lines: label at column 20, value at column 50.
inline constexpr int resultLabelColumn = 20;
inline constexpr int resultValueColumn = 50;
inline constexpr std::array<const char*, 5> resultLabels{
    "Distance to New Beam Waist:", "Geometrical Focus:", "Focal Shift:", "Distance from EFL:",
    "New Beam Waist Radius:"};

}  // namespace kw
