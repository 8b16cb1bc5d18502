// SPDX-License-Identifier: MIT
// The built program in a real pseudo-terminal, read through a terminal
// emulator: the opening pages, the menu, the error screen, the keys, and the
// terminal as the program leaves it.
#include <signal.h>
#include <string.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "PtyHarness.h"

namespace {

using namespace kw::e2e;
using std::chrono::milliseconds;

constexpr int screenRows = 25;
constexpr int screenColumns = 80;

struct RowText {
    int row;
    int column;
    const char* text;
};

// The whole screen as rows of 80 characters: the given texts, blanks elsewhere.
std::vector<std::string> expectedScreen(const std::vector<RowText>& texts) {
    std::vector<std::string> rows(screenRows, std::string(screenColumns, ' '));
    for (const RowText& t : texts) rows[t.row - 1].replace(t.column - 1, std::string(t.text).size(), t.text);
    return rows;
}

bool screenShows(const PtyHarness& pty, const std::vector<std::string>& rows) {
    for (int row = 1; row <= screenRows; ++row)
        if (pty.rowText(row) != rows[row - 1]) return false;
    return true;
}

bool cursorAt(const PtyHarness& pty, int row, int column) {
    const CursorState cursor = pty.cursor();
    return cursor.row == row && cursor.column == column && cursor.visible;
}

const std::vector<RowText> menuTexts{
    {3, 30, "Kestrelwave Optics"},
    {10, 20, "1 . . . Calculate Single Point"},
    {12, 20, "2 . . . Tabulate for range of Distances"},
    {14, 20, "3 . . . Tabulate for range of EFL's"},
    {16, 20, "4 . . . End Program"},
    {23, 10, "Enter Number of Option you Require ? "},
};
constexpr int replyColumn = 10 + 37;  // where the echo of a menu reply starts

const std::vector<RowText> descriptionTexts{
    {2, 30, "Kestrelwave Optics"},
    {4, 5, "This program calculates the radius and location of the laser beam"},
    {5, 1, "waist produced by focussing a laser beam with a thin lens, and compares this"},
    {6, 1, "location to geometrical focus properties of the lens."},
    {8, 1, "     To use the program, you must enter the EFL (effective focal length)"},
    {9, 1, "of the lens, the size and distance to the laser's beam waist and the"},
    {10, 1, "wavelength, ALL in the SAME UNITS (mm are generally convenient).  The"},
    {11, 1, "program will then compute the distance to the NEW Beam Waist (i.e. after"},
    {12, 1, "focus), the location of the geometrical image of the laser beam waist,"},
    {13, 1, "the DISTANCE between these two locations, the distance of the new beam"},
    {14, 1, "waist from the paraxial focus (EFL) of the lens and, the new Beam Waist"},
    {15, 1, "radius."},
    {17, 1, "     The program includes options for tabulating the results of these"},
    {18, 1, "calculations over a range of Distances (from the laser beam waist) or"},
    {19, 1, "over a range of EFL's for the lens.  In either case, you must enter a"},
    {20, 1, "starting and final value for the characteristic you wish to vary, and"},
    {21, 1, "the interval between calculations."},
    {23, 20, "Press <ENTER> to begin program ? "},
};

// The fixed parts of the title page: its notice lines are checked by their
// placement rules instead.
bool titlePageShown(const PtyHarness& pty) {
    return pty.textAt(1, 1, 53) == std::string(29, ' ') + "Kestrelwave Optics V 1.0" &&
           pty.rowText(9) == std::string(78, '*') + "  " &&
           pty.textAt(23, 1, 47) == std::string(19, ' ') + "Press <ENTER> to continue ? " &&
           cursorAt(pty, 23, 48);
}

testing::AssertionResult waitForTitlePage(PtyHarness& pty) {
    return pty.waitUntil([&] { return titlePageShown(pty); }, "the complete title page");
}

testing::AssertionResult waitForDescriptionPage(PtyHarness& pty) {
    const auto rows = expectedScreen(descriptionTexts);
    return pty.waitUntil([&] { return screenShows(pty, rows) && cursorAt(pty, 23, 53); },
                         "the complete description page");
}

testing::AssertionResult waitForMenu(PtyHarness& pty) {
    const auto rows = expectedScreen(menuTexts);
    return pty.waitUntil([&] { return screenShows(pty, rows) && cursorAt(pty, 23, replyColumn); },
                         "the complete main menu");
}

// Starts the program and goes through the two opening pages to the menu.
void startAtMenuCheckingPages(PtyHarness& pty, const std::vector<std::string>& environment = {}) {
    pty.start(environment);
    ASSERT_TRUE(waitForTitlePage(pty));
    pty.pressEnter();
    ASSERT_TRUE(waitForDescriptionPage(pty));
    pty.pressEnter();
    ASSERT_TRUE(waitForMenu(pty));
}

std::string trimRight(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Every cell shows the program's colours: bright white on blue.
testing::AssertionResult everyCellLooks(const PtyHarness& pty, int foreground, int background, bool bold) {
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const CellLook cell = pty.cell(row, column);
            if (cell.foreground != foreground || cell.background != background || cell.bold != bold ||
                cell.blink || cell.reverse) {
                return testing::AssertionFailure()
                       << "cell " << row << "," << column << " is " << cell.foreground << "/"
                       << cell.background << (cell.bold ? " bold" : "") << (cell.blink ? " blink" : "")
                       << (cell.reverse ? " reverse" : "") << ", expected " << foreground << "/" << background
                       << (bold ? " bold" : "") << "\n"
                       << pty.dump();
            }
        }
    }
    return testing::AssertionSuccess();
}

