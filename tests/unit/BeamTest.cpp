// SPDX-License-Identifier: MIT
#include "model/Beam.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/Failure.h"
#include "numbers/FreeFormat.h"
#include "ExtendedText.h"

namespace kw {
namespace {

std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

std::string nineDigits(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

std::string describe(const BeamParameters& beam) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "wavelength %a efl %a distance %a radius %a", beam.wavelength,
                  beam.efl, beam.waistDistance, beam.waistRadius);
    return buffer;
}

// The floating-point state a later calculation depends on: rounding mode,
// precision and trap masks, and the sticky flags that a division by zero, an
// invalid operation or an overflow would leave behind. Inexact and underflow
// are raised by ordinary arithmetic and pass silently.
struct FloatingPointState {
    int roundingMode;
    unsigned short x87Control;
    unsigned int sseControl;
    int faultFlags;

    static FloatingPointState now() {
#if defined(__x86_64__)
        std::fenv_t env;
        std::fegetenv(&env);
        // glibc's x86-64 fenv_t: the x87 control word and MXCSR; the low six
        // MXCSR bits are status flags, covered by faultFlags.
        return {std::fegetround(), env.__control_word, env.__mxcsr & ~0x3Fu,
                std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW)};
#else
        // No x87 unit: the rounding mode and the sticky flags are the state.
        return {std::fegetround(), 0, 0, std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW)};
#endif
    }
    bool operator==(const FloatingPointState&) const = default;
};

void expectStateKept(const FloatingPointState& before) {
    const FloatingPointState after = FloatingPointState::now();
    EXPECT_EQ(after.roundingMode, before.roundingMode);
    EXPECT_EQ(after.x87Control, before.x87Control);
    EXPECT_EQ(after.sseControl, before.sseControl);
    EXPECT_EQ(after.faultFlags, 0) << "left behind: divbyzero " << bool(after.faultFlags & FE_DIVBYZERO)
                                   << " invalid " << bool(after.faultFlags & FE_INVALID) << " overflow "
                                   << bool(after.faultFlags & FE_OVERFLOW);
}

FloatingPointState cleanState() {
    std::feclearexcept(FE_ALL_EXCEPT);
    return FloatingPointState::now();
}

TEST(BeamTest, ProgramPiIsTheSingleNearestPi) {
    EXPECT_EQ(bitsOf(programPi), 0x40490FDBu);
    EXPECT_EQ(Extended(programPi), 0x1.921fb6p+1_ext);
}

// The stored results are compared bit for bit; the derived values are the
// exact differences of the stored singles. t and q are the stored working
// values. The rows after the first seven are not from the published examples:
// they were chosen because double intermediates store a different single
// (one unit apart), without or with heavy cancellation. Their bits come from
// an independent reference that emulates every step with MPFR at a 64-bit
// significand, rounding to nearest, and rounds each stored value to single
// (tests/exhaustive/BeamReference.cpp, which also checks many more inputs).
struct WorkedExample {
    BeamParameters beam;
    std::uint32_t newWaistDistance;
    std::uint32_t geometricFocus;
    std::uint32_t newWaistRadius;
    std::uint32_t inverseImageDistance;
    std::uint32_t inverseRadiusSquared;
    Extended focalShift;
    Extended distanceFromEfl;
};

