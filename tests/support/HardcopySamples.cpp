// SPDX-License-Identifier: MIT
#include "HardcopySamples.h"

namespace kw::test {

namespace {

// A negative count would turn into a huge length in the cast, so callers pass zero or more.
std::string indent(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

}  // namespace

// The keys give the mode, wavelength, lens, waist radius, then start 1000, end 1010 and step 10,
// which makes two rows. In the first, the focus is 1/(1/100 - 1/1000) = 111.1111, and the waist at
// 103.8291 lies 3.8291 past the EFL.
HardcopySample distanceHardcopySample() {
    return {"distance sweep", "2\r.0006328\r100\r.5\r1000\r1010\r10\ry\r",
            indent(24) +
                "Kestrelwave Optics   12-21-1987\r\n"
                "\r\n" +
                indent(19) + "Wavelength:         .0006328 \r\n" + indent(19) +
                "EFL of lens:        100 \r\n" + indent(19) +
                "Beam Waist Radius:  .5 \r\n"
                "\r\n"
                "Distance   Distance to     Geometrical      Focal       Distance    Beam Waist\r\n"
                "          New Beam Waist      Focus         Shift       from EFL        Radius\r\n"
                "  1000.000      103.8291       111.1111       -7.2821       3.8291     0.032613\r\n"
                "  1010.000      103.8420       110.9890       -7.1470       3.8420     0.032488\r\n"};
}

// Start and end are both 100, so the sweep has one row. It holds the same beam and lens as the
// first distance row and so the same numbers, but the focal shift sits one column further right.
// The closing answer is a full "Yes" here, not "y".
HardcopySample eflHardcopySample() {
    return {"EFL sweep", "3\r.0006328\r1000\r.5\r100\r100\r1\rYes\r",
            indent(24) +
                "Kestrelwave Optics   12-21-1987\r\n"
                "\r\n" +
                indent(19) + "Wavelength:                    .0006328 \r\n" + indent(19) +
                "Distance to Laser Beam Waist:  1000 \r\n" + indent(19) +
                "Laser Beam Waist Radius:       .5 \r\n"
                "\r\n"
                "   EFL     Distance to     Geometrical      Focal      Distance     Beam Waist\r\n"
                "          New Beam Waist      Focus         Shift      from EFL         Radius\r\n"
                "   100.000      103.8291       111.1111        -7.2821     3.8291     0.032613\r\n"};
}

}  // namespace kw::test
