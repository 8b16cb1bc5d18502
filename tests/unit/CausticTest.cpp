// SPDX-License-Identifier: MIT
#include "model/Caustic.h"
#include "model/Table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "MpfrOutputBeam.h"
#include "base/Failure.h"
#include "model/BeamQuality.h"
#include "model/OutputBeam.h"

namespace kw {
namespace {

namespace reference = test::mpfrOutputBeam;

std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

std::string describe(const BeamParameters& beam, float m2, float position) {
    char buffer[220];
    std::snprintf(buffer, sizeof buffer, "wavelength %a efl %a distance %a radius %a m2 %a position %a",
                  beam.wavelength, beam.efl, beam.waistDistance, beam.waistRadius, m2, position);
    return buffer;
}

double ulpsFrom(float value, double exact) {
    const float nearest = std::fabs(static_cast<float>(exact));
    const double unit = static_cast<double>(std::nextafter(nearest, INFINITY)) - static_cast<double>(nearest);
    return std::fabs(static_cast<double>(value) - exact) / unit;
}

CausticPoint at(const BeamParameters& beam, float m2, float position) {
    return causticAt(causticBeam(beam, m2, programPi), position);
}

struct LensSetup {
    BeamParameters beam;
    float m2;
};

// Lab set-ups that focus behind the lens: converging lenses, the waist in
// front of the lens, common lasers and factors.
template <class Each>
void forSeededSetups(int count, Each each) {
    std::mt19937_64 random(1064);
    const auto typed = [&](double low, double high, double step) {
        return static_cast<float>(
            std::round(std::uniform_real_distribution<double>(low, high)(random) / step) * step);
    };
    static constexpr float lasers[] = {0.0006328f, 0.000532f, 0.001064f, 0.0106f};
    static constexpr float factors[] = {1.0f, 1.2f, 2.0f, 4.5f};
    for (int i = 0; i < count; ++i) {
        const LensSetup setup{
            {lasers[random() % 4], typed(10, 500, 1), typed(1, 2000, 0.5), typed(0.05, 3, 0.01)},
            factors[random() % 4]};
        FocusResult focus;
        try {
            focus = computeFocus(setup.beam, setup.m2, programPi);
        } catch (const Failure&) {
            continue;
        }
        each(setup, focus, random);
    }
}

// Bit for bit the 64-bit MPFR reference, within 2 units in the last place
// of the exact values.
TEST(CausticTest, AgreesWithTheReferenceAndTheExactValues) {
    double worstRadius = 0, worstCurvature = 0;
    int compared = 0;
    forSeededSetups(1500, [&](const LensSetup& s, const FocusResult& focus, std::mt19937_64& random) {
        const float far = 3 * std::fabs(focus.newWaistDistance) + 10;
        const float positions[] = {
            0.0f, focus.newWaistDistance > 0 ? focus.newWaistDistance : 1.0f,
            static_cast<float>(std::uniform_real_distribution<double>(0, far)(random)),
            static_cast<float>(std::uniform_real_distribution<double>(0, far)(random))};
        const CausticBeam beam = causticBeam(s.beam, s.m2, programPi);
        for (const float position : positions) {
            SCOPED_TRACE(describe(s.beam, s.m2, position));
            const CausticPoint point = causticAt(beam, position);
            const reference::CausticValues expected = reference::caustic(s.beam, s.m2, programPi, position);
            EXPECT_EQ(bitsOf(point.beamRadius), bitsOf(expected.beamRadius));
            EXPECT_EQ(bitsOf(point.curvatureRadius), bitsOf(expected.curvatureRadius));
            const reference::ExactCaustic exact = reference::exactCaustic(s.beam, s.m2, programPi, position);
            const double radiusUlps = ulpsFrom(point.beamRadius, exact.beamRadius);
            EXPECT_LE(radiusUlps, 2.0);
            worstRadius = std::max(worstRadius, radiusUlps);
            if (std::fabs(exact.curvatureRadius) < 999999 && exact.curvatureRadius != 0) {
                const double curvatureUlps = ulpsFrom(point.curvatureRadius, exact.curvatureRadius);
                EXPECT_LE(curvatureUlps, 2.0);
                worstCurvature = std::max(worstCurvature, curvatureUlps);
            }
            ++compared;
        }
    });
    EXPECT_GT(compared, 5000);
    std::printf("largest error in units of the last place: beam radius %.3f curvature radius %.3f\n",
                worstRadius, worstCurvature);
}

// The smallest radius of a table lies within half a step of the new waist
// distance of the focusing steps, and the caustic at that distance is the
// new waist radius to one unit in the last place. A single position lands
// within half a unit of its last place of the waist, which widens the beam
// by (δ/zR')²/2: the comparison is made where that is below a sixteenth of
// a unit, that is where the new Rayleigh range is at least 4096 times the
// spacing of singles at the waist distance.
TEST(CausticTest, SmallestRadiusIsTheNewWaist) {
    int compared = 0, tooSharp = 0;
    double worst = 0;
    forSeededSetups(1500, [&](const LensSetup& s, const FocusResult& focus, std::mt19937_64&) {
        if (focus.newWaistDistance <= 0 || focus.newWaistDistance >= 999999 || focus.newWaistRadius >= 999999)
            return;
        SCOPED_TRACE(describe(s.beam, s.m2, focus.newWaistDistance));
        const CausticBeam beam = causticBeam(s.beam, s.m2, programPi);
        const float step = focus.newWaistDistance / 97;
        float smallest = INFINITY, smallestAt = 0;
        for (int i = 0; i <= 200; ++i) {
            const float position = static_cast<float>(i) * step;
            const float radius = causticAt(beam, position).beamRadius;
            if (radius < smallest) {
                smallest = radius;
                smallestAt = position;
            }
        }
        EXPECT_LE(std::fabs(smallestAt - focus.newWaistDistance), step / 2);
        const double spacing =
            std::nextafter(focus.newWaistDistance, INFINITY) - static_cast<double>(focus.newWaistDistance);
        if (spacing * 4096 > static_cast<double>(beam.rayleighRange)) {
            ++tooSharp;
            return;
        }
        const float atWaist = causticAt(beam, focus.newWaistDistance).beamRadius;
        const double ulps = ulpsFrom(atWaist, focus.newWaistRadius);
        EXPECT_LE(ulps, 1.0) << atWaist << " " << focus.newWaistRadius;
        worst = std::max(worst, ulps);
        ++compared;
    });
    EXPECT_GT(compared, 1000);
    std::printf(
        "caustic at the new waist against the new waist radius: largest difference %.3f ulp"
        " in %d set-ups (%d too sharp to sample)\n",
        worst, compared, tooSharp);
}

// The sign of the wavefront: converging before the waist, diverging after
// it, the limit on either side close to it and at a flat wavefront.
TEST(CausticTest, CurvatureSignAndLimits) {
    const BeamParameters beam{0.0006328f, 100.0f, 1000.0f, 0.5f};
    const FocusResult focus = computeFocus(beam, 1.0f, programPi);
    const float waist = focus.newWaistDistance;
    EXPECT_LT(at(beam, 1.0f, 50.0f).curvatureRadius, 0);
    EXPECT_GT(at(beam, 1.0f, 150.0f).curvatureRadius, 0);
    EXPECT_EQ(at(beam, 1.0f, std::nextafter(waist, 0.0f)).curvatureRadius, -999999.0f);
    EXPECT_EQ(at(beam, 1.0f, std::nextafter(waist, INFINITY)).curvatureRadius, 999999.0f);

    // zR = π·1²/π = 1 exactly with λ the program's pi, so with d = 1 and
    // f = 2 the lens takes 1/f = d/(d² + zR²) = 1/2: the new waist is at the
    // lens, where the wavefront is flat.
    const BeamParameters flat{programPi, 2.0f, 1.0f, 1.0f};
    EXPECT_EQ(causticBeam(flat, 1.0f, programPi).waistOffset, 0);
    EXPECT_EQ(at(flat, 1.0f, 0.0f).curvatureRadius, 999999.0f);
    EXPECT_LT(at(flat, 1.0f, 0.5f).curvatureRadius, 999999.0f);
    EXPECT_GT(at(flat, 1.0f, 0.5f).curvatureRadius, 0);
}

// Textbook relations of Gaussian beams (Saleh and Teich, Fundamentals of
// Photonics, ch. 3; Siegman, Lasers, ch. 17 and 20 for M²): the wavefront
// radius behind a thin lens from the lens law 1/R' = 1/R - 1/f with
// R = d + zR²/d in front of it; the beam radius at the lens from the
// incoming beam alone, as the output beam gives it.
TEST(CausticTest, AtTheLensTheLensLawHolds) {
    const LensSetup setups[] = {{{0.0006328f, 100.0f, 1000.0f, 0.5f}, 1.0f},
                                {{0.001064f, 50.0f, 300.0f, 2.0f}, 1.3f},
                                {{0.0106f, 250.0f, 2000.0f, 5.0f}, 2.0f},
                                {{0.000532f, -80.0f, 500.0f, 0.8f}, 1.1f}};
    for (const LensSetup& s : setups) {
        SCOPED_TRACE(describe(s.beam, s.m2, 0));
        const double l = static_cast<double>(s.m2) * std::fabs(double{s.beam.wavelength});
        const double zR = double{programPi} * s.beam.waistRadius * s.beam.waistRadius / l;
        const double d = s.beam.waistDistance;
        const double before = d + zR * zR / d;
        const double after = 1 / (1 / before - 1 / double{s.beam.efl});
        const CausticPoint lens = at(s.beam, s.m2, 0.0f);
        EXPECT_LE(ulpsFrom(lens.curvatureRadius, after), 2.0) << lens.curvatureRadius << " " << after;
        const FocusResult focus = computeFocus(s.beam, s.m2, programPi);
        const OutputBeam out = computeOutputBeam(s.beam, s.m2, focus, programPi);
        EXPECT_LE(ulpsFrom(lens.beamRadius, out.radiusAtLens), 1.0);
    }
}

// The positions of a caustic table: from the first, by the step, up to half
// a step beyond the last; 0 stays 0 (the lens).
TEST(CausticTest, RowsEndAsEveryTableEnds) {
    const BeamParameters setup{0.0006328f, 100.0f, 1000.0f, 0.5f};
    const CausticBeam beam = causticBeam(setup, 1.0f, programPi);
    const struct {
        SweepRange range;
        std::vector<float> positions;
    } cases[] = {
        {{0, 10, 4}, {0, 4, 8, 12}}, {{0, 10, 3}, {0, 3, 6, 9}}, {{5, 5, 1}, {5}},
        {{20, 0, -10}, {20, 10, 0}}, {{1e8f, 2e8f, 1}, {1e8f}},  // the step no longer moves the single
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.initial) + " " + std::to_string(c.range.final) + " " +
                     std::to_string(c.range.interval));
        float position = -1;
        CausticPoint point;
        CausticRows rows(beam, c.range, position, point);
        EXPECT_EQ(currentLocation(), 1930);
        std::vector<float> seen;
        while (rows.next()) {
            seen.push_back(position);
            const CausticPoint expected = causticAt(beam, position);
            EXPECT_EQ(bitsOf(point.beamRadius), bitsOf(expected.beamRadius));
            EXPECT_EQ(bitsOf(point.curvatureRadius), bitsOf(expected.curvatureRadius));
        }
        EXPECT_EQ(seen, c.positions);
    }
}

}  // namespace
}  // namespace kw
