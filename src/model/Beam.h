// SPDX-License-Identifier: MIT
#pragma once
#include "numbers/Extended.h"

namespace kw {

struct BeamParameters {
    float wavelength = 0;
    float efl = 0;
    float waistDistance = 0;
    float waistRadius = 0;
};

struct FocusResult {
    float newWaistDistance = 0;
    float geometricFocus = 0;
    float newWaistRadius = 0;
};

inline constexpr float resultLimit = 999999.0f;

// The thin-lens Gaussian beam focusing computation (locations 1000-1200).
// Each step is evaluated in extended precision and stored in single
// precision. A fault raises error 11 (division by zero) or 6 (overflow) with
// the location of its step and delivers nothing.
FocusResult computeFocus(const BeamParameters& beam, float pi);

// The working values of one call, as the steps left them: lets a test check
// the steps one by one. A value a call did not reach keeps what it held.
struct FocusTrace {
    Extended rayleighRange = 0;         // zR of location 1000, never stored
    float unlimitedWaistDistance = 0;   // s2 as stored, before its limit
    float inverseImageDistance = 0;     // t
    float unlimitedGeometricFocus = 0;  // g as stored, before its limit
    float inverseRadiusSquared = 0;     // q
    float unlimitedWaistRadius = 0;     // w2 as stored, before its limit
};

// The same computation, also filling `trace`.
FocusResult computeFocus(const BeamParameters& beam, float pi, FocusTrace& trace);

// The same computation in the portable arithmetic and, where long double is
// the x87 format, in the native one: the proof tool compares the two.
FocusResult computeFocusPortable(const BeamParameters& beam, float pi);
#if KW_HAVE_X87_EXTENDED
FocusResult computeFocusNative(const BeamParameters& beam, float pi);
#endif

// The single-precision pi of the program.
inline constexpr float programPi = 3.141592654f;

// Derived values, formed from the stored singles in extended precision and
// never limited or stored.
inline Extended focalShift(const FocusResult& r) {
    return Extended(r.newWaistDistance) - Extended(r.geometricFocus);
}
inline Extended distanceFromEfl(const FocusResult& r, float efl) {
    return Extended(r.newWaistDistance) - Extended(efl);
}

}  // namespace kw
