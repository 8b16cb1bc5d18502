// SPDX-License-Identifier: MIT
#include "model/OutputBeam.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "MpfrBeam.h"
#include "MpfrOutputBeam.h"
#include "base/Failure.h"
#include "model/Beam.h"
#include "model/BeamQuality.h"
#include "model/Caustic.h"

namespace kw {
namespace {

namespace reference = test::mpfrOutputBeam;

std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

std::string describe(const BeamParameters& beam, float m2) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, "wavelength %a efl %a distance %a radius %a m2 %a", beam.wavelength,
                  beam.efl, beam.waistDistance, beam.waistRadius, m2);
    return buffer;
}

// How many units in the last place of a single `value` lies from `exact`;
// the unit is that of the single nearest the exact value.
double ulpsFrom(float value, double exact) {
    const float nearest = std::fabs(static_cast<float>(exact));
    const double unit = static_cast<double>(std::nextafter(nearest, INFINITY)) - static_cast<double>(nearest);
    return std::fabs(static_cast<double>(value) - exact) / unit;
}

// The nearest single to a product of two singles: exact in a double first.
float nearestProduct(float a, float b) {
    return static_cast<float>(static_cast<double>(a) * static_cast<double>(b));
}

// One case: the inputs, a quality factor.
struct Case {
    BeamParameters beam;
    float m2;
};

// Seeded cases in three families: lab values with common lasers and
// factors, a waist near the front focal point, small waists where the
// paraxial model fails.
std::vector<Case> seededCases(int count) {
    std::mt19937_64 random(20261230);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto typed = [&](double low, double high, double step) {
        return static_cast<float>(std::round(uniform(low, high) / step) * step);
    };
    static constexpr float lasers[] = {0.0006328f, 0.000532f, 0.001064f, 0.0106f, 0.000488f};
    static constexpr float factors[] = {1.0f, 1.05f, 1.3f, 2.0f, 3.7f, 15.0f};
    std::vector<Case> cases;
    for (int i = 0; i < count; ++i) {
        const float lambda = lasers[random() % 5];
        const float m2 = i % 7 == 6 ? typed(1, 40, 0.001) : factors[random() % 6];
        BeamParameters beam;
        switch (i % 3) {
            case 0:
                beam = {lambda, typed(-1000, 1000, 1), typed(-5000, 5000, 0.5), typed(0.01, 5, 0.01)};
                break;
            case 1: {
                const float f = typed(20, 800, 1);
                beam = {lambda, f, f + typed(-2, 2, 0.001), typed(0.05, 3, 0.01)};
                break;
            }
            default:
                beam = {lambda, typed(1, 200, 0.5), typed(1, 2000, 1), typed(0.0002, 0.02, 0.0001)};
                break;
        }
        if (beam.efl == 0 || beam.waistDistance == 0) continue;
        cases.push_back({beam, m2});
    }
    return cases;
}

TEST(OutputBeamTest, EmbeddedWavelengthIsTheNearestSingleOfTheProduct) {
    const float lambdas[] = {0.0006328f, 0.001064f, 0.0106f, -0.000532f, 0x1p-149f, 3e38f};
    const float factors[] = {1.0f, 1.1f, 2.0f, 1.3333334f, 17.25f};
    for (const float lambda : lambdas)
        for (const float m2 : factors) {
            SCOPED_TRACE(describe({lambda, 0, 0, 0}, m2));
            if (std::isinf(nearestProduct(lambda, m2))) continue;
            EXPECT_EQ(bitsOf(embeddedWavelength(lambda, m2)), bitsOf(nearestProduct(lambda, m2)));
            EXPECT_EQ(currentLocation(), 990);
        }
    // A factor of 1 leaves every wavelength as it is.
    EXPECT_EQ(bitsOf(embeddedWavelength(0.0006328f, 1.0f)), bitsOf(0.0006328f));
}

