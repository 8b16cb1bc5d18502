// SPDX-License-Identifier: MIT
// A table row handed to the printer at once must leave the printer, the
// column and the fault exactly as the same texts sent one by one would: for
// every point at which the printer may stop taking characters.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ErrorOf.h"
#include "MemoryPrinter.h"
#include "base/Failure.h"
#include "printer/Printer.h"

namespace kw {
namespace {

using test::MemoryPrinter;

std::string repeat(std::size_t count, char c) { return std::string(count, c); }

// Like a device taking a gathered write: it takes a budget of characters
// across the pieces and reports the fault at the first one it refuses.
class GatheringPrinter : public PrinterPort {
   public:
    PortResult send(const char*, std::size_t) override {
        ++singleSends;
        return {};
    }
    GatheredResult sendPieces(const PortPiece* pieces, std::size_t count) override {
        ++gatheredSends;
        GatheredResult result;
        for (; result.wholePieces < count; ++result.wholePieces) {
            const PortPiece& piece = pieces[result.wholePieces];
            const std::size_t taken = std::min(piece.length, budget);
            bytes.append(piece.data, taken);
            budget -= taken;
            if (taken < piece.length) {
                result.accepted = taken;
                result.status = fault;
                break;
            }
        }
        return result;
    }

    std::size_t budget = std::string::npos;
    PrinterStatus fault;
    std::string bytes;
    int singleSends = 0;
    int gatheredSends = 0;
};

struct Outcome {
    std::string bytes;
    int error = 0;
    int column = 0;
};

using test::errorOf;

// The reference: printerText of each text, then printerNewLine, on a
// printer that takes `budget` more characters.
Outcome oneByOne(int column, const std::vector<std::string>& texts, std::size_t budget, PrinterStatus fault) {
    MemoryPrinter port;
    PrinterChannel channel(port);
    channel.printerText(repeat(static_cast<std::size_t>(column), 'p'));
    port.bytes.clear();
    port.failAfter(budget, fault);
    Outcome outcome;
    outcome.error = errorOf([&] {
        for (const std::string& text : texts) channel.printerText(text);
        channel.printerNewLine();
    });
    outcome.bytes = port.bytes;
    outcome.column = channel.column();
    return outcome;
}

template <class Port>
Outcome asRow(Port& port, int column, const std::vector<std::string>& texts, auto&& limit) {
    PrinterChannel channel(port);
    channel.printerText(repeat(static_cast<std::size_t>(column), 'p'));
    port.bytes.clear();
    limit();
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    Outcome outcome;
    outcome.error = errorOf([&] { channel.printerRow(views); });
    outcome.bytes = port.bytes;
    outcome.column = channel.column();
    return outcome;
}

struct RowCase {
    const char* name;
    int column;  // printer column before the row
    std::vector<std::string> texts;
};

// clang-format off
const RowCase rowCases[] = {
    {"the worked distance row",
     0,
     {"   100.000  ", "    105.2632   ", "    105.2632  ", "      0.0000    ", "   5.2632   ", "  0.042100"}},
    {"81 characters: the sixth piece moves to a new line",
     0,
     {"%1234567.000  ", "    105.2632   ", "    105.2632  ", "      0.0000    ", "   5.2632   ", "  0.042100"}},
    {"a row that fills the line: automatic line end, then an empty line", 0, {repeat(40, 'a'), repeat(40, 'b')}},
    {"a row after a partly printed line", 50, {repeat(20, 'a'), repeat(20, 'b'), std::string("\x1b").append(5, 'c')}},
    {"a text over 80 wraps in place", 30, {repeat(170, 'w'), "x"}},
    {"a row short of the line's end with a control code and an empty text", 10,
     {std::string("ab\x1b") + "cd  ", "", "   efgh"}},
};
// clang-format on

PrinterStatus faultStatus(int which) {
    PrinterStatus status;
    if (which == 0) status.outOfPaper = true;
    if (which == 1) status.ioError = true;
    if (which == 2) status.timeout = true;
    return status;  // which == 3: stops short without saying why
}

TEST(PrinterRow, GatheredRowMatchesTheTextsOneByOneWhereverThePrinterStops) {
    for (const RowCase& row : rowCases) {
        const std::size_t length = oneByOne(row.column, row.texts, std::string::npos, {}).bytes.size();
        for (int which = 0; which < 4; ++which) {
            const PrinterStatus fault = faultStatus(which);
            for (std::size_t budget = 0; budget <= length; ++budget) {
                const Outcome expected = oneByOne(row.column, row.texts, budget, fault);
                const std::string label = std::string(row.name) + ", fault " + std::to_string(which) +
                                          ", budget " + std::to_string(budget);

                GatheringPrinter gathering;
                const Outcome gathered = asRow(gathering, row.column, row.texts, [&] {
                    gathering.budget = budget;
                    gathering.fault = fault;
                    gathering.gatheredSends = 0;
                });
                EXPECT_EQ(gathered.bytes, expected.bytes) << label;
                EXPECT_EQ(gathered.error, expected.error) << label;
                EXPECT_EQ(gathered.column, expected.column) << label;
                EXPECT_EQ(gathering.gatheredSends, 1) << label;
                EXPECT_EQ(gathering.singleSends, 0) << label;

                // A port that cannot gather gets the same pieces one by one.
                MemoryPrinter plain;
                const Outcome piecewise =
                    asRow(plain, row.column, row.texts, [&] { plain.failAfter(budget, fault); });
                EXPECT_EQ(piecewise.bytes, expected.bytes) << label;
                EXPECT_EQ(piecewise.error, expected.error) << label;
                EXPECT_EQ(piecewise.column, expected.column) << label;
            }
        }
    }
}

// A file: it takes rows gathered into one large send.
class GatheringFile : public MemoryPrinter {
   public:
    bool takesGatheredRows() const override { return true; }
};

// Every row case after the other, each at a location of its own, from
// column 7: what the printer took, the fault and its location, the column,
// and the row it stopped in.
struct TableOutcome {
    std::string bytes;
    int error = 0;
    int location = 0;
    int column = 0;
    std::size_t failingRow = 0;
};

TableOutcome rowsInTurn(MemoryPrinter& port, std::size_t budget, PrinterStatus fault, bool gather) {
    PrinterChannel channel(port);
    channel.printerText(repeat(7, 'p'));
    port.bytes.clear();
    port.failAfter(budget, fault);
    TableOutcome outcome;
    std::size_t row = 0;
    try {
        for (const RowCase& rowCase : rowCases) {
            setCurrentLocation(750 + static_cast<int>(row));
            const std::vector<std::string_view> views(rowCase.texts.begin(), rowCase.texts.end());
            if (gather) {
                EXPECT_TRUE(channel.gatherRow(views));
            } else {
                channel.printerRow(views);
            }
            ++row;
        }
        setCurrentLocation(1);
        channel.writeGatheredRows();
        row = std::size(rowCases);
    } catch (const Failure& failure) {
        outcome.error = failure.errorNumber();
        outcome.location = failure.location();
        if (gather) row = channel.rowsWritten();
    }
    outcome.failingRow = row;
    outcome.bytes = port.bytes;
    outcome.column = channel.column();
    return outcome;
}

// Rows in turn gathered for a file against the same rows sent one by one,
// for every fault at every byte where the printer can stop.
void expectGatheredAsSentAlone(TableOutcome (*inTurn)(MemoryPrinter&, std::size_t, PrinterStatus, bool)) {
    MemoryPrinter whole;
    const std::size_t length = inTurn(whole, std::string::npos, {}, false).bytes.size();
    for (int which = 0; which < 4; ++which) {
        const PrinterStatus fault = faultStatus(which);
        for (std::size_t budget = 0; budget <= length; ++budget) {
            const std::string label = "fault " + std::to_string(which) + ", budget " + std::to_string(budget);
            MemoryPrinter plain;
            const TableOutcome expected = inTurn(plain, budget, fault, false);
            GatheringFile file;
            const TableOutcome gathered = inTurn(file, budget, fault, true);
            EXPECT_EQ(gathered.bytes, expected.bytes) << label;
            EXPECT_EQ(gathered.error, expected.error) << label;
            EXPECT_EQ(gathered.location, expected.location) << label;
            EXPECT_EQ(gathered.column, expected.column) << label;
            EXPECT_EQ(gathered.failingRow, expected.failingRow) << label;
            if (budget < length) {
                EXPECT_NE(expected.error, 0) << label;
            }
        }
    }
}

TEST(PrinterRow, RowsGatheredIntoOneSendMatchEachRowSentAloneWhereverThePrinterStops) {
    expectGatheredAsSentAlone(rowsInTurn);
}

TEST(PrinterRow, FaultAfterTheLastCharacterOfARowBelongsToItsLineEnd) {
    // Everything but the line end was taken: the row's characters stay on
    // the printer line, and the next text first ends that line.
    GatheringPrinter port;
    PrinterChannel channel(port);
    const std::string_view texts[] = {"abc", "def"};
    port.budget = 6;
    port.fault.outOfPaper = true;
    EXPECT_EQ(errorOf([&] { channel.printerRow(texts); }), error::outOfPaper);
    EXPECT_EQ(port.bytes, "abcdef");
    EXPECT_EQ(channel.column(), 6);
}

TEST(PrinterRow, ColumnCountsEveryCodeFrom32Up) {
    // Runs longer than a machine word, every code in every byte position.
    for (int code = 0; code < 256; ++code) {
        for (std::size_t offset = 0; offset < 8; ++offset) {
            std::string text = repeat(offset, 'a') + repeat(17, static_cast<char>(code)) + "z";
            MemoryPrinter port;
            PrinterChannel channel(port);
            const std::string_view texts[] = {text};
            port.failAfter(text.size(), {});  // the line end is not taken: the column stays
            errorOf([&] { channel.printerRow(texts); });
            EXPECT_EQ(channel.column(), static_cast<int>(offset) + 1 + (code >= 32 ? 17 : 0))
                << "code " << code << " after " << offset;
        }
    }
}

// Rows planned without a channel: the bytes printerRow sends from column 0,
// or nothing where a text has a control code.
TEST(PrinterRow, PlannedRowIsWhatTheChannelSendsFromColumnZero) {
    std::vector<RowCase> cases(std::begin(rowCases), std::end(rowCases));
    cases.push_back(
        {"texts that are empty, of 80 and over 80", 0, {"", repeat(80, 'a'), "", repeat(81, 'b'), "c", ""}});
    cases.push_back({"an empty row", 0, {"", ""}});
    cases.push_back({"two full lines", 0, {repeat(80, 'a'), repeat(80, 'b')}});
    cases.push_back({"a line and a half, then a short text", 0, {repeat(120, 'a'), repeat(30, 'b'), "c"}});
    cases.push_back({"a row of 79", 0, {repeat(40, 'a'), repeat(39, 'b')}});
    cases.push_back({"a row of 80 with a control code", 0, {repeat(40, 'a'), repeat(39, 'b') + "\x1b"}});
    // Each case with its texts apart and with them one after the other in
    // one text, as a formatted row has them.
    for (const bool joined : {false, true}) {
        for (const RowCase& row : cases) {
            std::string all;
            for (const std::string& text : row.texts) all += text;
            std::vector<std::string_view> views(row.texts.begin(), row.texts.end());
            if (joined) {
                std::size_t at = 0;
                for (std::string_view& view : views) {
                    view = std::string_view(all).substr(at, view.size());
                    at += view.size();
                }
            }
            MemoryPrinter port;
            PrinterChannel channel(port);
            channel.printerRow(views);
            std::string planned = "kept";
            const bool printable =
                PrinterChannel::appendPrintableRow(views, PrinterChannel::printerLineEnd, planned);
            const bool controlCode =
                std::any_of(row.texts.begin(), row.texts.end(), [](const std::string& text) {
                    return std::any_of(text.begin(), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 32; });
                });
            EXPECT_EQ(printable, !controlCode) << row.name;
            EXPECT_EQ(planned, printable ? "kept" + port.bytes : "kept") << row.name;
            std::string withLineFeeds;
            if (printable) {
                PrinterChannel::appendPrintableRow(views, "\n", withLineFeeds);
                std::string expected = port.bytes;
                std::erase(expected, '\r');
                EXPECT_EQ(withLineFeeds, expected) << row.name;
            }
        }
    }
}

// The printable row cases from column 0, planned and gathered in bulk where
// they can be, against each sent alone: bytes, fault, location, column and
// the row the printer stopped in, wherever it stops.
TableOutcome plannedRowsInTurn(MemoryPrinter& port, std::size_t budget, PrinterStatus fault, bool plan) {
    PrinterChannel channel(port);
    port.failAfter(budget, fault);
    TableOutcome outcome;
    std::size_t row = 0;
    try {
        // Kept in place, as the channel refers to the planned rows; the
        // worked row again at the end follows rows the channel copied.
        std::string planned;
        planned.reserve(4096);
        std::vector<std::size_t> ends;
        std::vector<const RowCase*> rows;
        for (const RowCase& rowCase : rowCases) rows.push_back(&rowCase);
        rows.push_back(&rowCases[0]);
        for (const RowCase* rowCase : rows) {
            const std::vector<std::string_view> views(rowCase->texts.begin(), rowCase->texts.end());
            setCurrentLocation(750 + static_cast<int>(row));
            if (!plan) {
                channel.printerRow(views);
            } else if (PrinterChannel::appendPrintableRow(views, PrinterChannel::printerLineEnd, planned)) {
                ends.push_back(planned.size());
                EXPECT_EQ(channel.gatherPlannedRows(planned, ends.size() == 1 ? 0 : ends[ends.size() - 2],
                                                    std::span(ends).last(1)),
                          1u);
            } else {
                EXPECT_TRUE(channel.gatherRow(views));
            }
            ++row;
        }
        setCurrentLocation(1);
        channel.writeGatheredRows();
        row = rows.size();
    } catch (const Failure& failure) {
        outcome.error = failure.errorNumber();
        outcome.location = failure.location();
        if (plan) row = channel.rowsWritten();
    }
    outcome.failingRow = row;
    outcome.bytes = port.bytes;
    outcome.column = channel.column();
    return outcome;
}

TEST(PrinterRow, PlannedRowsGatheredMatchEachRowSentAloneWhereverThePrinterStops) {
    expectGatheredAsSentAlone(plannedRowsInTurn);
}

// Rows gathered in bulk stop at the row that fills a send, as gatherRow one
// by one does.
TEST(PrinterRow, PlannedRowsStopAtTheRowThatFillsTheSend) {
    const std::string_view texts[] = {"   100.000  ", "    105.2632   "};
    std::string planned;
    std::vector<std::size_t> ends;
    for (int i = 0; i < 10000; ++i) {
        PrinterChannel::appendPrintableRow(texts, PrinterChannel::printerLineEnd, planned);
        ends.push_back(planned.size());
    }
    GatheringFile one;
    PrinterChannel byRow(one);
    std::size_t rowsToFull = 0;
    while (!byRow.gatheredRowsFull()) {
        EXPECT_TRUE(byRow.gatherRow(texts));
        ++rowsToFull;
    }
    GatheringFile bulk;
    PrinterChannel inBulk(bulk);
    EXPECT_EQ(inBulk.gatherPlannedRows(planned, 0, std::span(ends).first(3)), 3u);
    EXPECT_FALSE(inBulk.gatheredRowsFull());
    const std::size_t rest = inBulk.gatherPlannedRows(planned, ends[2], std::span(ends).subspan(3));
    EXPECT_EQ(rest + 3, rowsToFull);
    EXPECT_TRUE(inBulk.gatheredRowsFull());
    EXPECT_EQ(inBulk.gatheredRows(), byRow.gatheredRows());
    byRow.writeGatheredRows();
    inBulk.writeGatheredRows();
    EXPECT_EQ(bulk.bytes, one.bytes);
    EXPECT_EQ(bulk.sends.size(), 1u);
}

}  // namespace
}  // namespace kw