// The terminal as it was before the program: same modes, cursor shown,
// colours reset, the normal screen.
void expectTerminalGivenBack(const PtyHarness& pty) {
    EXPECT_TRUE(pty.outputEnded()) << "something still holds the terminal after the end";
    EXPECT_TRUE(sameModes(pty.modesBeforeStart(), pty.modesAfterExit()));
    EXPECT_TRUE(pty.cursor().visible);
    EXPECT_FALSE(pty.onAlternateScreen());
    const CellLook pen = pty.pen();
    EXPECT_EQ(pen.foreground, -1);
    EXPECT_EQ(pen.background, -1);
    EXPECT_FALSE(pen.bold || pen.blink || pen.reverse);
}

TEST(OpeningPages, TitlePageFollowsItsLayoutRules) {
    PtyHarness pty;
    pty.start();
    ASSERT_TRUE(waitForTitlePage(pty));
    for (int row : {2, 8, 10, 14, 18, 22, 24, 25})
        EXPECT_EQ(trimRight(pty.rowText(row)), "") << "row " << row;
    // Rows 3 to 7 are centred: the first character at column 41 minus half
    // the length.
    for (int row = 3; row <= 7; ++row) {
        const std::string text = trimRight(pty.rowText(row));
        const std::size_t first = text.find_first_not_of(' ');
        ASSERT_NE(first, std::string::npos) << "row " << row << " is empty\n" << pty.dump();
        const int length = static_cast<int>(text.size() - first);
        EXPECT_EQ(static_cast<int>(first) + 1, 41 - length / 2) << "row " << row << ": " << text;
    }
    // The notice lines start at column 5 and end by column 73.
    for (int row : {11, 12, 13, 15, 16, 17, 19, 20, 21}) {
        const std::string text = trimRight(pty.rowText(row));
        EXPECT_EQ(text.find_first_not_of(' '), 4u) << "row " << row << ": " << text;
        EXPECT_LE(text.size(), 73u) << "row " << row << ": " << text;
    }
    EXPECT_TRUE(everyCellLooks(pty, 15, 4, false));
}

TEST(OpeningPages, EnterOrLineFeedLeadsThroughTheDescriptionToTheMenu) {
    PtyHarness pty;
    pty.start();
    ASSERT_TRUE(waitForTitlePage(pty));
    pty.type("skipped\n");  // typed text and a line feed end the pause like Enter
    ASSERT_TRUE(waitForDescriptionPage(pty));
    EXPECT_TRUE(everyCellLooks(pty, 15, 4, false));
    pty.pressEnter();
    ASSERT_TRUE(waitForMenu(pty));
}

