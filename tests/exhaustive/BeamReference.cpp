// SPDX-License-Identifier: MIT
// Checks computeFocus against a plain reference written without any of the
// production code: every operation of every step is done with MPFR at a
// 64-bit significand, rounding to nearest with ties to even, and every stored
// value is rounded from there to single precision. Inputs come from a seeded
// generator in four families: lab-like values with few digits, a waist
// close to the lens with a long focal length, a waist a few units in the last
// place away from the focal point, and raw bit patterns over a wide range.
// A fault must come with the error and location numbers the reference finds.
//
// Usage: kw_beam_reference [--cases N] [--seed S]
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "MpfrBeam.h"
#include "base/Failure.h"
#include "model/Beam.h"

namespace {

using kw::test::MpfrFocus;
using kw::test::mpfrFocus;

// ---- the inputs

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

class Inputs {
   public:
    explicit Inputs(std::uint64_t seed) : random_(seed) {}

    kw::BeamParameters next(std::uint64_t index) {
        switch (index % 4) {
            case 0: return labLike();
            case 1: return waistAtTheLens();
            case 2: return waistAtTheFocalPoint();
            default: return rawPatterns();
        }
    }

   private:
    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }
    // A value as a user types it: `step` sets the digits.
    float typed(double low, double high, double step) {
        return static_cast<float>(std::round(uniform(low, high) / step) * step);
    }
    float wavelength() {
        static constexpr float lasers[] = {0.0006328f, 0.000532f, 0.001064f, 0.0106f, 0.000488f};
        return lasers[std::uniform_int_distribution<int>(0, 4)(random_)];
    }

    kw::BeamParameters labLike() {
        return {wavelength(), typed(-1000, 1000, 1), typed(-5000, 5000, 0.5), typed(0.01, 5, 0.01)};
    }
    kw::BeamParameters waistAtTheLens() {
        return {wavelength(), typed(1000, 100000, 1), typed(0.001, 1, 0.001), typed(0.1, 5, 0.01)};
    }
    kw::BeamParameters waistAtTheFocalPoint() {
        const float f = typed(10, 1000, 1);
        float d = f;
        const int units = std::uniform_int_distribution<int>(-64, 64)(random_);
        for (int i = 0; i < std::abs(units); ++i) d = std::nextafter(d, units > 0 ? 1e30f : -1e30f);
        const float w0 = uniform(0, 1) < 0.5 ? typed(0.0001, 0.001, 0.0001) : typed(0.1, 5, 0.01);
        return {wavelength(), f, d, w0};
    }
    // Any sign, exponents from 2^-40 to 2^40: faults and limits as well.
    float raw() {
        const auto exponent = std::uniform_int_distribution<std::uint32_t>(127 - 40, 127 + 40)(random_);
        const auto fraction = std::uniform_int_distribution<std::uint32_t>(0, (1u << 23) - 1)(random_);
        const std::uint32_t sign = std::uniform_int_distribution<std::uint32_t>(0, 1)(random_) << 31;
        const std::uint32_t zero = std::uniform_int_distribution<int>(0, 63)(random_) == 0 ? 0 : 1;
        return std::bit_cast<float>(zero * (sign | exponent << 23 | fraction));
    }
    kw::BeamParameters rawPatterns() { return {raw(), raw(), raw(), raw()}; }

    std::mt19937_64 random_;
};

// ---- the comparison

std::string describe(const kw::BeamParameters& beam) {
    char text[200];
    std::snprintf(text, sizeof text, "wavelength %a efl %a distance %a radius %a", beam.wavelength, beam.efl,
                  beam.waistDistance, beam.waistRadius);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t cases = 200000;
    std::uint64_t seed = 17;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cases") == 0) cases = std::strtoull(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
    }
    Inputs inputs(seed);
    std::uint64_t faults = 0, differences = 0;
    for (std::uint64_t index = 0; index < cases; ++index) {
        const kw::BeamParameters beam = inputs.next(index);
        const MpfrFocus want = mpfrFocus(beam, kw::programPi);
        MpfrFocus got;
        kw::FocusTrace trace;
        try {
            const kw::FocusResult result = kw::computeFocus(beam, kw::programPi, trace);
            got.s2 = result.newWaistDistance;
            got.t = trace.inverseImageDistance;
            got.g = result.geometricFocus;
            got.q = trace.inverseRadiusSquared;
            got.w2 = result.newWaistRadius;
        } catch (const kw::Failure& failure) {
            got.error = failure.errorNumber();
            got.location = failure.location();
        }
        if (want.error != 0) ++faults;
        const bool same = want.error != 0 ? got.error == want.error && got.location == want.location
                                          : got.error == 0 && bits(got.s2) == bits(want.s2) &&
                                                bits(got.t) == bits(want.t) && bits(got.g) == bits(want.g) &&
                                                bits(got.q) == bits(want.q) && bits(got.w2) == bits(want.w2);
        if (same) continue;
        if (++differences <= 10) {
            std::printf(
                "case %llu, %s:\n  reference error %d at %d, s2 %08X t %08X g %08X q %08X w2 %08X\n"
                "  program   error %d at %d, s2 %08X t %08X g %08X q %08X w2 %08X\n",
                static_cast<unsigned long long>(index), describe(beam).c_str(), want.error, want.location,
                bits(want.s2), bits(want.t), bits(want.g), bits(want.q), bits(want.w2), got.error,
                got.location, bits(got.s2), bits(got.t), bits(got.g), bits(got.q), bits(got.w2));
        }
    }
    std::printf("%llu cases (%llu faults), %llu differ from the reference\n",
                static_cast<unsigned long long>(cases), static_cast<unsigned long long>(faults),
                static_cast<unsigned long long>(differences));
    return differences == 0 ? 0 : 1;
}
