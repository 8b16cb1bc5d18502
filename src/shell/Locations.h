// SPDX-License-Identifier: MIT
#pragma once
#include <array>
#include <cstddef>

#include "base/Steps.h"
#include "model/BeamSteps.h"
#include "modes/ModeSteps.h"

namespace kw {

// Every numbered step of the program. The error trap shows these numbers to
// the user, so they are fixed data, not arithmetic.
struct LocationEntry {
    // The key of the table, unique as checked below. The order of the rows carries no meaning: the
    // beam model's 985 follows the trap's 3020.
    int number;
    // None of the checks below reads this text, so it has to be kept right by hand when a step
    // changes, for example when a prompt moves to another row. It does not identify a step either:
    // 1002, 1015 and 1030 share one text.
    const char* step;
};

// A new step needs its row here, a larger size, and its number in the list of the layer that
// records it. With fewer rows than the size says, the rest would be filled with number 0 and a
// null text. Two such rows fail the duplicate check; a single one leaves a declared step without a
// row or makes the counts differ, unless a layer declares 0.
inline constexpr std::array<LocationEntry, 176> locationTable{{
    // start-up and main menu
    {10, "set pi and the answer set"},
    {12, "bottom row free of key labels; colours 15 on 1"},
    {20, "put the error trap in force"},
    {30, "continue with the title pages"},
    {100, "clear the screen; title at row 3"},
    {110, "option 1 line"},
    {120, "option 2 line"},
    {130, "option 3 line"},
    {170, "option 4 line"},
    {180, "option prompt at row 23"},
    {185, "convert and check the option"},
    {195, "dispatch on the option"},
    {999, "end the run"},
    // title and description pages
    {2500, "clear the screen; title line with version"},
    {2510, "notice line, row 3"},
    {2520, "notice line, row 4"},
    {2530, "notice line, row 5"},
    {2540, "notice line, row 6"},
    {2550, "notice line, row 7"},
    {2560, "rule of asterisks at row 9"},
    {2570, "notice line 1 from column 5"},
    {2580, "notice line 2 from column 5"},
    {2590, "notice line 3 from column 5"},
    {2600, "notice line 4 from column 5"},
    {2610, "notice line 5 from column 5"},
    {2620, "notice line 6 from column 5"},
    {2630, "notice line 7 from column 5"},
    {2640, "notice line 8 from column 5"},
    {2650, "notice line 9 from column 5"},
    {2660, "continue prompt at row 23"},
    {2670, "clear the screen; title at row 2"},
    {2680, "description line, row 4"},
    {2690, "description line, row 5"},
    {2700, "description line, row 6"},
    {2710, "description line, row 8"},
    {2720, "description line, row 9"},
    {2730, "description line, row 10"},
    {2740, "description line, row 11"},
    {2750, "description line, row 12"},
    {2760, "description line, row 13"},
    {2770, "description line, row 14"},
    {2780, "description line, row 15"},
    {2790, "description line, row 17"},
    {2800, "description line, row 18"},
    {2810, "description line, row 19"},
    {2820, "description line, row 20"},
    {2830, "description line, row 21"},
    {2950, "begin prompt at row 23"},
    {2960, "continue at the main menu"},
    // error trap
    {3000, "clear the screen; error and location at row 10"},
    {3005, "hint at row 12 for error 11"},
    {3010, "start-over prompt at row 20"},
    {3020, "leave the trap; continue at the main menu"},
    // beam model
    {985, "beam quality factor store"},
    {990, "wavelength times the beam quality factor"},
    {1000, "distance to the new beam waist"},
    {1002, "limit it to the result limit"},
    {1010, "geometrical focus"},
    {1015, "limit it to the result limit"},
    {1020, "new beam waist radius"},
    {1030, "limit it to the result limit"},
    {1200, "return to the caller"},
    // caustic
    {1900, "first position store"},
    {1910, "last position store"},
    {1920, "position interval store"},
    {1925, "position interval zero guard"},
    {1930, "start the positions"},
    {1940, "next position"},
    // parameter entry
    {4000, "zero-guard warning and pause at row 23"},
    {4010, "blank row 23 from column 5; return"},
    // single-point report
    {200, "clear the screen; title at row 3"},
    {205, "wavelength prompt, row 5"},
    {207, "wavelength store"},
    {210, "EFL prompt, row 7"},
    {220, "EFL store"},
    {230, "distance-to-waist prompt, row 9"},
    {240, "distance-to-waist store"},
    {245, "distance-to-waist zero guard"},
    {250, "waist-radius prompt, row 11"},
    {260, "waist-radius store"},
    {265, "waist-radius zero guard"},
    {270, "run the beam model"},
    {280, "result line: distance to new waist"},
    {290, "result line: geometrical focus"},
    {300, "result line: focal shift"},
    {310, "result line: distance from EFL"},
    {320, "result line: new waist radius"},
    {400, "return prompt at row 23"},
    {410, "continue at the main menu"},
    // distance sweep
    {500, "clear the screen; title at row 3"},
    {505, "wavelength prompt, row 5"},
    {507, "wavelength store"},
    {510, "EFL prompt, row 7"},
    {520, "EFL store"},
    {550, "waist-radius prompt, row 9"},
    {560, "waist-radius store"},
    {565, "waist-radius zero guard"},
    {570, "initial-distance prompt, row 11"},
    {580, "initial-distance store"},
    {585, "initial-distance zero guard"},
    {590, "final-distance prompt, row 13"},
    {600, "final-distance store"},
    {605, "final-distance zero guard"},
    {610, "interval prompt, row 15"},
    {620, "interval store"},
    {625, "interval zero guard"},
    {630, "hardcopy question, row 17"},
    {640, "hardcopy answer"},
    {650, "clear the screen"},
    {660, "first screen heading line"},
    {670, "second screen heading line"},
    {680, "skip the printed header without hardcopy"},
    {682, "printed title and date"},
    {684, "printed wavelength line"},
    {686, "printed EFL line"},
    {688, "printed waist-radius line"},
    {690, "first printed heading line"},
    {700, "second printed heading line"},
    {710, "set the table row format"},
    {720, "start the sweep"},
    {725, "replace a zero distance"},
    {730, "run the beam model"},
    {740, "count the screen row without hardcopy"},
    {750, "printed table row"},
    {760, "screen table row"},
    {770, "page pause when the line counter reaches 20"},
    {780, "next distance; line ends after a hardcopy run"},
    {790, "return prompt at row 23"},
    {795, "continue at the main menu"},
    {800, "page break: continue prompt at row 23"},
    {810, "page break: clear, first heading line"},
    {820, "page break: second heading line"},
    {830, "page break: reset the line counter"},
    // EFL sweep
    {1500, "clear the screen; title at row 3"},
    {1505, "wavelength prompt, row 5"},
    {1507, "wavelength store"},
    {1510, "distance-to-waist prompt, row 7"},
    {1520, "distance-to-waist store"},
    {1525, "distance-to-waist zero guard"},
    {1550, "waist-radius prompt, row 9"},
    {1560, "waist-radius store"},
    {1565, "waist-radius zero guard"},
    {1570, "initial-EFL prompt, row 11"},
    {1580, "initial-EFL store"},
    {1590, "final-EFL prompt, row 13"},
    {1600, "final-EFL store"},
    {1610, "interval prompt, row 15"},
    {1620, "interval store"},
    {1625, "interval zero guard"},
    {1630, "hardcopy question, row 17"},
    {1640, "hardcopy answer"},
    {1650, "clear the screen"},
    {1660, "first screen heading line"},
    {1670, "second screen heading line"},
    {1680, "skip the printed header without hardcopy"},
    {1682, "printed title and date"},
    {1684, "printed wavelength line"},
    {1686, "printed distance-to-waist line"},
    {1688, "printed waist-radius line"},
    {1690, "first printed heading line"},
    {1700, "second printed heading line"},
    {1710, "set the table row format"},
    {1720, "start the sweep"},
    {1725, "replace a zero EFL"},
    {1730, "run the beam model"},
    {1740, "count the screen row without hardcopy"},
    {1750, "printed table row"},
    {1760, "screen table row"},
    {1770, "page pause when the line counter reaches 20"},
    {1780, "next EFL; line ends after a hardcopy run"},
    {1790, "return prompt at row 23"},
    {1795, "continue at the main menu"},
    {1800, "page break: continue prompt at row 23"},
    {1810, "page break: clear, first heading line"},
    {1820, "page break: second heading line"},
    {1830, "page break: reset the line counter"},
}};

// The steps the shell records itself: start-up, main menu, title and
// description pages, error trap.
namespace shellSteps {

// These 53 numbers must match the shell's rows of the table and leave 123 for the mode and beam
// lists. If the size were raised without a number to go with it, the last element would be 0,
// which the table lacks, and the build would stop at the membership check below. The checks do not
// depend on the ascending order.
inline constexpr std::array<int, 53> numbers{10,   12,   20,   30,   100,  110,  120,  130,  170,  180,  185,
                                             195,  999,  2500, 2510, 2520, 2530, 2540, 2550, 2560, 2570, 2580,
                                             2590, 2600, 2610, 2620, 2630, 2640, 2650, 2660, 2670, 2680, 2690,
                                             2700, 2710, 2720, 2730, 2740, 2750, 2760, 2770, 2780, 2790, 2800,
                                             2810, 2820, 2830, 2950, 2960, 3000, 3005, 3010, 3020};

// The number is a template argument, so it must be a constant at the place of the call. Call this
// before the work it names, as errorTrap does with 3000 before clearing the screen; otherwise a
// failure in that work would come while an earlier step is still the latest one recorded. Because
// of noexcept, an exception leaving the call would end the process instead of unwinding to the
// handlers in runProgram.
template <int Number>
inline void step() noexcept {
    recordStep<numbers, Number>();
}

}  // namespace shellSteps

// The steps every layer declares, each layer's list in turn.
inline constexpr auto declaredSteps = joinSteps(shellSteps::numbers, modeSteps::numbers, beamSteps::numbers);

// Being consteval, this and the functions below run in the compiler alone and cost nothing at run
// time; a call with a number known only at run time does not compile.
consteval bool isLocation(int number) {
    // The whole table is searched because it is not sorted: a search that stopped at the first
    // larger number would give up on 985 at the row for 999.
    for (const auto& entry : locationTable)
        if (entry.number == number) return true;
    return false;
}

consteval bool everyDeclaredStepIsALocation() {
    // This looks from the lists to the table only. A row that no layer declares passes here and is
    // caught by the comparison of sizes at the end. An empty list would pass too, and be caught in
    // the same place.
    for (const int number : declaredSteps)
        if (!isLocation(number)) return false;
    return true;
}

template <std::size_t N>
consteval bool noNumberTwice(const std::array<int, N>& numbers) {
    // The inner loop starts one past i, so each pair is compared once and no number meets itself.
    // For 176 numbers that is 176 * 175 / 2 = 15400 comparisons at most.
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (numbers[i] == numbers[j]) return false;
    return true;
}

// noNumberTwice takes plain integers, so the numbers are copied out of the table without their
// texts. The result takes its size from the table and follows when rows are added.
consteval std::array<int, locationTable.size()> locationNumbers() {
    std::array<int, locationTable.size()> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = locationTable[i].number;
    return numbers;
}

static_assert(noNumberTwice(locationNumbers()), "two entries of the location table share a number");
// Stops the build when, say, 3030 is added to shellSteps::numbers without a row in the table.
static_assert(everyDeclaredStepIsALocation(), "a layer declares a step the location table lacks");
// Covers repeats inside one list as well as between layers. The comparison of sizes relies on it:
// with 3000 declared twice and 3020 left out, the count would still be 176 and every declared
// number would still have a row.
static_assert(noNumberTwice(declaredSteps), "two steps share a location number");
// With the two above, the declared steps are exactly the table's.
static_assert(declaredSteps.size() == locationTable.size(), "a location no layer declares");

}  // namespace kw