// clang-format off
const WorkedExample workedExamples[] = {
    // 103.829056 111.111115 0.0326132998 | -7.28205872 3.82905579
    {{0.0006328f, 100.0f, 1000.0f, 0.5f}, 0x42CFA87A, 0x42DE38E4, 0x3D059586, 0x3C1374BC, 0x446B0B74,
     -0x1.d20d4p+2_ext, 0x1.ea1e8p+1_ext},
    // 99.6759415 -100 0.0402526483 | 199.675941 -0.324058533
    {{0.0006328f, 100.0f, 50.0f, 0.5f}, 0x42C75A15, 0xC2C80000, 0x3D24DFF6, 0xBC23D70A, 0x441A4B74,
     0x1.8f5a15p+7_ext, -0x1.4bd6p-2_ext},
    // 100 999999 0.0402852967 | -999899 0 (t exactly zero)
    {{0.0006328f, 100.0f, 100.0f, 0.5f}, 0x42C80000, 0x497423F0, 0x3D250232, 0x00000000, 0x441A0B74,
     -0x1.e83b6p+19_ext, 0.0_ext},
    // 999999 999999 9.99317455 | 0 999899
    {{0.0006328f, 100.0f, 100.001f, 0.0001f}, 0x497423F0, 0x497423F0, 0x411FE40B, 0x33D6A0D5, 0x3C24105A, 0.0_ext,
     0x1.e83b6p+19_ext},
    // -999999 -999999 9.99317455 | 0 -1000099 (derived values are not limited)
    {{0.0006328f, 100.0f, 99.999f, 0.0001f}, 0xC97423F0, 0xC97423F0, 0x411FE40B, 0xB3D6A1EE, 0x3C24105A, 0.0_ext,
     -0x1.e8546p+19_ext},
    // -96.0006485 -90.9090881 0.0301486813 | -5.09156036 3.9993515
    {{0.0006328f, -100.0f, 1000.0f, 0.5f}, 0xC2C00055, 0xC2B5D174, 0x3CF6FA5E, 0xBC343958, 0x448985BA,
     -0x1.45dc2p+2_ext, 0x1.ffeacp+1_ext},
    // 50.083046 51.2820511 0.0326297469 | -1.19900513 0.0830459595
    {{0.0106f, 50.0f, 2000.0f, 5.0f}, 0x4248550A, 0x424D20D2, 0x3D05A6C5, 0x3C9FBE77, 0x446ACECF, -0x1.32f2p+0_ext,
     0x1.5428p-4_ext},
    // 486.012421 182874.828 0.0978932679 | -182388.816 0.0124206543
    // (with double intermediates t is 0x36B77BA8 and g 182874.844)
    {{0.0006328f, 486.0f, 487.295f, 1.0f}, 0x43F30197, 0x483296B5, 0x3DC87C44, 0x36B77BA9, 0x42D0B36F,
     -0x1.643a6869p+17_ext, 0x1.97p-7_ext},
    // d near 0 with a large f: -0.0178074744 -0.376001567 0.190000415 | 0.358194092 -89674.0178
    // (with double intermediates s2 is 0xBC91E0FC)
    {{0.0006328f, 89674.0f, 0.376f, 0.19f}, 0xBC91E0FB, 0xBEC08347, 0x3E428F78, 0xC02A3649, 0x41DD9B0E,
     0x1.6eca6eap-2_ext, -0x1.5e4a048f07d8p+16_ext},
    // 0.000372194481 -0.224001139 0.580001473 | 0.224373334 -44302.9996
    // (with double intermediates s2 is 0x39C32318)
    {{0.0106f, 44303.0f, 0.224f, 0.58f}, 0x39C32319, 0xBE65608E, 0x3F147AFA, 0xC08EDB3E, 0x403E3FAE,
     0x1.cb843f19p-3_ext, -0x1.5a1dffcf3739cp+15_ext},
    // d near f, g at the limit: 340 999999 0.0287752114 | -999659 0
    // (with double intermediates t is 0x30FDFAEE)
    {{0.0006328f, 340.0f, 340.0002f, 2.38f}, 0x43AA0000, 0x497423F0, 0x3CEBB9FE, 0x30FDFAED, 0x4496F6BF,
     -0x1.e81d6p+19_ext, 0.0_ext},
    // d near f with a small waist, 1 - d/f decides q: 999999 999999 451.28476 | 0 999529
    // (with double intermediates w2 is 0x43E1A472)
    {{0.0006328f, 470.0f, 470.0001f, 0.0001f}, 0x497423F0, 0x497423F0, 0x43E1A473, 0x2FE3D91B, 0x36A4C23F,
     0.0_ext, 0x1.e80d2p+19_ext},
};
// clang-format on

TEST(BeamTest, WorkedExamplesAreBitExact) {
    for (const WorkedExample& example : workedExamples) {
        SCOPED_TRACE(describe(example.beam));
        const FloatingPointState before = cleanState();
        FocusTrace trace;
        const FocusResult result = computeFocus(example.beam, programPi, trace);
        expectStateKept(before);
        EXPECT_EQ(currentLocation(), 1200);

        EXPECT_EQ(bitsOf(result.newWaistDistance), example.newWaistDistance);
        EXPECT_EQ(bitsOf(result.geometricFocus), example.geometricFocus);
        EXPECT_EQ(bitsOf(result.newWaistRadius), example.newWaistRadius);
        EXPECT_EQ(bitsOf(trace.inverseImageDistance), example.inverseImageDistance);
        EXPECT_EQ(bitsOf(trace.inverseRadiusSquared), example.inverseRadiusSquared);
        EXPECT_EQ(focalShift(result), example.focalShift)
            << nineDigits(static_cast<double>(focalShift(result)));
        EXPECT_EQ(distanceFromEfl(result, example.beam.efl), example.distanceFromEfl)
            << nineDigits(static_cast<double>(distanceFromEfl(result, example.beam.efl)));

        // The plain entry point gives the same results.
        const FocusResult plain = computeFocus(example.beam, programPi);
        EXPECT_EQ(bitsOf(plain.newWaistDistance), example.newWaistDistance);
        EXPECT_EQ(bitsOf(plain.geometricFocus), example.geometricFocus);
        EXPECT_EQ(bitsOf(plain.newWaistRadius), example.newWaistRadius);
    }
}

