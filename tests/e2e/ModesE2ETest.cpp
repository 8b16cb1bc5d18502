// SPDX-License-Identifier: MIT
// The three calculation modes driven through the real terminal as a user
// drives them: typing replies, reading results, paging, printing to a file.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "PtyHarness.h"
#include "ReadFile.h"

namespace {

using namespace kw::e2e;

// One prompt of a mode's entry screen (all stand at column 10) and the reply
// to type there.
struct Reply {
    int row;
    const char* prompt;
    const char* reply;
};

// Waits for each prompt in turn and types its reply.
testing::AssertionResult answer(PtyHarness& pty, std::initializer_list<Reply> replies) {
    for (const Reply& r : replies) {
        if (auto shown = pty.waitForText(r.row, 10, r.prompt); !shown) return shown;
        pty.type(std::string(r.reply) + "\r");
    }
    return testing::AssertionSuccess();
}

using kw::test::readFile;

// The date a hardcopy header should carry, month-day-year, for a zone that
// is offsetHours from UTC, worked out here from the system clock.
std::string dateInZone(int offsetHours) {
    const std::time_t shifted = std::time(nullptr) + offsetHours * 3600;
    std::tm date{};
    gmtime_r(&shifted, &date);
    char text[16];
    std::strftime(text, sizeof text, "%m-%d-%Y", &date);
    return text;
}

bool brightWhiteOnBlue(const CellLook& cell) { return cell.foreground == 15 && cell.background == 4; }

TEST(SinglePointE2E, WorkedExampleShowsTheFiveResults) {
    PtyHarness pty;
    startAtMenu(pty);
    pty.type("1\r");
    ASSERT_TRUE(answer(pty, {
                                {5, "Enter Wavelength [ 0 ] ", ".0006328"},
                                {7, "Enter EFL of Lens [ 0 ] ", "100"},
                                {9, "Enter Distance to Beam Waist [ 0 ] ", "1000"},
                                {11, "Enter Beam Waist Radius [ 0 ] ", ".5"},
                            }));
    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to return to menu"));
    const struct {
        int row;
        const char* label;
        const char* value;
    } lines[] = {
        {14, "Distance to New Beam Waist:", " 103.8291 "},
        {15, "Geometrical Focus:", " 111.1111 "},
        {16, "Focal Shift:", "-7.282059 "},
        {17, "Distance from EFL:", " 3.829056 "},
        {18, "New Beam Waist Radius:", " .0326133 "},
    };
    for (const auto& line : lines) {
        EXPECT_EQ(pty.textAt(line.row, 20, static_cast<int>(std::string(line.label).size())), line.label);
        EXPECT_EQ(pty.textAt(line.row, 50, static_cast<int>(std::string(line.value).size())), line.value);
        EXPECT_TRUE(brightWhiteOnBlue(pty.cell(line.row, 51))) << pty.dump();
    }
    const CursorState cursor = pty.cursor();
    EXPECT_EQ(cursor.row, 23);
    EXPECT_EQ(cursor.column, 51);
    EXPECT_TRUE(cursor.visible);

    // Enter returns to the menu; the kept values come back at the next run.
    pty.pressEnter();
    ASSERT_TRUE(pty.waitForText(23, 10, "Enter Number of Option you Require ? "));
    pty.type("1\r");
    ASSERT_TRUE(pty.waitForText(5, 10, "Enter Wavelength [ .0006328 ] "));
}

TEST(DistanceSweepE2E, PagesAfterEighteenRows) {
    PtyHarness pty;
    startAtMenu(pty);
    pty.type("2\r");
    ASSERT_TRUE(answer(pty, {
                                {5, "Enter Wavelength [ 0 ] ", ".0006328"},
                                {7, "Enter EFL of Lens [ 0 ] ", "100"},
                                {9, "Enter Beam Waist Radius [ 0 ] ", ".5"},
                                {11, "Enter INITIAL Distance to Beam Waist [ 0 ] ", "1000"},
                                {13, "Enter FINAL Distance to Beam Waist [ 0 ] ", "1190"},
                                {15, "Enter INTERVAL between distance calculations [ 0 ] ", "10"},
                                {17, "Do you want HARDCOPY printout? <Y> or <N> ? ", "n"},
                            }));

    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to continue ? "));
    EXPECT_EQ(pty.textAt(1, 1, 8), "Distance");
    EXPECT_EQ(pty.textAt(3, 1, 80),
              "  1000.000      103.8291       111.1111       -7.2821       3.8291     0.032613 ");
    EXPECT_EQ(pty.textAt(20, 1, 10), "  1170.000");
    pty.pressEnter();
    // The later-page heading is 82 characters long and wraps onto row 2.
    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to return to main menu ? "));
    EXPECT_EQ(pty.textAt(1, 69, 12), "New Beam Wai");
    EXPECT_EQ(pty.textAt(2, 1, 3), "st ");
    EXPECT_EQ(pty.textAt(5, 1, 10), "  1180.000");
    EXPECT_EQ(pty.textAt(6, 1, 10), "  1190.000");
    EXPECT_EQ(pty.textAt(7, 1, 10), std::string(10, ' '));
}

TEST(EflSweepE2E, HardcopyToAFileRunsOnWithoutPaging) {
    char path[] = "/tmp/kestrelwave-e2e-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The header is dated by the real clock in the local zone. The zone is
    // chosen so that its date is not the UTC date at this hour; the day may
    // change during the run, so either date will do.
    std::tm utcNow{};
    const std::time_t now = std::time(nullptr);
    gmtime_r(&now, &utcNow);
    const bool morning = utcNow.tm_hour < 12;
    const int offsetHours = morning ? -12 : 14;
    const std::string dateBefore = dateInZone(offsetHours);
    PtyHarness pty;
    startAtMenu(pty, {std::string("KESTRELWAVE_PRINTER=") + path, morning ? "TZ=KWT+12" : "TZ=KWT-14"});
    pty.type("3\r");
    ASSERT_TRUE(answer(pty, {
                                {5, "Enter Wavelength [ 0 ] ", ".0006328"},
                                {7, "Enter DISTANCE to Beam Waist [ 0 ] ", "1000"},
                                {9, "Enter Beam Waist Radius [ 0 ] ", ".5"},
                                {11, "Enter INITIAL lens EFL [ 0 ] ", "1"},
                                {13, "Enter FINAL lens EFL [ 0 ] ", "30"},
                                {15, "Enter INTERVAL between EFL calculations [ 0 ] ", "1"},
                                {17, "Do you want HARDCOPY printout? <Y> or <N> ? ", "Y"},
                            }));

    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to return to main menu ? "));
    EXPECT_EQ(pty.textAt(20, 1, 10), "    30.000") << pty.dump();
    for (int row : {21, 22, 24}) EXPECT_EQ(pty.textAt(row, 1, 80), std::string(80, ' ')) << row;

    pty.pressEnter();
    endFromMenu(pty);

    const std::string printed = readFile(path);
    unlink(path);
    const std::string dateAfter = dateInZone(offsetHours);
    EXPECT_EQ(printed.substr(0, 24 + 21), std::string(24, ' ') + "Kestrelwave Optics   ");
    const std::string printedDate = printed.substr(24 + 21, 12);
    EXPECT_TRUE(printedDate == dateBefore + "\r\n" || printedDate == dateAfter + "\r\n")
        << "printed " << printedDate << ", the clock says " << dateBefore << " to " << dateAfter;
    EXPECT_EQ(printed.find('\x1b'), std::string::npos) << "no control sequences in the printout";
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = printed.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 8u + 30u);
    EXPECT_NE(printed.find("\r\n    30.000   "), std::string::npos);
    EXPECT_EQ(printed.substr(printed.size() - 2), "\r\n");
}

}  // namespace
