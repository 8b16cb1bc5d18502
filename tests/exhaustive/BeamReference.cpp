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
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "console/Failure.h"
#include "model/Beam.h"

namespace {

// ---- the reference

constexpr mpfr_prec_t extendedBits = 64;
constexpr float limit = 999999.0f;

struct Extended {
    mpfr_t v;
    Extended() { mpfr_init2(v, extendedBits); }
    explicit Extended(float x) : Extended() { mpfr_set_flt(v, x, MPFR_RNDN); }
    ~Extended() { mpfr_clear(v); }
    Extended(const Extended&) = delete;
    Extended& operator=(const Extended&) = delete;
};

struct Outcome {
    int error = 0;  // 0: no fault
    int location = 0;
    float s2 = 0, t = 0, g = 0, q = 0, w2 = 0;
};

// Rounds to single; false when the magnitude is beyond the single range.
bool toSingle(const Extended& x, float& stored) {
    stored = mpfr_get_flt(x.v, MPFR_RNDN);
    return std::isfinite(stored);
}

float limited(float value) {
    if (value > limit) return limit;
    if (value < -limit) return -limit;
    return value;
}

Outcome reference(float lambdaIn, float fIn, float dIn, float w0In, float piIn) {
    Outcome out;
    const Extended lambda(lambdaIn), f(fIn), d(dIn), w0(w0In), pi(piIn);
    auto fault = [&](int error, int location) {
        out.error = error;
        out.location = location;
        return out;
    };

    // 1000: s2 = f + f^2 (d - f) / ((d - f)^2 + zR^2), zR = pi w0^2 / lambda
    {
        Extended offset, offsetSquared, zR, zRSquared, denominator, fSquared, numerator, s2;
        mpfr_sub(offset.v, d.v, f.v, MPFR_RNDN);
        mpfr_mul(offsetSquared.v, offset.v, offset.v, MPFR_RNDN);
        mpfr_mul(zR.v, w0.v, w0.v, MPFR_RNDN);
        mpfr_mul(zR.v, zR.v, pi.v, MPFR_RNDN);
        if (mpfr_zero_p(lambda.v)) return fault(11, 1000);
        mpfr_div(zR.v, zR.v, lambda.v, MPFR_RNDN);
        mpfr_mul(zRSquared.v, zR.v, zR.v, MPFR_RNDN);
        mpfr_add(denominator.v, offsetSquared.v, zRSquared.v, MPFR_RNDN);
        mpfr_mul(fSquared.v, f.v, f.v, MPFR_RNDN);
        mpfr_sub(offset.v, d.v, f.v, MPFR_RNDN);
        mpfr_mul(numerator.v, fSquared.v, offset.v, MPFR_RNDN);
        if (mpfr_zero_p(denominator.v)) return fault(11, 1000);
        mpfr_div(s2.v, numerator.v, denominator.v, MPFR_RNDN);
        mpfr_add(s2.v, f.v, s2.v, MPFR_RNDN);
        if (!toSingle(s2, out.s2)) return fault(6, 1000);
        out.s2 = limited(out.s2);
    }

    // 1010: t = 1/f - 1/d, g = 1/t (the limit when t is stored as zero)
    {
        Extended inverseF, inverseD, t;
        if (mpfr_zero_p(f.v)) return fault(11, 1010);
        mpfr_ui_div(inverseF.v, 1, f.v, MPFR_RNDN);
        if (mpfr_zero_p(d.v)) return fault(11, 1010);
        mpfr_ui_div(inverseD.v, 1, d.v, MPFR_RNDN);
        mpfr_sub(t.v, inverseF.v, inverseD.v, MPFR_RNDN);
        if (!toSingle(t, out.t)) return fault(6, 1010);
        if (out.t == 0) {
            out.g = limit;
        } else {
            const Extended storedT(out.t);
            Extended g;
            mpfr_ui_div(g.v, 1, storedT.v, MPFR_RNDN);
            if (!toSingle(g, out.g)) return fault(6, 1010);
            out.g = limited(out.g);
        }
    }

    // 1020: q = (1 - d/f)^2 / w0^2 + (pi w0 / lambda)^2 / f^2, w2 = sqrt(1/q)
    {
        Extended fSquared, beamTerm, w0Squared, waistTerm, q;
        mpfr_mul(fSquared.v, f.v, f.v, MPFR_RNDN);
        mpfr_mul(beamTerm.v, w0.v, pi.v, MPFR_RNDN);
        mpfr_div(beamTerm.v, beamTerm.v, lambda.v, MPFR_RNDN);
        mpfr_mul(beamTerm.v, beamTerm.v, beamTerm.v, MPFR_RNDN);
        if (mpfr_zero_p(fSquared.v)) return fault(11, 1020);
        mpfr_div(beamTerm.v, beamTerm.v, fSquared.v, MPFR_RNDN);
        mpfr_mul(w0Squared.v, w0.v, w0.v, MPFR_RNDN);
        mpfr_div(waistTerm.v, d.v, f.v, MPFR_RNDN);
        mpfr_ui_sub(waistTerm.v, 1, waistTerm.v, MPFR_RNDN);
        mpfr_mul(waistTerm.v, waistTerm.v, waistTerm.v, MPFR_RNDN);
        if (mpfr_zero_p(w0Squared.v)) return fault(11, 1020);
        mpfr_div(waistTerm.v, waistTerm.v, w0Squared.v, MPFR_RNDN);
        mpfr_add(q.v, waistTerm.v, beamTerm.v, MPFR_RNDN);
        if (!toSingle(q, out.q)) return fault(6, 1020);
        const Extended storedQ(out.q);
        if (mpfr_zero_p(storedQ.v)) return fault(11, 1020);
        Extended w2;
        mpfr_ui_div(w2.v, 1, storedQ.v, MPFR_RNDN);
        mpfr_sqrt(w2.v, w2.v, MPFR_RNDN);
        if (!toSingle(w2, out.w2)) return fault(6, 1020);
        out.w2 = limited(out.w2);
    }
    return out;
}

// ---- the inputs

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

class Inputs {
   public:
    explicit Inputs(std::uint64_t seed) : random_(seed) {}

    kw::BeamParameters next(std::uint64_t index) {
        switch (index % 4) {
            case 0:
                return labLike();
            case 1:
                return waistAtTheLens();
            case 2:
                return waistAtTheFocalPoint();
            default:
                return rawPatterns();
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
        const Outcome want =
            reference(beam.wavelength, beam.efl, beam.waistDistance, beam.waistRadius, kw::programPi);
        Outcome got;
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