struct ColourCase {
    const char* term;
    int foreground;  // bright white as the terminal can show it
    bool bold;
};

void PrintTo(const ColourCase& c, std::ostream* out) { *out << "TERM=" << c.term; }

class MenuColours : public testing::TestWithParam<ColourCase> {};

TEST_P(MenuColours, EveryCellIsBrightWhiteOnBlue) {
    PtyHarness pty;
    startAtMenuCheckingPages(pty, {std::string("TERM=") + GetParam().term});
    EXPECT_TRUE(everyCellLooks(pty, GetParam().foreground, 4, GetParam().bold));
}

INSTANTIATE_TEST_SUITE_P(Terminals, MenuColours,
                         testing::Values(ColourCase{"xterm-256color", 15, false},  // a real bright white
                                         ColourCase{"xterm", 7, true}),  // 8 colours: bold stands in
                         [](const auto& info) {
                             return info.index == 0 ? "SixteenColours" : "EightColours";
                         });

TEST(ErrorScreen, OverflowingMenuReplyShowsErrorSixAtLocation185ThenTheMenu) {
    PtyHarness pty;
    startAtMenuCheckingPages(pty);
    pty.type("1e39");
    pty.pressEnter();
    const auto errorRows = expectedScreen({
        {10, 15, "Error No. 6  has occurred at location 185 "},
        {20, 10, "Press <ENTER> to start over? "},
    });
    ASSERT_TRUE(pty.waitUntil([&] { return screenShows(pty, errorRows) && cursorAt(pty, 20, 39); },
                              "the error screen for error 6 at location 185"));
    EXPECT_TRUE(everyCellLooks(pty, 15, 4, false));
    pty.pressEnter();
    ASSERT_TRUE(waitForMenu(pty));
}

TEST(Ending, OptionFourLeavesTheMenuInViewAndTheTerminalAsItWas) {
    PtyHarness pty;
    startAtMenuCheckingPages(pty);
    pty.type("4");
    pty.pressEnter();
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
    std::vector<RowText> finalTexts = menuTexts;
    finalTexts.push_back({23, replyColumn, "4"});
    EXPECT_TRUE(screenShows(pty, expectedScreen(finalTexts))) << pty.dump();
    EXPECT_TRUE(everyCellLooks(pty, 15, 4, false));  // still in the program's colours
    // The cursor stays where the program's output ended: the shell prompt
    // comes on the row below the reply.
    EXPECT_EQ(pty.cursor().row, 24);
    EXPECT_EQ(pty.cursor().column, 1);
    expectTerminalGivenBack(pty);
}

struct EndingSignal {
    const char* name;
    const char* typed;  // the key that raises it, or nullptr to send it
    int signal;
};

void PrintTo(const EndingSignal& e, std::ostream* out) { *out << e.name; }

class EndingSignals : public testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignals, EndTheRunWithTheTerminalRestored) {
    const EndingSignal& ending = GetParam();
#ifdef KW_UNDER_EMULATOR
    // Sent to qemu-user, the host's last realtime signal does not reach the
    // program as it does natively (the run goes on).
    if (ending.signal == SIGRTMAX) GTEST_SKIP() << "the emulator does not pass this signal on";
#endif
    PtyHarness pty;
    startAtMenuCheckingPages(pty);
    pty.type("12");  // in the middle of a reply
    ASSERT_TRUE(pty.waitForText(23, replyColumn, "12"));
    pty.typeOrSend(ending.typed, ending.signal);
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 128 + ending.signal);
    expectTerminalGivenBack(pty);
}

// Every signal whose default action ends the process, the keys included.
const EndingSignal endingSignals[] = {
    {"CtrlC", "\x03", SIGINT},
    {"CtrlBackslash", "\x1c", SIGQUIT},
    {"Term", nullptr, SIGTERM},
    {"Hangup", nullptr, SIGHUP},
    {"User1", nullptr, SIGUSR1},
    {"User2", nullptr, SIGUSR2},
    {"Alarm", nullptr, SIGALRM},
    {"VirtualAlarm", nullptr, SIGVTALRM},
    {"Profiling", nullptr, SIGPROF},
    {"BrokenPipe", nullptr, SIGPIPE},
    {"Io", nullptr, SIGIO},
    {"Power", nullptr, SIGPWR},
#ifdef SIGSTKFLT  // MIPS has none
    {"StackFault", nullptr, SIGSTKFLT},
#endif
    {"FirstRealtime", nullptr, SIGRTMIN},
    {"LastRealtime", nullptr, SIGRTMAX},
};
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals, testing::ValuesIn(endingSignals),
                         [](const auto& info) { return std::string(info.param.name); });

