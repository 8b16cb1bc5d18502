// SPDX-License-Identifier: MIT
#pragma once
namespace kw {

// One row of the prompt table: where it is asked, its text, and the location
// numbers of its prompt, store and (for guarded fields) zero-guard steps.
struct PromptSpec {
    int promptLocation;
    int storeLocation;
    int guardLocation;  // 0: the field may be 0
    int row;
    const char* text;
};

inline constexpr int promptColumn = 10;

}  // namespace kw

namespace kw::prompts {

// Every parameter prompt of the three modes, in the order each mode asks
// them: prompt, store and zero-guard locations, screen row, text.

// single point
inline constexpr PromptSpec singleWavelength{205, 207, 0, 5, "Enter Wavelength ["};
inline constexpr PromptSpec singleEfl{210, 220, 0, 7, "Enter EFL of Lens ["};
inline constexpr PromptSpec singleDistance{230, 240, 245, 9, "Enter Distance to Beam Waist ["};
inline constexpr PromptSpec singleRadius{250, 260, 265, 11, "Enter Beam Waist Radius ["};

// distance sweep
inline constexpr PromptSpec distanceWavelength{505, 507, 0, 5, "Enter Wavelength ["};
inline constexpr PromptSpec distanceEfl{510, 520, 0, 7, "Enter EFL of Lens ["};
inline constexpr PromptSpec distanceRadius{550, 560, 565, 9, "Enter Beam Waist Radius ["};
inline constexpr PromptSpec distanceInitial{570, 580, 585, 11, "Enter INITIAL Distance to Beam Waist ["};
inline constexpr PromptSpec distanceFinal{590, 600, 605, 13, "Enter FINAL Distance to Beam Waist ["};
inline constexpr PromptSpec distanceInterval{610, 620, 625, 15,
                                             "Enter INTERVAL between distance calculations ["};

// EFL sweep
inline constexpr PromptSpec eflWavelength{1505, 1507, 0, 5, "Enter Wavelength ["};
inline constexpr PromptSpec eflDistance{1510, 1520, 1525, 7, "Enter DISTANCE to Beam Waist ["};
inline constexpr PromptSpec eflRadius{1550, 1560, 1565, 9, "Enter Beam Waist Radius ["};
inline constexpr PromptSpec eflInitial{1570, 1580, 0, 11, "Enter INITIAL lens EFL ["};
inline constexpr PromptSpec eflFinal{1590, 1600, 0, 13, "Enter FINAL lens EFL ["};
inline constexpr PromptSpec eflInterval{1610, 1620, 1625, 15, "Enter INTERVAL between EFL calculations ["};

// clang-format off
inline constexpr PromptSpec all[] = {
    singleWavelength, singleEfl,       singleDistance,   singleRadius,  distanceWavelength,
    distanceEfl,      distanceRadius,  distanceInitial,  distanceFinal, distanceInterval,
    eflWavelength,    eflDistance,     eflRadius,        eflInitial,    eflFinal,
    eflInterval,
};
// clang-format on

}  // namespace kw::prompts
