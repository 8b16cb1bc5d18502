// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstddef>

#include "base/Steps.h"
#include "modes/PromptTable.h"

namespace kw::modeSteps {

// The steps the three modes record.

inline constexpr std::array<int, 9> singlePoint{200, 270, 280, 290, 300, 310, 320, 400, 410};
inline constexpr std::array<int, 2> zeroGuard{4000, 4010};

// The distance-sweep numbers of the steps the sweep machinery records; the
// EFL sweep records each plus its offset.
inline constexpr std::array<int, 28> sweep{500, 630, 640, 650, 660, 670, 680, 682, 684, 686,
                                           688, 690, 700, 710, 720, 725, 730, 740, 750, 760,
                                           770, 780, 790, 795, 800, 810, 820, 830};
inline constexpr int distanceSweepOffset = 0;
inline constexpr int eflSweepOffset = 1000;

// The prompt, store and zero-guard steps of every parameter prompt.
inline constexpr std::size_t promptStepCount = [] {
    std::size_t count = 0;
    for (const PromptSpec& prompt : prompts::all) count += prompt.guardLocation != 0 ? 3 : 2;
    return count;
}();
inline constexpr std::array<int, promptStepCount> prompts = [] {
    std::array<int, promptStepCount> numbers{};
    std::size_t next = 0;
    for (const PromptSpec& prompt : prompts::all) {
        numbers[next++] = prompt.promptLocation;
        numbers[next++] = prompt.storeLocation;
        if (prompt.guardLocation != 0) numbers[next++] = prompt.guardLocation;
    }
    return numbers;
}();

inline constexpr auto numbers =
    joinSteps(singlePoint, zeroGuard, prompts, offsetSteps(sweep, distanceSweepOffset),
              offsetSteps(sweep, eflSweepOffset));

template <int Number>
inline void step() noexcept {
    recordStep<numbers, Number>();
}

// A sweep step, by its distance-sweep number, in the mode of `offset`.
template <int DistanceSweepNumber>
inline void sweepStep(int offset) noexcept {
    static_assert(declares(sweep, DistanceSweepNumber), "not a step of the sweep");
    kw::step(offset + DistanceSweepNumber);
}

}  // namespace kw::modeSteps