class CrashSignals : public testing::TestWithParam<int> {};

TEST_P(CrashSignals, RestoreTheTerminalAndStillDieOfTheSignal) {
    PtyHarness pty;
    startAtMenuCheckingPages(pty);
    pty.sendSignal(GetParam());
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_FALSE(status.exited);
    EXPECT_EQ(status.code, GetParam());
    expectTerminalGivenBack(pty);
}

// The signals that dump core, a CPU-time limit among them.
INSTANTIATE_TEST_SUITE_P(Crashes, CrashSignals,
                         testing::Values(SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGXCPU),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(Keys, CharactersAreEchoedAsCodePage437Glyphs) {
    PtyHarness pty;
    startAtMenuCheckingPages(pty);
    // Ctrl-A is code 1, shown as its glyph; UTF-8 input maps to the code page
    // (e-acute, a shade block); a character the code page lacks gives code 0,
    // shown blank.
    pty.type(
        "\x01"
        "\xC3\xA9"
        "\xE2\x96\x91"
        "a"
        "\xE2\x82\xAC"
        "b");
    EXPECT_TRUE(pty.waitForText(23, replyColumn,
                                "\xE2\x98\xBA"
                                "\xC3\xA9"
                                "\xE2\x96\x91"
                                "a b"));
    EXPECT_TRUE(cursorAt(pty, 23, replyColumn + 6));
}

TEST(Keys, EscErasesTheWholeEchoAtOnce) {
    PtyHarness pty;
    // A program that left a lone Esc to the library's escape delay would now
    // wait 100 s for it, far beyond the wait below; one that decodes Esc
    // itself takes it at once, however loaded the machine.
    startAtMenuCheckingPages(pty, {"ESCDELAY=100000"});
    pty.type("123");
    ASSERT_TRUE(pty.waitForText(23, replyColumn, "123"));
    const auto pressed = std::chrono::steady_clock::now();
    pty.type("\x1b");
    ASSERT_TRUE(pty.waitUntil(
        [&] { return pty.textAt(23, replyColumn, 3) == "   " && cursorAt(pty, 23, replyColumn); },
        "the echo erased by Esc", milliseconds(30000)));
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - pressed);
    std::printf("Esc took effect after %lld ms\n", static_cast<long long>(took.count()));
    // The reply really is empty again: 4 alone ends the run.
    pty.type("4");
    pty.pressEnter();
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_TRUE(status.exited && status.code == 0);
}

TEST(Keys, BackspaceDeleteAndLeftEachRemoveTheLastCharacter) {
    struct EraseKey {
        const char* name;
        const char* bytes;
    };
    const EraseKey keys[] = {{"Backspace (BS)", "\x08"}, {"Delete (DEL)", "\x7f"}, {"Left", "\x1bOD"}};
    PtyHarness pty;
    startAtMenuCheckingPages(pty);
    for (const EraseKey& key : keys) {
        SCOPED_TRACE(key.name);
        pty.type("78");
        ASSERT_TRUE(pty.waitForText(23, replyColumn, "78"));
        pty.type(key.bytes);
        EXPECT_TRUE(pty.waitUntil(
            [&] { return pty.textAt(23, replyColumn, 2) == "7 " && cursorAt(pty, 23, replyColumn + 1); },
            "the last character erased"));
        pty.type("\x1b");
        ASSERT_TRUE(pty.waitUntil([&] { return cursorAt(pty, 23, replyColumn); }, "the echo erased"));
    }
}

