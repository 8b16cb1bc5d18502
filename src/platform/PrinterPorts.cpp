#include "platform/PrinterPorts.h"

#include "platform/CupsLibrary.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kw {

namespace {

// from_chars, not strtod: the terminal front end may have switched to a
// locale whose decimal point is a comma.
double parseTimeout(const char* text) {
    if (text == nullptr) return defaultPrinterTimeout;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
    double seconds = 0;
    const auto [stop, problem] = std::from_chars(begin, end, seconds);
    if (problem != std::errc{} || stop != end || !std::isfinite(seconds) || seconds < 0) {
        return defaultPrinterTimeout;
    }
    return seconds;
}

}  // namespace

PrinterSettings printerSettingsFrom(const char* printer, const char* timeout) {
    PrinterSettings settings;
    settings.timeoutSeconds = parseTimeout(timeout);
    if (printer == nullptr || *printer == '\0') {
        settings.kind = PrinterSettings::Kind::spoolerDefault;
    } else if (std::strchr(printer, '/') != nullptr) {
        settings.kind = PrinterSettings::Kind::device;
        settings.destination = printer;
    } else {
        settings.kind = PrinterSettings::Kind::spoolerQueue;
        settings.destination = printer;
    }
    return settings;
}

PrinterSettings printerSettingsFromEnvironment() {
    return printerSettingsFrom(std::getenv(printerVariable), std::getenv(printerTimeoutVariable));
}

std::unique_ptr<PrinterPort> openPrinter(const PrinterSettings& settings) {
    switch (settings.kind) {
        case PrinterSettings::Kind::device:
            return makeDevicePort(settings.destination, settings.timeoutSeconds);
        case PrinterSettings::Kind::spoolerQueue:
            return needingSpoolerLibrary(makeCupsPort(settings.destination, settings.timeoutSeconds));
        case PrinterSettings::Kind::spoolerDefault:
            break;
    }
    return needingSpoolerLibrary(makeCupsPort(std::string(), settings.timeoutSeconds));
}

std::unique_ptr<PrinterPort> openConfiguredPrinter() { return openPrinter(printerSettingsFromEnvironment()); }

}  // namespace kw