TEST(OutputBeamTest, EmbeddedWavelengthBeyondSingleIsOverflowAt990) {
    const struct { float lambda, m2; } cases[] = {{3e38f, 2.0f}, {1e30f, 1e10f}, {-3e38f, 1.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(describe({c.lambda, 0, 0, 0}, c.m2));
        setCurrentLocation(0);
        try {
            embeddedWavelength(c.lambda, c.m2);
            ADD_FAILURE() << "no fault";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.errorNumber(), 6);
            EXPECT_EQ(failure.location(), 990);
        }
    }
}

// The steps with M² are the steps without it at the wavelength M²·λ rounded
// to single; with M² = 1 they are today's steps, bit for bit.
TEST(OutputBeamTest, FocusWithAFactorIsFocusAtTheEmbeddedWavelength) {
    for (const Case& c : seededCases(3000)) {
        SCOPED_TRACE(describe(c.beam, c.m2));
        BeamParameters embedded = c.beam;
        embedded.wavelength = nearestProduct(c.beam.wavelength, c.m2);
        const test::MpfrFocus expected = test::mpfrFocus(embedded, programPi);
        if (expected.error != 0) continue;
        const FocusResult result = computeFocus(c.beam, c.m2, programPi);
        EXPECT_EQ(bitsOf(result.newWaistDistance), bitsOf(expected.s2));
        EXPECT_EQ(bitsOf(result.geometricFocus), bitsOf(expected.g));
        EXPECT_EQ(bitsOf(result.newWaistRadius), bitsOf(expected.w2));
        const FocusResult plain = computeFocus(c.beam, programPi);
        const FocusResult unit = computeFocus(c.beam, 1.0f, programPi);
        EXPECT_EQ(bitsOf(unit.newWaistDistance), bitsOf(plain.newWaistDistance));
        EXPECT_EQ(bitsOf(unit.geometricFocus), bitsOf(plain.geometricFocus));
        EXPECT_EQ(bitsOf(unit.newWaistRadius), bitsOf(plain.newWaistRadius));
    }
}

// A fault of the focusing steps keeps its step with a factor.
TEST(OutputBeamTest, FocusFaultsKeepTheirSteps) {
    const struct {
        BeamParameters beam;
        float m2;
        int error, location;
    } cases[] = {
        {{0.0f, 100.0f, 1000.0f, 0.5f}, 2.0f, 11, 1000},
        {{0.0006328f, 0.0f, 1000.0f, 0.5f}, 2.0f, 11, 1010},
        {{0.0006328f, 100.0f, 1000.0f, 0.0f}, 1.5f, 11, 1020},
        {{3e38f, 100.0f, 1000.0f, 0.5f}, 2.0f, 6, 990},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.beam, c.m2));
        try {
            computeFocus(c.beam, c.m2, programPi);
            ADD_FAILURE() << "no fault";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.errorNumber(), c.error);
            EXPECT_EQ(failure.location(), c.location);
        }
    }
}