TEST(BeamTest, WorkingValuesOfTheExamples) {
    FocusTrace trace;
    computeFocus({0.0006328f, 100.0f, 1000.0f, 0.5f}, programPi, trace);
    // zR stays in extended precision inside its step.
    EXPECT_EQ(trace.rayleighRange, 0x1.3649724636a3a752p+10_ext);
    EXPECT_EQ(freeFormat(trace.rayleighRange, 8), " 1241.1476 ");
    EXPECT_EQ(nineDigits(trace.inverseImageDistance), "0.00899999961");
    EXPECT_EQ(nineDigits(trace.inverseRadiusSquared), "940.178955");

    // Both results beyond the limit before it is applied.
    computeFocus({0.0006328f, 100.0f, 100.001f, 0.0001f}, programPi, trace);
    EXPECT_EQ(bitsOf(trace.unlimitedWaistDistance), 0x4B184C29u);   // 9980969
    EXPECT_EQ(bitsOf(trace.unlimitedGeometricFocus), 0x4B18AC5Cu);  // 10005596
    computeFocus({0.0006328f, 100.0f, 99.999f, 0.0001f}, programPi, trace);
    EXPECT_EQ(bitsOf(trace.unlimitedWaistDistance), 0xCB184B61u);   // -9980769
    EXPECT_EQ(bitsOf(trace.unlimitedGeometricFocus), 0xCB18AB95u);  // -10005397
}

// The limit tests are strict; the next single above 999999 (999999.0625,
// 0x497423F1) is limited. With d far away, s2 is f itself and g is 1/(1/f),
// so both limits see the same value. A t that underflows to +0 or -0 gives
// g = 999999 without dividing.
struct LimitCase {
    const char* name;
    BeamParameters beam;
    std::uint32_t unlimitedWaistDistance, newWaistDistance;
    std::uint32_t inverseImageDistance;
    std::uint32_t unlimitedGeometricFocus, geometricFocus;
    std::uint32_t unlimitedWaistRadius, newWaistRadius;
};

constexpr float farAway = 0x1.6bcc42p+46f;          // 1e14
constexpr float hugeDistance = 0x1.c363ccp+127f;    // 3e38
constexpr float hugeDistanceUp = 0x1.c363cep+127f;  // the next single

// clang-format off
constexpr LimitCase limitCases[] = {
    {"exactly 999999", {0.0006328f, 999999.0f, farAway, 0.5f},
     0x497423F0, 0x497423F0, 0x358637C6, 0x497423F0, 0x497423F0, 0x31ABCC6C, 0x31ABCC6C},
    {"next below 999999", {0.0006328f, 999998.9375f, farAway, 0.5f},
     0x497423EF, 0x497423EF, 0x358637C6, 0x497423F0, 0x497423F0, 0x31ABCC6B, 0x31ABCC6B},
    {"next above 999999", {0.0006328f, 999999.0625f, farAway, 0.5f},
     0x497423F1, 0x497423F0, 0x358637C5, 0x497423F1, 0x497423F0, 0x31ABCC6D, 0x31ABCC6D},
    {"exactly -999999", {0.0006328f, -999999.0f, farAway, 0.5f},
     0xC97423F0, 0xC97423F0, 0xB58637C6, 0xC97423F0, 0xC97423F0, 0x31ABCC6B, 0x31ABCC6B},
    {"next above -999999", {0.0006328f, -999998.9375f, farAway, 0.5f},
     0xC97423EF, 0xC97423EF, 0xB58637C6, 0xC97423F0, 0xC97423F0, 0x31ABCC6B, 0x31ABCC6B},
    {"next below -999999", {0.0006328f, -999999.0625f, farAway, 0.5f},
     0xC97423F1, 0xC97423F0, 0xB58637C5, 0xC97423F1, 0xC97423F0, 0x31ABCC6D, 0x31ABCC6D},
    {"t underflows to +0", {1.0f, hugeDistance, hugeDistanceUp, 1e18f},
     0x7F61D585, 0x497423F0, 0x00000000, 0x497423F0, 0x497423F0, 0x60A5A74A, 0x497423F0},
    {"t underflows to -0", {1.0f, hugeDistanceUp, hugeDistance, 1e18f},
     0x7F618E48, 0x497423F0, 0x80000000, 0x497423F0, 0x497423F0, 0x60A5A74A, 0x497423F0},
    {"w2 beyond the limit", {1.0f, 1e10f, 1e10f, 1.0f},
     0x501502F9, 0x497423F0, 0x00000000, 0x497423F0, 0x497423F0, 0x4F3DBA3C, 0x497423F0},
};
// clang-format on

