// SPDX-License-Identifier: MIT
#pragma once
// What the proof tools share: their random numbers, any finite single, and
// reading counts from the command line (1e8 reads as well as 100000000).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kwref {

struct Random {
    std::uint64_t state;
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool coin() { return next() & 1; }
};

// Any finite single: subnormals and the largest included.
inline float anySingle(Random& r) {
    for (;;) {
        const auto bits = static_cast<std::uint32_t>(r.next());
        if (((bits >> 23) & 0xFF) != 0xFF) return std::bit_cast<float>(bits);
    }
}

inline bool parseOption(const char* text, std::uint64_t& out) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || value < 0) return false;
    out = static_cast<std::uint64_t>(value);
    return true;
}

// A proof of random values and of cases near ties, spread over processes.
struct CountedRun {
    std::uint64_t values;
    std::uint64_t ties;
    unsigned processes;
    std::uint64_t seed;
};

// Reads --values N --ties N --processes P --seed S over the defaults in
// run; anything else prints the usage and gives false.
inline bool readCountedRun(int argc, char** argv, CountedRun& run) {
    for (int i = 1; i < argc; i += 2) {
        std::uint64_t value = 0;
        const std::string name = argv[i];
        if (i + 1 >= argc || !parseOption(argv[i + 1], value) ||
            (name != "--values" && name != "--ties" && name != "--processes" && name != "--seed")) {
            std::fprintf(stderr, "usage: %s [--values N] [--ties N] [--processes P] [--seed S]\n", argv[0]);
            return false;
        }
        if (name == "--values") run.values = value;
        if (name == "--ties") run.ties = value;
        if (name == "--processes") run.processes = static_cast<unsigned>(std::max<std::uint64_t>(1, value));
        if (name == "--seed") run.seed = value;
    }
    return true;
}

inline void printRunLine(const CountedRun& run, std::uint64_t mismatches, double seconds) {
    std::printf("mismatches %llu, %u processes, seed %llu, %.1f s\n",
                static_cast<unsigned long long>(mismatches), run.processes,
                static_cast<unsigned long long>(run.seed), seconds);
}

}  // namespace kwref
