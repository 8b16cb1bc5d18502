// SPDX-License-Identifier: MIT
// What a CSV row's extended text costs: writeExtendedText over a fixed
// spread of the values a batch gives its two derived columns (differences
// of two singles, from a few units of the last place up to thousands, both
// signs), each a value the previous text was not.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <random>

#include "numbers/ExactText.h"

namespace {

constexpr std::size_t valueCount = 4096;

std::array<kw::Extended, valueCount> batchValues() {
    std::array<kw::Extended, valueCount> values{};
    std::mt19937 random(20251231);
    std::uniform_real_distribution<float> efl(10.0f, 500.0f), spread(-1.0f, 1.0f);
    std::uniform_int_distribution<int> scale(-6, 4);
    for (kw::Extended& value : values) {
        // A focus near the lens's focal length, and the same near a far
        // distance: the shift is small, the distance from the EFL large.
        // Never zero, which has a text of its own.
        do {
            const float base = efl(random);
            float step = spread(random);
            for (int s = scale(random); s < 0; ++s) step /= 10.0f;
            for (int s = scale(random); s > 0; --s) step *= 10.0f;
            value = kw::Extended(base + step) - kw::Extended(base);
        } while (value == 0);
    }
    return values;
}

void writeExtendedText(benchmark::State& state) {
    const auto values = batchValues();
    char text[kw::longestExtendedText];
    std::size_t i = 0;
    for (auto _ : state) {
        char* end = kw::writeExtendedText(values[i++ % valueCount], text);
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(writeExtendedText);

}  // namespace