TEST(BeamTest, ResultLimitsAndZeroImageDistance) {
    EXPECT_EQ(bitsOf(resultLimit), 0x497423F0u);
    for (const LimitCase& c : limitCases) {
        SCOPED_TRACE(c.name);
        const FloatingPointState before = cleanState();
        FocusTrace trace;
        const FocusResult result = computeFocus(c.beam, programPi, trace);
        expectStateKept(before);
        EXPECT_EQ(bitsOf(trace.unlimitedWaistDistance), c.unlimitedWaistDistance);
        EXPECT_EQ(bitsOf(result.newWaistDistance), c.newWaistDistance);
        EXPECT_EQ(bitsOf(trace.inverseImageDistance), c.inverseImageDistance);
        EXPECT_EQ(bitsOf(trace.unlimitedGeometricFocus), c.unlimitedGeometricFocus);
        EXPECT_EQ(bitsOf(result.geometricFocus), c.geometricFocus);
        EXPECT_EQ(bitsOf(trace.unlimitedWaistRadius), c.unlimitedWaistRadius);
        EXPECT_EQ(bitsOf(result.newWaistRadius), c.newWaistRadius);
    }
}

// Error and location numbers as the error screen shows them: 11 division by
// zero, 6 overflow.
struct FaultCase {
    const char* name;
    BeamParameters beam;
    int errorNumber;
    int location;
};

constexpr FaultCase faultCases[] = {
    {"wavelength 0", {0.0f, 100.0f, 1000.0f, 0.5f}, 11, 1000},
    {"radius 0 with d = f: 0/0", {0.0006328f, 100.0f, 100.0f, 0.0f}, 11, 1000},
    // d one unit above f = 1e33: s2 - f is about f^2 / (d - f), 1.3e40.
    {"unlimited s2 beyond single", {0.001f, 0x1.8a6e32p+109f, 0x1.8a6e34p+109f, 0.001f}, 6, 1000},
    {"efl 0 (s2 is 0 at 1000)", {0.0006328f, 0.0f, 1000.0f, 0.5f}, 11, 1010},
    {"distance 0", {0.0006328f, 100.0f, 0.0f, 0.5f}, 11, 1010},
    {"1/f of the smallest denormal: t beyond single", {0.0006328f, 0x1p-149f, 1.0f, 0.5f}, 6, 1010},
    // t = 1.67e-39 is stored as a denormal; 1/t = 6e38. The large zR keeps s2 in range.
    {"1/t beyond single", {0.1f, 2e38f, 3e38f, 1e20f}, 6, 1010},
    {"radius 0 with d != f", {0.0006328f, 100.0f, 1000.0f, 0.0f}, 11, 1020},
    {"tiny radius: q beyond single", {0.0006328f, 100.0f, 1000.0f, 1e-30f}, 6, 1020},
    // d = f makes the first term 0; the second, pi^2 / 1e76, is stored as 0.
    {"q stored as zero", {1.0f, 1e38f, 1e38f, 1.0f}, 11, 1020},
    // The first fault in evaluation order decides.
    {"wavelength 0 and efl 0", {0.0f, 0.0f, 1000.0f, 0.5f}, 11, 1000},
    {"distance 0 and radius 0", {0.0006328f, 100.0f, 0.0f, 0.0f}, 11, 1010},
};

TEST(BeamTest, FaultsCarryTheirStepAndLeaveNoTrace) {
    for (const FaultCase& c : faultCases) {
        SCOPED_TRACE(c.name);
        setCurrentLocation(0);
        const FloatingPointState before = cleanState();
        try {
            computeFocus(c.beam, programPi);
            ADD_FAILURE() << "no fault";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.errorNumber(), c.errorNumber);
            EXPECT_EQ(failure.location(), c.location);
        }
        expectStateKept(before);
    }
}

}  // namespace
}  // namespace kw
