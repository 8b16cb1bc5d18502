// SPDX-License-Identifier: MIT
// Keys and terminal descriptions through the built program in a real
// pseudo-terminal: raw bytes written in one write, as a terminal sends a key
// sequence, a paste or typed-ahead replies; the screen as an emulator shows it.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PtyHarness.h"

namespace {

using namespace kw::e2e;

const std::string csi = "\x1b[";
const std::string ss3 = "\x1bO";

constexpr int menuRow = 23;
constexpr int menuReplyColumn = 10 + 37;  // after "Enter Number of Option you Require ? "

bool cursorAt(const PtyHarness& pty, int row, int column) {
    const CursorState cursor = pty.cursor();
    return cursor.row == row && cursor.column == column && cursor.visible;
}

// The echo of a reply: its text from the start column, and the cursor just after it.
testing::AssertionResult waitForEcho(PtyHarness& pty, int row, int column, const std::string& echo,
                                     int length) {
    return pty.waitUntil(
        [&] {
            return pty.textAt(row, column, length + 1) == echo + " " && cursorAt(pty, row, column + length);
        },
        "the echo \"" + echo + "\"");
}

struct Burst {
    const char* what;
    std::string bytes;  // written in one write
    std::string echo;   // the glyphs shown, as UTF-8; a key without a code shows blank
    int keys;           // how many cells the echo takes
};

const std::vector<Burst> bursts = {
    {"an invalid UTF-8 byte",
     "1\xe9"
     "567",
     "1567", 4},
    {"Ctrl-Left", "12" + csi + "1;5D" + "3", "12 3", 4},
    {"Shift-Left, Alt-Left, Ctrl-Right, Shift-F5",
     "5" + csi + "1;2D" + csi + "1;3D" + csi + "1;5C" + csi + "15;2~" + "6", "5    6", 6},
    {"bracketed paste", csi + "200~" + "45" + csi + "201~", "45", 2},
    {"a colour report between digits", "5\x1b]11;rgb:ffff/ffff/ffff\x1b\\6", "56", 2},
    {"BEL-ended OSC, DCS, APC, PM and SOS strings",
     "1\x1b]10;rgb:0000/0000/0000\a2\x1bP1$r0m\x1b\\3\x1b_Gi=1;OK\x1b\\4\x1b^pm\x1b\\5\x1bXsos\x1b\\6",
     "123456", 6},
    {"focus, cursor position and device attribute reports",
     "5" + csi + "I" + csi + "24;80R" + csi + "?62;22c" + csi + ">41;380;0c" + csi + "O" + "6", "56", 2},
    {"the keyboard protocol's keys", csi + "55u" + csi + "56;1u" + csi + "97;5u", "78 ", 3},
    {"mouse reports, X10 and SGR", csi + "M !!" + "7" + csi + "<0;10;5M" + csi + "<0;10;5m", "7", 1},
    {"a sequence and a string begun by C1 controls (CSI, OSC) in UTF-8",
     "\xc2\x9b"
     "1;5D"
     "8\xc2\x9d"
     "11;rgb:0/0/0\xc2\x9c"
     "9",
     " 89", 3},
    {"long parameters", csi + "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20D" + "8", " 8", 2},
    {"the keypad in application mode", ss3 + "q" + ss3 + "n" + ss3 + "y" + ss3 + "m", "1.9-", 4},
    {"UTF-8 around a sequence", "\xc3\xa9" + csi + "5~" + "\xc2\xbd", "\xc3\xa9 \xc2\xbd", 3},
};

class KeyBursts : public testing::TestWithParam<const char*> {};

// At "Enter Wavelength", where an unknown sequence once wiped the reply and
// typed its tail.
TEST_P(KeyBursts, EachBurstEchoesAsItsKeysAndEscStillErases) {
    PtyHarness pty;
    startAtMenu(pty, {std::string("TERM=") + GetParam()});
    pty.type("1\r");
    ASSERT_TRUE(pty.waitForText(5, 10, "Enter Wavelength [ 0 ] "));
    constexpr int echoColumn = 10 + 23;
    for (const Burst& burst : bursts) {
        SCOPED_TRACE(burst.what);
        pty.type(burst.bytes);
        EXPECT_TRUE(waitForEcho(pty, 5, echoColumn, burst.echo, burst.keys)) << pty.dump();
        pty.type("\x1b");
        ASSERT_TRUE(pty.waitUntil(
            [&] {
                return pty.textAt(5, echoColumn, burst.keys) == std::string(burst.keys, ' ') &&
                       cursorAt(pty, 5, echoColumn);
            },
            "the echo erased by Esc"));
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyBursts, testing::Values("xterm-256color", "screen"),
                         [](const auto& info) { return info.index == 0 ? "Xterm" : "Screen"; });

// The report of a single-point run typed ahead as wavelength .0006328, EFL
// 100, distance 1000 and waist radius .5.
void expectSinglePointReport(PtyHarness& pty) {
    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to return to menu")) << pty.dump();
    EXPECT_EQ(pty.textAt(5, 10, 31), "Enter Wavelength [ 0 ] .0006328");
    EXPECT_EQ(pty.textAt(7, 10, 27), "Enter EFL of Lens [ 0 ] 100");
    EXPECT_EQ(pty.textAt(14, 50, 10), " 103.8291 ") << pty.dump();
    EXPECT_EQ(pty.textAt(18, 50, 10), " .0326133 ");
}

// A whole single-point run typed ahead in one write: a bad byte, keypad
// digits and keypad Enter, and an unknown sequence in the replies lose none
// of the replies after them.
TEST(RawBytes, TypedAheadRepliesSurviveBadBytesAndSequences) {
    PtyHarness pty;
    startAtMenu(pty);
    pty.type(
        "1\r"
        ".0006328\xe9\r" +
        ss3 + "q" + ss3 + "p" + ss3 + "p" + ss3 + "M" + "1000" + csi + "1;5D" +
        "\r"
        ".5\r");
    expectSinglePointReport(pty);
}

// In an 8-bit locale the terminal sends and shows 8-bit characters: they
// arrive as their code page 437 codes and are drawn in the locale's encoding,
// a glyph it lacks as its ASCII stand-in, also in the last frame left after
// the run. The locale is built for the test and named without its encoding,
// so only the locale itself can tell it.
TEST(RawBytes, LatinOneLocaleCharactersArriveAndAreDrawnInLatinOne) {
    char directory[] = "/tmp/kestrelwave-locale-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    // Removed however the test ends, after the program (declared later) is gone.
    struct RemovedAtEnd {
        std::string path;
        ~RemovedAtEnd() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removed{directory};
    const std::string locale = std::string(directory) + "/fr_FR";
    // The build machine's localedef writes its own byte order unless told
    // the target's, and a C library refuses locale files of the other one.
    const std::string byteOrder =
        std::endian::native == std::endian::big ? "--big-endian" : "--little-endian";
    const std::string build = "localedef " + byteOrder + " -i fr_FR -f ISO-8859-1 " + locale + " 2>/dev/null";
    const int built = std::system(build.c_str());
    if (built != 0 && !(WIFEXITED(built) && WEXITSTATUS(built) == 1))  // 1: warnings only
        GTEST_SKIP() << "localedef cannot build fr_FR with ISO-8859-1 here";
    PtyHarness pty;
    pty.showLatinOne();
    startAtMenu(pty, {std::string("LOCPATH=") + directory, "LANG=fr_FR", "LC_ALL=fr_FR"});
    pty.type(
        "\xe9\xfc\xbd"
        "2\x01");  // e-acute, u-umlaut, one half in Latin-1; Ctrl-A, whose smiling face Latin-1 lacks
    EXPECT_TRUE(waitForEcho(pty, menuRow, menuReplyColumn,
                            "\xc3\xa9\xc3\xbc\xc2\xbd"
                            "2o",
                            5))
        << pty.dump();
    pty.type(
        "\x1b"
        "4\xe9\x01\r");
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_EQ(pty.textAt(menuRow, 10, 40), "Enter Number of Option you Require ? 4\xc3\xa9o") << pty.dump();
}

// Answers of the terminal and the keyboard protocol's keys among the replies
// of a whole single-point run: every reply keeps its digits.
TEST(RawBytes, TerminalRepliesAmongTypedRepliesCostNothing) {
    PtyHarness pty;
    startAtMenu(pty);
    pty.type("1\r.000\x1b]11;rgb:ffff/ffff/ffff\x1b\\6328" + csi + "13u" +       //
             "1" + csi + "I" + "0" + csi + "24;80R" + "0" + csi + "?62;22c\r" +  //
             csi + "200~" + "1000" + csi + "201~" + "\x1bP1$r0m\x1b\\\r" +       //
             csi + "46u" + csi + "53;1u" + "\x1b_Gi=1;OK\x1b\\" + csi + "O\r");
    expectSinglePointReport(pty);
}

// Bytes that come slowly, as over a remote link: each case's bytes in
// writes with a pause after each. The pauses of 300 ms are far longer than
// the wait for a lone Esc and far shorter than the wait before a character
// or a string is given up; the pause of 2500 ms far longer than that one.
struct SlowArrival {
    std::string bytes;
    int pauseMs;
};

struct SlowCase {
    const char* what;
    std::vector<SlowArrival> arrivals;  // the first begins with "5"
    std::string echo;
    int keys;
};

TEST(RawBytes, BytesThatComeSlowlyLoseNothingTypedAfterThem) {
    const std::vector<SlowCase> cases = {
        {"a character split by a pause",
         {{"5\xc3", 300},
          {"\xa9"
           "6",
           0}},
         "5\xc3\xa9"
         "6",
         3},
        {"a string split by pauses, even in its ST",
         {{"5\x1b]11;rgb:ffff/ff", 300}, {"ff/ffff\x1b", 300}, {"\\6", 0}},
         "56",
         2},
        {"a string given up at a long pause", {{"5\x1b]11;rgb:ff", 2500}, {"7", 0}}, "57", 2},
    };
    PtyHarness pty;
    startAtMenu(pty);
    for (const SlowCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t i = 0; i < c.arrivals.size(); ++i) {
            pty.type(c.arrivals[i].bytes);
            // The program has read the bytes before the pause begins.
            if (i == 0) {
                ASSERT_TRUE(waitForEcho(pty, menuRow, menuReplyColumn, "5", 1)) << pty.dump();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(c.arrivals[i].pauseMs));
        }
        EXPECT_TRUE(waitForEcho(pty, menuRow, menuReplyColumn, c.echo, c.keys)) << pty.dump();
        pty.type("\x1b");
        ASSERT_TRUE(waitForEcho(pty, menuRow, menuReplyColumn, "", 0)) << pty.dump();
    }
}

// Any row that shows terminfo padding written as text.
testing::AssertionResult noPaddingShown(const PtyHarness& pty) {
    for (int row = 1; row <= pty.rows(); ++row)
        if (pty.rowText(row).find("$<") != std::string::npos)
            return testing::AssertionFailure() << "row " << row << " shows padding: " << pty.rowText(row);
    return testing::AssertionSuccess();
}

// The vt100 description pads its cursor moves, clears and attribute resets.
TEST(TerminalDescriptions, Vt100PaddingIsNeverWrittenAsText) {
    PtyHarness pty;
    startAtMenu(pty, {"TERM=vt100"});
    EXPECT_TRUE(noPaddingShown(pty));
    pty.type("4\r");
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_TRUE(status.exited && status.code == 0);
    // The last frame, drawn once more on the normal screen.
    EXPECT_EQ(pty.textAt(3, 30, 18), "Kestrelwave Optics") << pty.dump();
    EXPECT_EQ(pty.textAt(menuRow, 10, 38), "Enter Number of Option you Require ? 4") << pty.dump();
    EXPECT_TRUE(noPaddingShown(pty));
}

// Run with too few file descriptors to read the terminal description: the
// message says so, in the system's words.
TEST(TerminalDescriptions, TooFewDescriptorsIsReportedAsSuch) {
#ifdef KW_UNDER_EMULATOR
    GTEST_SKIP() << "the emulator and its wrapper need more than five descriptors themselves";
#endif
    // The program starts with standard input, output and error, as from a
    // shell; descriptors the test runner left open would count too.
    for (int fd = 3; fd < 1024; ++fd)
        if (const int flags = ::fcntl(fd, F_GETFD); flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    const std::string expected =
        "kestrelwave: cannot read the description of terminal type 'tmux-256color': " +
        std::string(std::strerror(EMFILE));
    // How many descriptors the program holds by then is measured, not
    // assumed (a preloaded library such as libfaketime holds one of its
    // own): the limit rises one at a time from the three standard ones
    // until the program starts, and the run that stops at the description
    // must have said so.
    bool reported = false;
    bool started = false;
    for (int limit = 3; limit <= 64 && !started; ++limit) {
        SCOPED_TRACE("at most " + std::to_string(limit) + " descriptors");
        PtyHarness pty;
        const std::string nofile = "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit);
        pty.start({"TERM=tmux-256color"}, {"/usr/bin/prlimit", nofile, KW_BINARY});
        // The title page, or the terminal closed by a program that ended.
        started = pty.waitUntil([&] { return pty.textAt(23, 20, 27) == "Press <ENTER> to continue ?"; },
                                "the title page");
        if (started) break;
        ExitStatus status;
        ASSERT_TRUE(pty.waitForExit(status));
        std::string shown;  // the rows joined: a long message wraps
        for (int row = 1; row <= pty.rows(); ++row) shown += pty.rowText(row);
        if (shown.find(expected) == std::string::npos) continue;
        reported = true;
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, 2);
    }
    EXPECT_TRUE(started) << "the program did not start with 64 descriptors";
    EXPECT_TRUE(reported) << "no limit stopped the program at the terminal description";
}

}  // namespace
