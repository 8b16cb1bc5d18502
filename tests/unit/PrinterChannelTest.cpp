// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ErrorOf.h"
#include "Headless.h"
#include "MemoryPrinter.h"
#include "base/Failure.h"
#include "printer/Printer.h"

namespace kw {
namespace {

using test::MemoryPrinter;

std::string repeat(std::size_t count, char c) { return std::string(count, c); }

const std::string crlf = "\r\n";

// Error numbers are compared as the error screen shows them: 27 out of
// paper, 57 I/O error, 24 time-out, 6 overflow.

using test::errorOf;

// A channel whose printer line already holds `column` characters; the
// capture starts empty after that.
struct Primed {
    explicit Primed(int column) {
        // The column is reached by real printing, so this works for 0 to 79. With 80 characters
        // the automatic line end would follow and leave the column at 0.
        channel.printerText(repeat(static_cast<std::size_t>(column), 'p'));
        port.bytes.clear();
        port.sends.clear();
    }
    // Must stay declared before channel: members are built in the order of declaration, and
    // channel is built from port.
    MemoryPrinter port;
    PrinterChannel channel{port};
};

PrinterStatus status(bool outOfPaper, bool ioError, bool timeout) {
    PrinterStatus s;
    s.outOfPaper = outOfPaper;
    s.ioError = ioError;
    s.timeout = timeout;
    return s;
}

struct TextCase {
    const char* name;
    int column;        // printer column before
    std::string text;  // given to printerText
    std::string sent;  // bytes the printer gets
    int columnAfter;
};

// A text of up to 80 characters that does not fit in the rest of the line gets a line end first:
// 10 + 71 = 81, so CR LF goes out and the text ends at column 71. A line that reaches 80 is ended
// at once, which puts the column back to 0. A longer text starts where the line stands and is cut
// at the edge: from column 50, 30 characters fill the line and 51 follow.
TEST(PrinterText, FitRuleAndAutomaticLineEnd) {
    const TextCase cases[] = {
        {"empty text sends nothing", 50, "", "", 50},
        {"fits on the line", 10, "abc", "abc", 13},
        {"fills the line exactly: automatic line end", 10, repeat(70, 'x'), repeat(70, 'x') + crlf, 0},
        {"one too many: line end first", 10, repeat(71, 'x'), crlf + repeat(71, 'x'), 71},
        {"80 on a fresh line: automatic line end", 0, repeat(80, 'x'), repeat(80, 'x') + crlf, 0},
        {"80 with one on the line: line end first, then the automatic one", 1, repeat(80, 'x'),
         crlf + repeat(80, 'x') + crlf, 0},
        {"one character in the last column", 79, "z", "z" + crlf, 0},
        {"over 80 never gets the fit rule: wraps in place", 50, repeat(81, 'y'),
         repeat(30, 'y') + crlf + repeat(51, 'y'), 51},
        {"160 from a fresh line: two full lines", 0, repeat(160, 'w'),
         repeat(80, 'w') + crlf + repeat(80, 'w') + crlf, 0},
        // A literal plus a temporary string trips a false -Wrestrict in GCC 12
        // at -O3; two strings do not.
        {"control codes take no column", 0, std::string("\x1b") + repeat(79, 'a'),
         std::string("\x1b") + repeat(79, 'a'), 79},
        {"CR LF inside a text do not reset the column", 0, std::string("abc\r\n") + repeat(77, 'x'),
         std::string("abc\r\n") + repeat(77, 'x') + crlf, 0},
        {"codes 128 and above are printable", 78, "\xb0\xb1", "\xb0\xb1" + crlf, 0},
    };
    for (const auto& c : cases) {
        Primed p(c.column);
        p.channel.printerText(c.text);
        EXPECT_EQ(p.port.bytes, c.sent) << c.name;
        EXPECT_EQ(p.channel.column(), c.columnAfter) << c.name;
    }
}

// The column counts printable characters in runs of eight and then the
// last eight again, less the ones counted: a control code anywhere in a
// text of any length takes no column, and every other character one.
TEST(PrinterText, ControlCodesAnywhereTakeNoColumn) {
    // Lengths 1 to 20 take in texts shorter than eight, exact multiples of eight and overlapping
    // ends. At length 20, two runs cover 16 characters, and the last eight take in four of those
    // again; a code among those four must not be discounted twice.
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            std::string text = repeat(length, 'a');
            text[at] = '\x1b';
            // Starting at 3 keeps the largest result at 3 + 19 = 22, far from the line's end, so
            // no line end disturbs the count.
            Primed p(3);
            p.channel.printerText(text);
            EXPECT_EQ(p.channel.column(), static_cast<int>(3 + length - 1))
                << "length " << length << ", code at " << at;
        }
    }
}

