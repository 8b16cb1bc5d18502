#include "console/Printer.h"

#include <cstdio>

#include "console/Failure.h"
#include "console/FreeFormat.h"

namespace kw {

namespace {

constexpr unsigned char firstPrintable = 32;

bool isPrintable(char c) { return static_cast<unsigned char>(c) >= firstPrintable; }

// The fault a printer status stands for, in the order they are checked.
[[noreturn]] void raisePrinterFault(const PrinterStatus& status) {
    if (status.outOfPaper) raiseError(error::outOfPaper);
    if (status.ioError) raiseError(error::printerIoError);
    raiseError(error::printerTimeout);
}

}  // namespace

void PrinterChannel::sendRun(const char* data, std::size_t length) {
    // The port takes whole runs; it only has to say how far it got.
    PortResult result = port_.send(data, length);
    if (result.accepted > length) result.accepted = length;
    for (std::size_t i = 0; i < result.accepted; ++i) {
        if (isPrintable(data[i])) ++column_;
    }
    if (!result.status.ok()) raisePrinterFault(result.status);
    // A port that stops short without a fault did not take the character.
    if (result.accepted < length) raiseError(error::printerTimeout);
}

void PrinterChannel::sendCharacters(const char* data, std::size_t length) {
    // Split only where the line fills up: the printer gets its CR LF right
    // after the 80th printable character.
    std::size_t start = 0;
    while (start < length) {
        // Only left full by a line end that failed; it goes first now.
        if (column_ >= lineWidth) printerNewLine();
        int column = column_;
        std::size_t end = start;
        while (end < length && column < lineWidth) {
            if (isPrintable(data[end])) ++column;
            ++end;
        }
        sendRun(data + start, end - start);
        if (column_ == lineWidth) printerNewLine();
        start = end;
    }
}

void PrinterChannel::printerText(const Text& text) {
    const std::size_t length = text.size();
    if (length >= 1 && length <= static_cast<std::size_t>(lineWidth) &&
        static_cast<std::size_t>(column_) + length > static_cast<std::size_t>(lineWidth)) {
        printerNewLine();
    }
    sendCharacters(text.data(), length);
}

void PrinterChannel::printerNumber(Extended value) {
    // freeFormat refuses a non-finite value before anything is sent.
    printerText(freeFormat(value, 7));
}

void PrinterChannel::printerNewLine() {
    static constexpr char lineEnd[] = {'\r', '\n'};
    sendRun(lineEnd, sizeof lineEnd);
    column_ = 0;
}

void PrinterChannel::printerTab(int n) {
    const int target = (n >= 1 && n <= 256) ? ((n - 1) % lineWidth) + 1 : 1;
    if (column_ > target - 1) printerNewLine();
    if (column_ < target - 1) {
        const Text blanks(static_cast<std::size_t>(target - 1 - column_), ' ');
        sendCharacters(blanks.data(), blanks.size());
    }
}

Text dateText(Clock& clock) {
    const CalendarDate date = clock.today();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", date.month, date.day, date.year);
    return buffer;
}

}  // namespace kw
