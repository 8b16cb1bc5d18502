// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <string_view>

#include "modes/SweepMode.h"

namespace kw {

// The program's calculations by the name of the subcommand that runs each
// without a terminal: the command line knows a subcommand, and the
// subcommands their inputs and rows, from here alone.
struct Calculation {
    std::string_view name;
    const SweepMode* sweep;  // null: the single point, or the caustic
    bool caustic = false;    // the beam along the axis behind the lens
};

inline constexpr std::array<Calculation, 4> calculations{{
    {"point", nullptr},
    {"distance-table", &distanceSweep},
    {"efl-table", &eflSweep},
    {"caustic", nullptr, true},
}};

// The calculation of that name; null for a name that is none.
constexpr const Calculation* calculationNamed(std::string_view name) {
    for (const Calculation& calculation : calculations)
        if (calculation.name == name) return &calculation;
    return nullptr;
}

}  // namespace kw