// Every value bit for bit as the 64-bit MPFR reference forms it from the
// stored results. Against the exact values from the inputs (M²·λ not
// rounded, w2 not stored): the divergence and the radius at the lens within
// 2 units in the last place; the new Rayleigh range and the depth of focus
// square the stored w2, which is itself up to about 1.5 units from its exact
// value (the stores of λ', q and w2), so their bound is 2·1.5 + 0.5 for
// their own store, 3.5 in all.
TEST(OutputBeamTest, AgreesWithTheReferenceAndTheExactValues) {
    double worst[4] = {0, 0, 0, 0}, worstWaist = 0;
    const double bound[4] = {3.5, 3.5, 2.0, 2.0};
    int compared = 0;
    for (const Case& c : seededCases(6000)) {
        SCOPED_TRACE(describe(c.beam, c.m2));
        FocusResult focus;
        try {
            focus = computeFocus(c.beam, c.m2, programPi);
        } catch (const Failure&) {
            continue;
        }
        const OutputBeam out = computeOutputBeam(c.beam, c.m2, focus, programPi);
        const reference::Output expected =
            reference::outputBeam(c.beam, c.m2, focus.newWaistRadius, programPi);
        EXPECT_EQ(bitsOf(out.newRayleighRange), bitsOf(expected.newRayleighRange));
        EXPECT_EQ(bitsOf(out.depthOfFocus), bitsOf(expected.depthOfFocus));
        EXPECT_EQ(bitsOf(out.divergence), bitsOf(expected.divergence));
        EXPECT_EQ(bitsOf(out.radiusAtLens), bitsOf(expected.radiusAtLens));
        EXPECT_EQ(out.inputWaistParaxial, expected.inputWaistParaxial);
        EXPECT_EQ(out.newWaistParaxial, expected.newWaistParaxial);

        const reference::ExactOutput exact = reference::exactOutputBeam(c.beam, c.m2, programPi);
        if (focus.newWaistRadius < 999999)
            worstWaist = std::max(worstWaist, ulpsFrom(focus.newWaistRadius, exact.newWaistRadius));
        const double values[4] = {exact.newRayleighRange, exact.depthOfFocus, exact.divergence,
                                  exact.radiusAtLens};
        const float got[4] = {out.newRayleighRange, out.depthOfFocus, out.divergence, out.radiusAtLens};
        for (int i = 0; i < 4; ++i) {
            if (std::fabs(values[i]) >= 999999) {
                EXPECT_EQ(got[i], 999999.0f);
                continue;
            }
            const double ulps = ulpsFrom(got[i], values[i]);
            worst[i] = std::max(worst[i], ulps);
            EXPECT_LE(ulps, bound[i]) << "value " << i;
        }
        ++compared;
    }
    EXPECT_GT(compared, 5000);
    std::printf(
        "largest error in units of the last place: rayleigh %.3f depth %.3f divergence %.3f at lens %.3f"
        " (new waist radius of the steps %.3f)\n",
        worst[0], worst[1], worst[2], worst[3], worstWaist);
}

// Textbook relations (Saleh and Teich, Fundamentals of Photonics, ch. 3;
// Siegman, Lasers, for the embedded Gaussian of M²): a waist at the front
// focal point (d = f) is imaged to the back focal point with
// w2 = M²·λ·f/(π·w0), a new Rayleigh range f²/zR and a divergence w0/f;
// one Rayleigh range from its waist a beam is √2 times as wide.
TEST(OutputBeamTest, TextbookRelations) {
    const Case frontFocus[] = {{{0.0006328f, 100.0f, 100.0f, 0.5f}, 1.0f},
                               {{0.001064f, 200.0f, 200.0f, 2.0f}, 1.3f},
                               {{0.0106f, 50.0f, 50.0f, 5.0f}, 4.0f}};
    for (const Case& c : frontFocus) {
        SCOPED_TRACE(describe(c.beam, c.m2));
        const FocusResult focus = computeFocus(c.beam, c.m2, programPi);
        const OutputBeam out = computeOutputBeam(c.beam, c.m2, focus, programPi);
        const double l = static_cast<double>(c.m2) * c.beam.wavelength, pi = programPi;
        const double f = c.beam.efl, w0 = c.beam.waistRadius, zR = pi * w0 * w0 / l;
        EXPECT_EQ(focus.newWaistDistance, c.beam.efl);
        EXPECT_LE(ulpsFrom(focus.newWaistRadius, l * f / (pi * w0)), 2.0);
        EXPECT_LE(ulpsFrom(out.newRayleighRange, f * f / zR), 3.0);
        EXPECT_LE(ulpsFrom(out.depthOfFocus, 2 * f * f / zR), 3.0);
        EXPECT_LE(ulpsFrom(out.divergence, w0 / f), 2.0);
    }
    // With λ the program's pi and w0 = 1, zR is exactly 1/M².
    const Case oneRayleighRange[] = {{{programPi, 100.0f, 1.0f, 1.0f}, 1.0f},
                                     {{programPi, 100.0f, 0.5f, 1.0f}, 2.0f},
                                     {{-programPi, 100.0f, -0.25f, -1.0f}, 4.0f}};
    for (const Case& c : oneRayleighRange) {
        SCOPED_TRACE(describe(c.beam, c.m2));
        const FocusResult focus = computeFocus(c.beam, c.m2, programPi);
        EXPECT_EQ(computeOutputBeam(c.beam, c.m2, focus, programPi).radiusAtLens, std::sqrt(2.0f));
    }
}

