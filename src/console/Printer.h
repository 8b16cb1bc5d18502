#pragma once
#include <cstddef>

#include "console/Extended.h"
#include "console/Text.h"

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

struct PortResult {
    std::size_t accepted = 0; // characters taken before any fault
    PrinterStatus status;
};

// The operating-system side of the printer: a spooler queue, a device or a
// file. Takes whole texts; reports how much it took and its status.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    virtual PortResult send(const char* data, std::size_t length) = 0;
    // Ends the current hardcopy (a spooler job is closed); what was sent
    // stays printed. Does nothing when nothing was sent.
    virtual void endJob() {}
};

// The printer channel: text with the 80-column fit rule and the automatic
// line end at column 80, CR LF line ends, tabs, the free number format.
class PrinterChannel {
public:
    static constexpr int lineWidth = 80;

    explicit PrinterChannel(PrinterPort& port) : port_(port) {}

    void printerText(const Text& text);
    void printerNumber(Extended value);
    void printerNewLine();
    void printerTab(int n);
    void endJob() { port_.endJob(); }

    // Printable characters on the current printer line, 0 to 79; 80 only
    // while an automatic line end that failed is still owed.
    int column() const { return column_; }

private:
    void sendCharacters(const char* data, std::size_t length);
    void sendRun(const char* data, std::size_t length);

    PrinterPort& port_;
    int column_ = 0;
};

// The system date.
struct CalendarDate {
    int year;
    int month;
    int day;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual CalendarDate today() = 0;
};

// mm-dd-yyyy
Text dateText(Clock& clock);

} // namespace kw
