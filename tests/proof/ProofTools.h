#pragma once
// What the proofs share besides their processes: the seeded random numbers
// and the reading of a count from the command line.
#include <cstdint>
#include <cstdlib>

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

// A count as an option gives it; 1e8 reads as well as 100000000.
inline bool parseOption(const char* text, std::uint64_t& out) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || value < 0) return false;
    out = static_cast<std::uint64_t>(value);
    return true;
}

}  // namespace kwref