// The full line has already been ended when the new line is asked for. The second CR LF is not
// swallowed, so a blank line appears on the paper.
TEST(PrinterText, NewLineAfterAFullLineLeavesAnEmptyLine) {
    MemoryPrinter port;
    PrinterChannel channel(port);
    channel.printerText(repeat(80, 'x'));
    channel.printerNewLine();
    EXPECT_EQ(port.bytes, repeat(80, 'x') + crlf + crlf);
    EXPECT_EQ(channel.column(), 0);
}

// Checks the separate sends and not just the joined bytes. The first text takes 21 columns, so 80
// - 21 = 59 characters go out in one piece, then the line end, then the other 41.
TEST(PrinterText, SendsWholeTextsSplitOnlyAtTheAutomaticLineEnd) {
    MemoryPrinter port;
    PrinterChannel channel(port);
    channel.printerText("Kestrelwave Optics   ");
    channel.printerText(repeat(100, 'a'));  // over 80: no fit rule, wraps after 59
    const std::vector<std::string> expected = {"Kestrelwave Optics   ", repeat(59, 'a'), crlf,
                                               repeat(41, 'a')};
    EXPECT_EQ(port.sends, expected);
}

struct TabCase {
    int column;
    int n;
    std::string sent;
    int columnAfter;
};

// Positions count from 1 and columns from 0, so for n from 1 to 256 the target column is (n - 1) %
// 80: 105 gives 104 % 80 = 24. Values outside that range count as position 1. If the line is
// already past the target, a line end is sent first and the blanks start from column 0.
TEST(PrinterTab, MovesToPositionOfNModulo80) {
    const TabCase cases[] = {
        {30, 20, crlf + repeat(19, ' '), 19},  // past the target: line end first
        {0, 25, repeat(24, ' '), 24},
        {24, 25, "", 24},                      // already there
        {25, 25, crlf + repeat(24, ' '), 24},  // one past
        {10, 1, crlf, 0},
        {0, 80, repeat(79, ' '), 79},  // last position: no automatic line end
        {0, 81, "", 0},                // 81 is position 1
        {0, 105, repeat(24, ' '), 24},
        {0, 256, repeat(15, ' '), 15},  // 256 is position 16
        {5, 257, crlf, 0},              // out of range: position 1
        {5, 0, crlf, 0},
        {5, -3, crlf, 0},
    };
    for (const auto& c : cases) {
        Primed p(c.column);
        p.channel.printerTab(c.n);
        EXPECT_EQ(p.port.bytes, c.sent) << "column " << c.column << ", n " << c.n;
        EXPECT_EQ(p.channel.column(), c.columnAfter) << "column " << c.column << ", n " << c.n;
    }
}

// The printed number has a blank or a minus sign in front and a blank behind, and both blanks
// count for the fit rule: " .000633 " is nine columns wide. The nearest float to 0.000633 is not
// exactly that value; rounding to seven digits hides the difference.
TEST(PrinterNumber, FreeFormatWithSevenDigitsAndTheFitRule) {
    struct NumberCase {
        int column;
        float value;
        std::string sent;
    };
    const NumberCase cases[] = {
        {0, 0.000633f, " .000633 "},         {0, 0.5f, " .5 "}, {0, -12.5f, "-12.5 "},
        {71, 0.000633f, " .000633 " + crlf},  // 71 + 9 = 80 fits and fills the line
        {72, 0.000633f, crlf + " .000633 "},  // 72 + 9 > 80
    };
    for (const auto& c : cases) {
        Primed p(c.column);
        p.channel.printerNumber(c.value);
        EXPECT_EQ(p.port.bytes, c.sent) << c.value << " at column " << c.column;
    }
}

TEST(PrinterNumber, NonFiniteValueRaisesOverflowBeforeAnythingIsSent) {
    const double values[] = {std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values) {
        Primed p(75);  // a fit-rule line end would be due first
        EXPECT_EQ(errorOf([&] { p.channel.printerNumber(value); }), 6);
        // The value has to be checked before the printer is touched. If the fit rule came first,
        // its line end would show here and the column would have gone back to 0.
        EXPECT_TRUE(p.port.sends.empty());
        EXPECT_EQ(p.channel.column(), 75);
    }
}

