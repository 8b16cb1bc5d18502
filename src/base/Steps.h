// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstddef>

#include "base/Failure.h"

namespace kw {

// Numbered steps. Each layer declares, beside the code that records them,
// the numbers of the steps it records in one constexpr array. The shell's
// table of locations checks at compile time that every declared number is
// in the table and that no two steps share one (shell/Locations.h).

template <std::size_t N>
consteval bool declares(const std::array<int, N>& numbers, int number) {
    for (const int declared : numbers)
        if (declared == number) return true;
    return false;
}

// Records the start of step Number, which the layer's list must declare.
template <const auto& Declared, int Number>
inline void recordStep() noexcept {
    static_assert(declares(Declared, Number), "a step its layer does not declare");
    setCurrentLocation(Number);
}

// The same for a number chosen at run time (data-driven steps such as the
// prompt table); the data's numbers are checked against a declared list
// where the data is defined.
inline void step(int number) noexcept { setCurrentLocation(number); }

// The lists one after the other, as one list.
template <std::size_t... N>
consteval std::array<int, (N + ... + 0)> joinSteps(const std::array<int, N>&... lists) {
    std::array<int, (N + ... + 0)> all{};
    std::size_t next = 0;
    (
        (void)[&] {
            for (const int number : lists) all[next++] = number;
        }(),
        ...);
    return all;
}

// Every number of the list, plus `offset`.
template <std::size_t N>
consteval std::array<int, N> offsetSteps(const std::array<int, N>& numbers, int offset) {
    std::array<int, N> moved{};
    for (std::size_t i = 0; i < N; ++i) moved[i] = numbers[i] + offset;
    return moved;
}

}  // namespace kw