TEST(Keys, BackspaceAcrossTheRowBoundaryRedrawsBothRows) {
    // The reply wraps from column 80 of row 23 to row 24; Backspace takes it
    // back across the boundary, and the terminal must show both rows anew.
    PtyHarness pty;
    startAtMenuCheckingPages(pty);
    const int onFirstRow = screenColumns - replyColumn + 1;  // 34
    const std::string reply = std::string(onFirstRow - 1, 'r') + "s" + "uv";
    pty.type(reply);
    ASSERT_TRUE(pty.waitUntil([&] { return trimRight(pty.rowText(24)) == "uv" && cursorAt(pty, 24, 3); },
                              "the reply wrapped onto row 24"));
    pty.type("\x08\x08\x08");
    ASSERT_TRUE(pty.waitUntil(
        [&] {
            return pty.textAt(23, replyColumn, onFirstRow) == std::string(onFirstRow - 1, 'r') + " " &&
                   trimRight(pty.rowText(24)).empty() && cursorAt(pty, 23, screenColumns);
        },
        "the cursor back on column 80 of row 23, that cell and row 24 blank"))
        << pty.dump();
    pty.type("Z");
    ASSERT_TRUE(pty.waitUntil([&] { return pty.textAt(23, screenColumns, 1) == "Z" && cursorAt(pty, 24, 1); },
                              "Z in column 80"));
    pty.type("\x1b");
    ASSERT_TRUE(pty.waitUntil(
        [&] {
            return pty.rowText(23) == expectedScreen(menuTexts)[22] && trimRight(pty.rowText(24)).empty() &&
                   cursorAt(pty, 23, replyColumn);
        },
        "the whole echo erased"))
        << pty.dump();
}

// A window too small either way, or only one way: too short, too narrow.
struct WindowSize {
    const char* name;
    int rows;
    int columns;
};

void PrintTo(const WindowSize& size, std::ostream* out) {
    *out << size.rows << " rows by " << size.columns << " columns";
}

class SmallWindow : public testing::TestWithParam<WindowSize> {};

// The message, which names the size the window has.
testing::AssertionResult waitForSmallWindowMessage(PtyHarness& pty, const WindowSize& size) {
    const std::string sizeLine = "this window has " + std::to_string(size.columns) + " columns and " +
                                 std::to_string(size.rows) + " rows.";
    return pty.waitUntil(
        [&] {
            return trimRight(pty.rowText(1)) == "Please make this window larger." &&
                   trimRight(pty.rowText(3)) == sizeLine;
        },
        "the message asking for a larger window");
}

TEST_P(SmallWindow, ShowsAMessageUntilEnlarged) {
    PtyHarness pty;
    startAtMenuCheckingPages(pty);
    pty.type("3");  // part of a reply, to see it come back
    ASSERT_TRUE(pty.waitForText(23, replyColumn, "3"));
    pty.resize(GetParam().rows, GetParam().columns);
    ASSERT_TRUE(waitForSmallWindowMessage(pty, GetParam())) << pty.dump();
    pty.resize(25, 80);
    std::vector<RowText> texts = menuTexts;
    texts.push_back({23, replyColumn, "3"});
    const auto rows = expectedScreen(texts);
    ASSERT_TRUE(pty.waitUntil([&] { return screenShows(pty, rows) && cursorAt(pty, 23, replyColumn + 1); },
                              "the menu back after the window grew"));
    EXPECT_TRUE(everyCellLooks(pty, 15, 4, false));
}

TEST_P(SmallWindow, StartedInItShowsTheMessageThenTheTitlePage) {
    PtyHarness pty(GetParam().rows, GetParam().columns);
    pty.start();
    ASSERT_TRUE(waitForSmallWindowMessage(pty, GetParam())) << pty.dump();
    pty.resize(25, 80);
    ASSERT_TRUE(waitForTitlePage(pty));
    EXPECT_TRUE(everyCellLooks(pty, 15, 4, false));
}