TEST(DateText, MonthDayYearWithLeadingZeros) {
    struct DateCase {
        int year, month, day;
        const char* text;
    };
    const DateCase cases[] = {
        {1987, 12, 21, "12-21-1987"},
        {2003, 1, 5, "01-05-2003"},
        {1999, 9, 30, "09-30-1999"},
        {2024, 2, 29, "02-29-2024"},
    };
    for (const auto& c : cases) {
        // A fixed clock makes the expected text independent of the day the test runs.
        test::FixedClock clock(c.year, c.month, c.day);
        EXPECT_EQ(dateText(clock), c.text);
    }
}

TEST(PrinterChannel, HardcopyHeaderOfTheWorkedExample) {
    // The distance table of the worked example with hardcopy, run by the
    // program: the header its printer gets, dated by the program's clock.
    test::HeadlessProgram program;
    // All keys are queued before run is called, with the ones that pass the title pages ahead of
    // the replies.
    program.keys.type(test::skipTitlePages);
    for (const char* reply : {"2", ".000633", "100", ".5", "1000", "1000", "1", "Y"})
        program.keys.typeLine(reply);
    EXPECT_FALSE(program.run());
    // Stops the test here if the program ended up on another screen, since comparing the printout
    // would then tell nothing useful.
    ASSERT_EQ(program.at(23, 20), "Press <ENTER> to return to main menu ?");

    const std::string title = repeat(24, ' ') + "Kestrelwave Optics   " + "12-21-1987" + crlf + crlf;
    // Each label is padded to 19 characters, so after 19 blanks the numbers line up from column
    // 38. The blanks around a number belong to the number's own format.
    const std::string wavelength = repeat(19, ' ') + "Wavelength:        " + " .000633 " + crlf;
    const std::string efl = repeat(19, ' ') + "EFL of lens:       " + " 100 " + crlf;
    const std::string radius = repeat(19, ' ') + "Beam Waist Radius: " + " .5 " + crlf;
    const std::string header = title + wavelength + efl + radius + crlf;
    // What is printed after the header is not compared. A printout shorter than the header still
    // fails, because substr then returns fewer characters.
    EXPECT_EQ(program.printer.bytes.substr(0, header.size()), header);
}

// Several flags can be set together, and the first in the order decides: out of paper with a
// time-out gives 27, an I/O error with a time-out gives 57.
TEST(PrinterFaults, CheckedInTheOrderOutOfPaperIoErrorTimeout) {
    struct FaultCase {
        PrinterStatus status;
        int errorNumber;
    };
    // clang-format off
    const FaultCase cases[] = {
        {status(true, false, false), 27},
        {status(false, true, false), 57},
        {status(false, false, true), 24},
        {status(true, true, true), 27},
        {status(true, false, true), 27},
        {status(false, true, true), 57},
    };
    // clang-format on
    for (const auto& c : cases) {
        MemoryPrinter port;
        PrinterChannel channel(port);
        port.failAfter(0, c.status);
        EXPECT_EQ(errorOf([&] { channel.printerText("x"); }), c.errorNumber);
    }
}

TEST(PrinterFaults, CarryTheLocationOfThePrintingStep) {
    MemoryPrinter port;
    PrinterChannel channel(port);
    port.failAfter(0, status(true, false, false));
    // Set before the printing call, because the failure carries the location that is current when
    // it is raised.
    setCurrentLocation(682);
    try {
        // From column 0 this tab has 24 blanks to send, so the port is reached. A tab to the
        // position already held sends nothing and could not meet the fault.
        channel.printerTab(25);
        FAIL() << "no failure raised";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.errorNumber(), 27);
        EXPECT_EQ(failure.location(), 682);
    }
}