// Both waists at least 2·M²·|λ|/π: the model holds; a waist below it is
// named. For λ = 0.001064 the bound is 6.7736e-4 at M² = 1, twice that at
// M² = 2.
TEST(OutputBeamTest, ParaxialBoundOfEachWaist) {
    const struct {
        const char* name;
        Case c;
        bool input, fresh;
    } cases[] = {
        {"both wide", {{0.001064f, 100.0f, 1000.0f, 2.0f}, 1.0f}, true, true},
        // A small waist at the front focal point gives a wide new waist.
        {"incoming waist just above", {{0.001064f, 1e4f, 1e4f, 0.00068f}, 1.0f}, true, true},
        {"incoming waist just below", {{0.001064f, 1e4f, 1e4f, 0.00067f}, 1.0f}, false, true},
        {"incoming waist below with M2 2", {{0.001064f, 1e4f, 1e4f, 0.00068f}, 2.0f}, false, true},
        {"tight focus", {{0.001064f, 1.0f, 1000.0f, 2.0f}, 1.0f}, true, false},
        {"tight focus, negative inputs", {{-0.001064f, 1.0f, -1000.0f, -2.0f}, 1.0f}, true, false},
        {"both small", {{0.001064f, 1.0f, 1000.0f, 0.0005f}, 1.0f}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FocusResult focus = computeFocus(c.c.beam, c.c.m2, programPi);
        const OutputBeam out = computeOutputBeam(c.c.beam, c.c.m2, focus, programPi);
        EXPECT_EQ(out.inputWaistParaxial, c.input);
        EXPECT_EQ(out.newWaistParaxial, c.fresh) << focus.newWaistRadius;
        EXPECT_EQ(out.paraxial(), c.input && c.fresh);
    }
}

// Values beyond the limit are the limit, never an overflow: a tiny
// wavelength gives a huge new Rayleigh range, a tiny waist far from the
// lens a huge radius at the lens, a huge wavelength a huge divergence.
TEST(OutputBeamTest, ValuesAreLimitedWithoutFault) {
    const struct {
        const char* name;
        Case c;
        float rayleigh, depth, divergence, atLens;
    } cases[] = {
        {"tiny waist at the front focal point",
         {{1.0f, 100.0f, 100.0f, 1e-4f}, 1.0f},
         999999.0f,
         999999.0f,
         -1,
         -1},
        {"tiny waist far from the lens", {{0.0006328f, 100.0f, 1e12f, 0.001f}, 1.0f}, -1, -1, -1, 999999.0f},
        // f²/zR = 725135: only its double is beyond the limit.
        {"only the depth of focus limited", {{0.0006328f, 3e4f, 3e4f, 0.5f}, 1.0f}, -1, 999999.0f, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FocusResult focus = computeFocus(c.c.beam, c.c.m2, programPi);
        const OutputBeam out = computeOutputBeam(c.c.beam, c.c.m2, focus, programPi);
        const reference::Output expected =
            reference::outputBeam(c.c.beam, c.c.m2, focus.newWaistRadius, programPi);
        EXPECT_EQ(bitsOf(out.newRayleighRange), bitsOf(expected.newRayleighRange));
        EXPECT_EQ(bitsOf(out.depthOfFocus), bitsOf(expected.depthOfFocus));
        EXPECT_EQ(bitsOf(out.divergence), bitsOf(expected.divergence));
        EXPECT_EQ(bitsOf(out.radiusAtLens), bitsOf(expected.radiusAtLens));
        if (c.rayleigh >= 0) {
            EXPECT_EQ(out.newRayleighRange, c.rayleigh);
        }
        if (c.depth >= 0) {
            EXPECT_EQ(out.depthOfFocus, c.depth);
        }
        if (c.divergence >= 0) {
            EXPECT_EQ(out.divergence, c.divergence);
        }
        if (c.atLens >= 0) {
            EXPECT_EQ(out.radiusAtLens, c.atLens);
        }
    }
}

}  // namespace
}  // namespace kw
