// SPDX-License-Identifier: MIT
// What the portable arithmetic and the integer number texts cost:
//  - computeFocus in the native x87 type, in the integer extended type, and
//    the same steps with GNU MPFR at 64-bit precision;
//  - one table row of six masked fields, written into a buffer, as Text
//    pieces, and by the previous printf-based formatter;
//  - the five free-format texts of a single-point report, now and by printf.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if __has_include(<mpfr.h>) && !defined(KW_BENCH_WITHOUT_MPFR)
#include "MpfrBeam.h"
// Set only when the MPFR header is found and the build has not opted out. It also guards
// computeFocusMpfr below, so the other benchmarks build without the library.
#define KW_BENCH_MPFR 1
#endif

#include "PreviousField.h"
#include "numbers/FreeFormat.h"
#include "numbers/Mask.h"
#include "model/Beam.h"
#include "model/SingleStore.h"

namespace {

using kw::BeamParameters;
using kw::FocusResult;

// The same seven cases as in BeamBench.cpp, so times from both can be compared. The third has the
// distance equal to the EFL, the next two lie 0.001 to either side of it with a tiny waist, and
// the sixth has a negative EFL.
constexpr std::array<BeamParameters, 7> inputs{{
    {0.0006328f, 100.0f, 1000.0f, 0.5f},
    {0.0006328f, 100.0f, 50.0f, 0.5f},
    {0.0006328f, 100.0f, 100.0f, 0.5f},
    {0.0006328f, 100.0f, 100.001f, 0.0001f},
    {0.0006328f, 100.0f, 99.999f, 0.0001f},
    {0.0006328f, -100.0f, 1000.0f, 0.5f},
    {0.0106f, 50.0f, 2000.0f, 5.0f},
}};

// The function is a template argument, not a run-time pointer, so each instance has its call
// target fixed at compile time. A variant must have exactly this signature to be measured here.
template <FocusResult (*focus)(const BeamParameters&, float)>
void focusIn(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        BeamParameters beam = inputs[i++ % inputs.size()];
        benchmark::DoNotOptimize(beam);
        FocusResult result = focus(beam, kw::programPi);
        benchmark::DoNotOptimize(result);
    }
}
#if KW_HAVE_X87_EXTENDED
BENCHMARK(focusIn<kw::computeFocusNative>)->Name("computeFocusNativeX87");
#endif
BENCHMARK(focusIn<kw::computeFocusPortable>)->Name("computeFocusPortable");

#ifdef KW_BENCH_MPFR
// The same steps in the shared MPFR reference, at 64 bits.
void computeFocusMpfr(benchmark::State& state) {
    // The loop has the same shape as focusIn but is written out, because the reference returns its
    // own result type.
    std::size_t i = 0;
    for (auto _ : state) {
        BeamParameters beam = inputs[i++ % inputs.size()];
        benchmark::DoNotOptimize(beam);
        const kw::test::MpfrFocus result = kw::test::mpfrFocus(beam, kw::programPi);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(computeFocusMpfr);
#endif

// The six fields are 10, 12, 12, 12, 9 and 10 characters wide, with gaps of 2, 3, 2, 4 and 3, so a
// row is 79 characters. The printf row in BareRows.c has the same layout. maskedRowPreviousPrintf
// repeats it in its tables, which must change along with this mask.
const char* const distanceMask =
    "######.###  #######.####   #######.####  #######.####    ####.####   ###.######";

// Rows of the distance table from 1 to 1000 in steps of 1.
std::array<std::array<kw::Extended, 6>, 1000> rowValues() {
    // The benchmarks call this before their loops, so the focusing computation stays out of the
    // formatting times.
    std::array<std::array<kw::Extended, 6>, 1000> rows;
    BeamParameters beam{0.0006328f, 100.0f, 1.0f, 0.5f};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        beam.waistDistance = static_cast<float>(i + 1);
        const FocusResult f = kw::computeFocus(beam, kw::programPi);
        rows[i] = {beam.waistDistance,
                   f.newWaistDistance,
                   f.geometricFocus,
                   kw::focalShift(f),
                   kw::distanceFromEfl(f, beam.efl),
                   f.newWaistRadius};
    }
    return rows;
}

void maskedRowIntoBuffer(benchmark::State& state) {
    const auto rows = rowValues();
    kw::FieldMask mask;
    const kw::Text rowMask = distanceMask;
    // Each call may use a full piece capacity from the current end of the row. After k pieces at
    // most k capacities are used, so six always fit.
    char row[6 * kw::FieldMask::rowPieceCapacity];
    std::size_t i = 0;
    for (auto _ : state) {
        // formatField is not told which field it fills, so the place in the row comes from the
        // mask's own state. The mask is set anew for every row, and the values must follow in
        // column order.
        mask.useMask(rowMask);
        std::size_t length = 0;
        for (const kw::Extended& value : rows[i++ % rows.size()])
            length += mask.formatField(value, row + length, kw::FieldMask::rowPieceCapacity);
        benchmark::DoNotOptimize(row);
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(maskedRowIntoBuffer);

void maskedRowAsTexts(benchmark::State& state) {
    const auto rows = rowValues();
    kw::FieldMask mask;
    const kw::Text rowMask = distanceMask;
    std::size_t i = 0;
    for (auto _ : state) {
        mask.useMask(rowMask);
        std::array<kw::Text, 6> pieces;
        // The row is picked once for all six fields; the counter moves on with each use.
        const auto& values = rows[i++ % rows.size()];
        for (std::size_t k = 0; k < 6; ++k) pieces[k] = mask.formatField(values[k]);
        benchmark::DoNotOptimize(pieces);
    }
}
BENCHMARK(maskedRowAsTexts);

#if KW_NATIVE_EXTENDED
void maskedRowPreviousPrintf(benchmark::State& state) {
    const auto rows = rowValues();
    // These are the counts of # before and after the point in distanceMask: its first field,
    // ######.###, gives 6 and 3.
    static const int integerPlaces[6] = {6, 7, 7, 7, 4, 3}, fractionPlaces[6] = {3, 4, 4, 4, 4, 6};
    static const char* literals[6] = {"  ", "   ", "  ", "    ", "   ", ""};
    std::size_t i = 0;
    for (auto _ : state) {
        std::array<std::string, 6> pieces;
        const auto& values = rows[i++ % rows.size()];
        for (std::size_t k = 0; k < 6; ++k) {
            pieces[k] = kwref::previousFieldText(integerPlaces[k], fractionPlaces[k], values[k]);
            // The old formatter returns the number alone, so the gap after each field is added by
            // hand. The last is empty because the mask ends with its sixth field.
            pieces[k] += literals[k];
        }
        benchmark::DoNotOptimize(pieces);
    }
}
BENCHMARK(maskedRowPreviousPrintf);
#endif

void freeFormatFive(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        BeamParameters beam = inputs[i++ % inputs.size()];
        benchmark::DoNotOptimize(beam);
        // The computation is repeated inside the loop, so the reported time covers it as well as
        // the five texts.
        const FocusResult r = kw::computeFocus(beam, kw::programPi);
        std::array<kw::Text, 5> texts{
            kw::freeFormat(r.newWaistDistance, 7), kw::freeFormat(r.geometricFocus, 7),
            kw::freeFormat(kw::focalShift(r), 7), kw::freeFormat(kw::distanceFromEfl(r, beam.efl), 7),
            kw::freeFormat(r.newWaistRadius, 7)};
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(freeFormatFive);

}  // namespace
