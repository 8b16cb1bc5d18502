// SPDX-License-Identifier: MIT
// The cost of the focusing computation with its extended arithmetic, checked
// divisors and single stores, next to the same formulas in plain double with
// no checks; with and without forming the five result texts.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "numbers/FreeFormat.h"
#include "model/Beam.h"

namespace {

using kw::BeamParameters;
using kw::FocusResult;

// Realistic inputs, cycled so that no call sees constants.
constexpr std::array<BeamParameters, 7> inputs{{
    {0.0006328f, 100.0f, 1000.0f, 0.5f},
    {0.0006328f, 100.0f, 50.0f, 0.5f},
    {0.0006328f, 100.0f, 100.0f, 0.5f},
    {0.0006328f, 100.0f, 100.001f, 0.0001f},
    {0.0006328f, 100.0f, 99.999f, 0.0001f},
    {0.0006328f, -100.0f, 1000.0f, 0.5f},
    {0.0106f, 50.0f, 2000.0f, 5.0f},
}};

// Only three results are kept. The focal shift and the distance from the EFL are subtracted later,
// in plainDoubleWithTexts.
struct PlainResult {
    double newWaistDistance;
    double geometricFocus;
    double newWaistRadius;
};

double limited(double value) { return value > 999999 ? 999999 : (value < -999999 ? -999999 : value); }

// The single inputs widen to double at once and nothing is rounded back to single on the way. The
// wavelength, EFL, distance and waist radius must not be zero, since they are divided by
// unchecked. For the first input s2 is about 103.83, g about 111.11 and the radius about 0.0326.
PlainResult plainFocus(const BeamParameters& beam, double pi) {
    const double lambda = beam.wavelength, f = beam.efl, d = beam.waistDistance, w0 = beam.waistRadius;
    const double zR = pi * w0 * w0 / lambda;
    const double s2 = f + f * f * (d - f) / ((d - f) * (d - f) + zR * zR);
    const double t = 1 / f - 1 / d;
    // The third input has d equal to f, so t is exactly zero and the limit is returned instead of
    // an infinity.
    const double g = t == 0 ? 999999 : 1 / t;
    const double b = pi * w0 / lambda;
    const double q = (1 - d / f) * (1 - d / f) / (w0 * w0) + b * b / (f * f);
    return {limited(s2), limited(g), limited(std::sqrt(1 / q))};
}

void computeFocusOnly(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        BeamParameters beam = inputs[i++ % inputs.size()];
        // The compiler must assume that the copy is read and may be changed here, so it cannot
        // work out the result from the constant table beforehand.
        benchmark::DoNotOptimize(beam);
        FocusResult result = kw::computeFocus(beam, kw::programPi);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(computeFocusOnly);

// The loop matches computeFocusOnly step for step, so the two times differ only by the computation
// called. A change to one loop belongs in the other too.
void plainDoubleOnly(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        BeamParameters beam = inputs[i++ % inputs.size()];
        benchmark::DoNotOptimize(beam);
        PlainResult result = plainFocus(beam, kw::programPi);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(plainDoubleOnly);

void computeFocusWithTexts(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        BeamParameters beam = inputs[i++ % inputs.size()];
        benchmark::DoNotOptimize(beam);
        const FocusResult result = kw::computeFocus(beam, kw::programPi);
        // The array is built inside the loop, so making and destroying the five texts is part of
        // the measured time, as is the computation before them.
        std::array<kw::Text, 5> texts{
            kw::freeFormat(result.newWaistDistance, 7),
            kw::freeFormat(result.geometricFocus, 7),
            kw::freeFormat(kw::focalShift(result), 7),
            kw::freeFormat(kw::distanceFromEfl(result, beam.efl), 7),
            kw::freeFormat(result.newWaistRadius, 7),
        };
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(computeFocusWithTexts);

std::string plainText(double value) {
    char buffer[32];
    // Seven significant digits with sign, point and exponent take at most 14 characters, as in
    // -1.234567e-308, so the buffer is never cut short.
    std::snprintf(buffer, sizeof buffer, "%.7g", value);
    return buffer;
}

void plainDoubleWithTexts(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        BeamParameters beam = inputs[i++ % inputs.size()];
        benchmark::DoNotOptimize(beam);
        const PlainResult result = plainFocus(beam, kw::programPi);
        std::array<std::string, 5> texts{
            plainText(result.newWaistDistance),
            plainText(result.geometricFocus),
            plainText(result.newWaistDistance - result.geometricFocus),
            plainText(result.newWaistDistance - beam.efl),
            plainText(result.newWaistRadius),
        };
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(plainDoubleWithTexts);

}  // namespace
