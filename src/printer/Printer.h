// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/Extended.h"
#include "base/Clock.h"
#include "base/Text.h"

namespace kw {

// What a printer reports after accepting (part of) a text. Several faults may
// be flagged at once; they are checked in the order out of paper, I/O error,
// time-out.
struct PrinterStatus {
    bool outOfPaper = false;
    bool ioError = false;
    bool timeout = false;
    bool ok() const { return !outOfPaper && !ioError && !timeout; }
};

// The status of each single fault, for the ports.
inline PrinterStatus outOfPaperStatus() {
    PrinterStatus status;
    status.outOfPaper = true;
    return status;
}

inline PrinterStatus ioErrorStatus() {
    PrinterStatus status;
    status.ioError = true;
    return status;
}

inline PrinterStatus timeoutStatus() {
    PrinterStatus status;
    status.timeout = true;
    return status;
}

struct PortResult {
    std::size_t accepted = 0;  // characters taken before any fault
    PrinterStatus status;
};

// One run of characters in a gathered send.
struct PortPiece {
    const char* data = nullptr;
    std::size_t length = 0;
};

// What a port reports after a gathered send: the pieces it took whole
// without a fault, and how much of the next one it took before it stopped.
// A fault belongs to that next piece.
struct GatheredResult {
    std::size_t wholePieces = 0;
    std::size_t accepted = 0;  // characters of piece number wholePieces
    PrinterStatus status;
};

// The operating-system side of the printer: a spooler queue, a device or a
// file. Takes whole texts; reports how much it took and its status.
class PrinterPort {
   public:
    virtual ~PrinterPort() = default;
    virtual PortResult send(const char* data, std::size_t length) = 0;
    // Several runs at once, as a table row and its line ends: a port that
    // can gather them makes one system call of them. Stops at the first
    // piece not taken whole. By default the pieces go one by one to send().
    virtual GatheredResult sendPieces(const PortPiece* pieces, std::size_t count);
    // Ends the current hardcopy (a spooler job is closed); what was sent
    // stays printed. Does nothing when nothing was sent. The status says
    // whether the printer has the whole hardcopy: a spooler that lost or
    // will not print the job reports a fault.
    virtual PrinterStatus endJob() { return {}; }
    // Whether rows may be gathered into large sends now: a regular file
    // that is open. Devices, pipes, sockets and spoolers take one send per
    // row, as the printer on the other side expects.
    virtual bool takesGatheredRows() const { return false; }
};

// The printer channel: text with the 80-column fit rule and the automatic
// line end at column 80, CR LF line ends, tabs, the free number format.
class PrinterChannel {
   public:
    static constexpr int lineWidth = 80;
    // One large send of rows takes this many characters or a row more.
    static constexpr std::size_t gatherCapacity = 64 * 1024;

    explicit PrinterChannel(PrinterPort& port) : port_(port) {}

    void printerText(const Text& text);
    void printerNumber(Extended value);
    void printerNewLine();
    void printerTab(int n);
    // printerText of each text, then printerNewLine, with the same rules
    // and faults, handed to the port as one gathered send: a table row.
    void printerRow(std::span<const std::string_view> texts);
    // Whether a row printed from `column` ends short of the line's end: no
    // text of it then takes a line end before it or inside it, and the
    // printer gets its texts as they are, then the line end.
    static bool rowEndsShortOfLine(std::span<const std::string_view> texts, int column);
    // printerRow, but when the port takes gathered rows the row is only
    // kept, to go out with others in one large send: true then, and the
    // caller must not show the row until writeGatheredRows() has written it.
    // Every other operation writes the gathered rows first.
    bool gatherRow(std::span<const std::string_view> texts);
    // The characters printerRow sends for `texts` from column 0 where every
    // character of them is printable, as a table's fields are: appended to
    // `out`, each line end as `lineEnd`. False, with nothing appended, for
    // texts with a control code. Needs no channel, so a thread that formats
    // rows can plan them ahead.
    static bool appendPrintableRow(std::span<const std::string_view> texts, std::string_view lineEnd,
                                   std::string& out);
    static constexpr std::string_view printerLineEnd{"\r\n", 2};
    // gatherRow of rows planned by appendPrintableRow with printerLineEnd,
    // one after the other in `characters` from `start` on, row i ending at
    // rowEnds[i]; only while the printer line is empty (column() 0), as
    // every gathered row leaves it. Gathers rows until gatheredRowsFull(),
    // as gatherRow one by one would, and gives how many it took; each
    // keeps the current location for its fault. The characters are only
    // referred to, until keepGatheredRows() or they are written.
    std::size_t gatherPlannedRows(std::string_view characters, std::size_t start,
                                  std::span<const std::size_t> rowEnds);
    // Copies the gathered characters referred to, before the caller's
    // memory goes.
    void keepGatheredRows();
    // Whether gatherRow() keeps rows now, rather than sending each.
    bool gathersRows() const { return port_.takesGatheredRows(); }
    // Whether enough is gathered for one large send.
    bool gatheredRowsFull() const { return gathered_.size() + referenced_.size() >= gatherCapacity; }
    // How many rows are gathered: for the tests of the gathering.
    std::size_t gatheredRows() const { return gatheredRows_.size(); }
    // Sends the gathered rows. A fault is the fault of the row the printer
    // stopped in, raised at the location that row was gathered at, with the
    // column following what was taken, exactly as if each row had been sent
    // on its own; rowsWritten() then tells how many rows went out whole.
    void writeGatheredRows();
    std::size_t rowsWritten() const { return rowsWritten_; }
    // An interrupted hardcopy: what was gathered is sent, then the job is
    // ended, whatever became of it.
    void endJob();
    // A complete hardcopy: ended, and the printer's fault raised when the
    // printer does not have all of it.
    void finishJob();

    // Printable characters on the current printer line, 0 to 79; 80 only
    // while an automatic line end that failed is still owed.
    int column() const { return column_; }

   private:
    // What sending a planned piece does to the printer column.
    struct PieceEffect {
        int printable = 0;  // characters of code 32 and above
        bool lineEnd = false;
    };

    // Every operation plans the runs and line ends it would send one by
    // one, then hands them over at once.
    // Starts an empty plan; gives the column it starts from.
    int beginPlan();
    void planText(std::string_view text, int& column);
    void planCharacters(const char* data, std::size_t length, int& column);
    void planLineEnd(int& column);
    void sendPlan();
    // The column after the port took `whole` of `count` planned pieces and
    // then `taken` characters (at `stopped`) of the next one.
    static int columnAfter(int column, const PieceEffect* effects, std::size_t count, std::size_t whole,
                           const char* stopped, std::size_t taken);

    // A gathered row: where its characters start in gathered_, where its
    // pieces' effects start in gatheredEffects_, the column it started
    // from and the location it was sent at.
    // A planned row keeps no effects: every character of it but its line
    // ends is printable, so the column follows from its characters.
    struct GatheredRow {
        std::size_t start;
        std::size_t firstEffect;
        int column;
        int location;
        bool planned;
    };

    PrinterPort& port_;
    int column_ = 0;
    // Kept from one operation to the next, so a row allocates nothing.
    std::vector<PortPiece> pieces_;
    std::vector<PieceEffect> effects_;
    std::vector<char> gathered_;
    std::string_view referenced_;  // the planned rows' characters, while gathered_ is empty
    std::vector<PieceEffect> gatheredEffects_;
    std::vector<std::size_t> gatheredLengths_;  // of each gathered piece
    std::vector<GatheredRow> gatheredRows_;
    std::size_t rowsWritten_ = 0;
};

}  // namespace kw