INSTANTIATE_TEST_SUITE_P(Window, SmallWindow,
                         testing::Values(WindowSize{"SmallBothWays", 20, 60},
                                         WindowSize{"TallEnoughButTooNarrow", 25, 79},
                                         WindowSize{"WideEnoughButTooShort", 24, 80},
                                         WindowSize{"TallerButTooNarrow", 40, 79},
                                         WindowSize{"WiderButTooShort", 24, 132}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Window, SuspendGivesTheTerminalBackAndResumeRedraws) {
    // Job control needs a shell: the program is a job of a small script that
    // tells when the job has stopped and brings it back on a line of input.
    PtyHarness pty;
    pty.start({}, {"/bin/bash", "-c", "set -m; \"$0\"; echo '[job stopped]'; read -r line; fg >/dev/null",
                   KW_BINARY});
    ASSERT_TRUE(waitForTitlePage(pty));
    EXPECT_EQ(pty.leftKeyBytes(), "\x1bOD");  // the keypad in its transmit mode
    pty.type("\x1a");                         // Ctrl-Z
    ASSERT_TRUE(pty.waitUntil(
        [&] {
            if (pty.onAlternateScreen()) return false;
            for (int row = 1; row <= screenRows; ++row)
                if (pty.rowText(row).find("[job stopped]") != std::string::npos) return true;
            return false;
        },
        "the shell's report of the stopped job on the normal screen"));
    EXPECT_TRUE(pty.cursor().visible);
    EXPECT_TRUE(sameModes(pty.modesBeforeStart(), pty.modesNow()));
    EXPECT_EQ(pty.leftKeyBytes(), "\x1b[D");
    pty.pressEnter();  // the script resumes the job
    ASSERT_TRUE(waitForTitlePage(pty));
    EXPECT_TRUE(everyCellLooks(pty, 15, 4, false));
    // Back in the transmit mode, as before the stop.
    EXPECT_TRUE(pty.waitUntil([&] { return pty.leftKeyBytes() == "\x1bOD"; }, "the keypad's transmit mode"));
    pty.pressEnter();
    ASSERT_TRUE(waitForDescriptionPage(pty));
    pty.pressEnter();
    ASSERT_TRUE(waitForMenu(pty));
    pty.type("4");
    pty.pressEnter();
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_TRUE(status.exited && status.code == 0);
}

// curses ends every frame by setting the terminal's colours back to its own
// pair 0: once the pen has left the program's blue, the frame is all there.
testing::AssertionResult waitForFrameEnd(PtyHarness& pty) {
    return pty.waitUntil([&] { return pty.pen().background != 4; }, "the end of the frame");
}

// Figures: start-up to the first complete title page, and what drawing the
// menu once costs in bytes. The start-up bound, far above the usual tens of
// milliseconds so that load does not fail it, catches a start that hangs; the
// byte bound catches a terminal update per output operation (526 bytes
// measured that way, against 386 for the one frame drawn at the key wait).
TEST(Figures, StartUpTimeAndMenuBytes) {
    std::vector<double> startupMs;
    std::vector<double> menuBytes;
    for (int run = 0; run < 7; ++run) {
        PtyHarness pty;
        const auto started = std::chrono::steady_clock::now();
        pty.start();
        ASSERT_TRUE(waitForTitlePage(pty));
        startupMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        pty.pressEnter();
        ASSERT_TRUE(waitForDescriptionPage(pty));
        ASSERT_TRUE(waitForFrameEnd(pty));
        const std::size_t before = pty.bytesReceived();
        pty.pressEnter();
        ASSERT_TRUE(waitForMenu(pty));
        ASSERT_TRUE(waitForFrameEnd(pty));
        menuBytes.push_back(static_cast<double>(pty.bytesReceived() - before));
    }
    const double startup = median(startupMs);
    const double bytes = median(menuBytes);
    std::printf("start-up to the complete title page: median %.1f ms of %zu runs (", startup,
                startupMs.size());
    for (double ms : startupMs) std::printf(" %.1f", ms);
    std::printf(" )\nbytes written to draw the main menu: median %.0f (", bytes);
    for (double b : menuBytes) std::printf(" %.0f", b);
    std::printf(" )\n");
    RecordProperty("startup_ms_median", std::to_string(startup));
    RecordProperty("menu_bytes_median", std::to_string(bytes));
    EXPECT_LT(startup, 10000.0);
    EXPECT_LT(bytes, 480.0);
}

}  // namespace