// After a fault the column counts the printable characters the printer took: from column 10 with
// five taken it is 15. A control code that was taken adds nothing. A line end resets the column
// only when both its bytes were taken, so a lone CR leaves it at 10.
TEST(PrinterFaults, RestIsNotSentAndTheColumnKeepsTheCount) {
    struct StopCase {
        const char* name;
        int column;
        std::size_t budget;  // bytes the printer takes before the fault
        void (*action)(PrinterChannel&);
        std::string sent;
        int columnAfter;
    };
    const StopCase cases[] = {
        {"text stops after five", 10, 5, [](PrinterChannel& c) { c.printerText("abcdefghij"); }, "abcde", 15},
        {"control code accepted, no column", 0, 2,
         [](PrinterChannel& c) {
             // The literal is split because a hex escape runs on through every hex digit after it:
             // in one piece, a, b and c would become part of the escape.
             c.printerText(
                 "\x1b"
                 "abc");
         },
         "\x1b"
         "a",
         1},
        {"before the automatic line end", 0, 40, [](PrinterChannel& c) { c.printerText(repeat(85, 'q')); },
         repeat(40, 'q'), 40},
        {"fit-rule line end refused", 70, 0, [](PrinterChannel& c) { c.printerText(repeat(20, 'r')); }, "",
         70},
        {"half a line end", 10, 1, [](PrinterChannel& c) { c.printerNewLine(); }, "\r", 10},
        {"tab stops among the blanks", 0, 3, [](PrinterChannel& c) { c.printerTab(25); }, "   ", 3},
        {"number stops in its digits", 0, 4, [](PrinterChannel& c) { c.printerNumber(0.000633f); }, " .00",
         4},
    };
    for (const auto& c : cases) {
        Primed p(c.column);
        // The budget counts from this call, so it is set after priming; otherwise the priming text
        // would use it up.
        p.port.failAfter(c.budget, status(false, true, false));
        EXPECT_EQ(errorOf([&] { c.action(p.channel); }), 57) << c.name;
        EXPECT_EQ(p.port.bytes, c.sent) << c.name;
        EXPECT_EQ(p.channel.column(), c.columnAfter) << c.name;
        // The send that was refused is the last one tried.
        EXPECT_EQ(p.port.sends.size(), 1u) << c.name;
    }
}

TEST(PrinterFaults, PrintingGoesOnFromTheKeptColumnOnceThePrinterIsBack) {
    MemoryPrinter port;
    PrinterChannel channel(port);
    channel.printerText(repeat(60, 'a'));
    port.failAfter(10, status(true, false, false));
    // Ten of the fifteen are taken, which moves the column from 60 to 70. The other five are
    // dropped: the next call does not send them again.
    EXPECT_EQ(errorOf([&] { channel.printerText(repeat(15, 'b')); }), 27);
    port.clearFault();
    channel.printerText(repeat(10, 'c'));  // 70 + 10 fills the line
    EXPECT_EQ(port.bytes, repeat(60, 'a') + repeat(10, 'b') + repeat(10, 'c') + crlf);
    EXPECT_EQ(channel.column(), 0);
}

TEST(PrinterFaults, AutomaticLineEndThatFailedIsSentBeforeMoreText) {
    MemoryPrinter port;
    PrinterChannel channel(port);
    // A budget of 80 lets the whole text through and refuses the line end that follows it.
    port.failAfter(80, status(false, false, true));
    EXPECT_EQ(errorOf([&] { channel.printerText(repeat(80, 'x')); }), 24);
    EXPECT_EQ(port.bytes, repeat(80, 'x'));
    // Column 80 marks a line end still owed. When the line end succeeds, a full line leaves 0
    // instead.
    EXPECT_EQ(channel.column(), 80);

    port.clearFault();
    channel.printerText(repeat(81, 'y'));  // no fit rule for 81: the owed line end still comes first
    EXPECT_EQ(port.bytes, repeat(80, 'x') + crlf + repeat(80, 'y') + crlf + "y");
    EXPECT_EQ(channel.column(), 1);
    // At column 80 there is no room left on the line, so a piece cut to the remaining room would
    // be empty. Such a piece must not reach the port.
    for (const auto& sent : port.sends) EXPECT_FALSE(sent.empty()) << "an empty send";
}

// A port that stops short but claims all is well.
class ShortPort : public PrinterPort {
   public:
    // Takes half of what it is given and returns a status with nothing set in it.
    PortResult send(const char*, std::size_t length) override { return PortResult{length / 2, {}}; }
};

TEST(PrinterFaults, CharactersNotTakenWithoutAStatusCountAsTimeout) {
    ShortPort port;
    PrinterChannel channel(port);
    // Two of the four characters are taken. The channel has to compare the count with the length
    // it sent, and not rely on the status flags alone, or the missing characters would go
    // unnoticed.
    EXPECT_EQ(errorOf([&] { channel.printerText("abcd"); }), 24);
    EXPECT_EQ(channel.column(), 2);
}

}  // namespace
}  // namespace kw
