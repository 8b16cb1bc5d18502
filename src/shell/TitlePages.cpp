// SPDX-License-Identifier: MIT
#include "shell/TitlePages.h"

#include <array>

#include "shell/LicenceNotice.h"
#include "shell/Locations.h"
#include "shell/Version.h"

namespace kw {

using shellSteps::step;

namespace {

// Centred on the title page: the first character stands at column 41 minus
// half the length.
// clang-format off
constexpr std::array<const char*, 5> centredNotices{
    "Gaussian Beam Focusing with a Thin Lens",
    "Version " KW_VERSION_FULL,
    "Copyright (c) 2026 Kestrelwave Optics",
    "Free software under the MIT License",
    "All lengths in one unit of your choice",
};
// clang-format on

// From column 5, at most 69 characters each; a blank row after the third and
// the sixth.
constexpr std::array<const char*, 9> notices{
    "Kestrelwave Optics computes where a Gaussian laser beam forms its",
    "new waist after a thin lens, how large that waist is, and how its",
    "place compares with the geometrical image and the lens focus.",
    "Results are shown for one set of inputs, or tabulated over a range",
    "of distances to the beam waist or of lens EFLs, and the tables can",
    "be sent to the printer as a dated hardcopy.",
    "Permission is granted to use, copy, modify and distribute this",
    "program under the terms of the MIT License. It comes WITHOUT ANY",
    KW_LICENSE_NOTICE,
};

struct DescriptionLine {
    int location;
    const char* text;
    bool blankRowAfter;
};

// The flags shape the page: the lines fill rows 4 to 6, 8 to 15 and 17 to 21, with rows 7 and 16
// blank, and the location table names these rows. Another line or blank row moves everything after
// it down towards the prompt at row 23.
constexpr std::array<DescriptionLine, 16> description{{
    {2680, "This program calculates the radius and location of the laser beam", false},
    {2690, "waist produced by focussing a laser beam with a thin lens, and compares this", false},
    {2700, "location to geometrical focus properties of the lens.", true},
    {2710, "     To use the program, you must enter the EFL (effective focal length)", false},
    {2720, "of the lens, the size and distance to the laser's beam waist and the", false},
    {2730, "wavelength, ALL in the SAME UNITS (mm are generally convenient).  The", false},
    {2740, "program will then compute the distance to the NEW Beam Waist (i.e. after", false},
    {2750, "focus), the location of the geometrical image of the laser beam waist,", false},
    {2760, "the DISTANCE between these two locations, the distance of the new beam", false},
    {2770, "waist from the paraxial focus (EFL) of the lens and, the new Beam Waist", false},
    {2780, "radius.", true},
    {2790, "     The program includes options for tabulating the results of these", false},
    {2800, "calculations over a range of Distances (from the laser beam waist) or", false},
    {2810, "over a range of EFL's for the lens.  In either case, you must enter a", false},
    {2820, "starting and final value for the characteristic you wish to vary, and", false},
    {2830, "the interval between calculations.", false},
}};

// One index reads both this and notices, so the two must keep the same length, nine.
constexpr int noticeLocations[9] = {2570, 2580, 2590, 2600, 2610, 2620, 2630, 2640, 2650};

void showTitlePage(Session& session) {
    Screen& screen = session.screen;
    step<2500>();
    screen.clearScreen();
    screen.locate(1, 30);
    screen.printText("Kestrelwave Optics V " KW_VERSION_TEXT);
    screen.newLine();
    // The index sets both the row, 3 to 7, and the location, 2510 to 2550. A sixth notice would
    // get 2560, which already belongs to the rule of asterisks.
    for (std::size_t i = 0; i < centredNotices.size(); ++i) {
        step(2510 + 10 * static_cast<int>(i));
        const Text line = centredNotices[i];
        // The halving drops the remainder: the first notice has 39 characters, 39 / 2 = 19, and so
        // runs from column 22 to 60. The size is cast first to keep the subtraction in signed
        // arithmetic.
        screen.locate(3 + static_cast<int>(i), 41 - static_cast<int>(line.size()) / 2);
        screen.printText(line);
        screen.newLine();
    }
    step<2560>();
    screen.locate(9, 1);
    screen.printText(repeatChar(78, "*"));
    screen.newLine();
    // This second line end leaves row 10 empty, so the notices start at row 11 and, with their two
    // blank rows, end at row 21, clear of the prompt at row 23.
    screen.newLine();
    for (std::size_t i = 0; i < notices.size(); ++i) {
        step(noticeLocations[i]);
        screen.tabTo(5);
        screen.printText(notices[i]);
        screen.newLine();
        if (i == 2 || i == 5) screen.newLine();
    }
    step<2660>();
    screen.locate(23, 20);
    // The reply is stored in the session but not looked at here, so its text makes no difference.
    session.replyText = session.reader.promptedInput("Press <ENTER> to continue ");
}

void showDescriptionPage(Session& session) {
    Screen& screen = session.screen;
    step<2670>();
    screen.clearScreen();
    screen.locate(2, 30);
    screen.printText("Kestrelwave Optics");
    screen.newLine();
    bool first = true;
    for (const DescriptionLine& line : description) {
        step(line.location);
        // Only the first line is placed, at column 5. The others follow from the line ends and
        // start at the left edge, which is why the later paragraphs carry their indent as spaces
        // in the text.
        if (first) screen.locate(4, 5);
        first = false;
        screen.printText(line.text);
        screen.newLine();
        if (line.blankRowAfter) screen.newLine();
    }
    step<2950>();
    screen.locate(23, 20);
    session.replyText = session.reader.promptedInput("Press <ENTER> to begin program ");
    step<2960>();
}

}  // namespace

// A Failure on the first page skips the second: runProgram catches it outside this call, shows the
// error screen and goes on to the main menu.
void showTitlePages(Session& session) {
    showTitlePage(session);
    showDescriptionPage(session);
}

}  // namespace kw
