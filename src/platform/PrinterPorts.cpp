// SPDX-License-Identifier: MIT
#include "platform/PrinterPorts.h"

#include "platform/CupsLibrary.h"

#include <cstdlib>
#include <cstring>

namespace kw {

// Two environment strings become a PrinterSettings value, whose kind alone then picks the port to
// build: a device port for a path, a spooler port for a named queue or the default.
PrinterSettings printerSettingsFrom(const char* printer, const char* timeout) {
    PrinterSettings settings;
    settings.timeoutSeconds = printerTimeoutFrom(timeout).value_or(defaultPrinterTimeout);
    if (printer == nullptr || *printer == '\0') {
        settings.kind = PrinterSettings::Kind::spoolerDefault;
    } else if (std::strchr(printer, '/') != nullptr) {
        // One slash anywhere decides: "./out" is a path, while "out" is a queue even if such a
        // file exists.
        settings.kind = PrinterSettings::Kind::device;
        settings.destination = printer;
    } else {
        settings.kind = PrinterSettings::Kind::spoolerQueue;
        settings.destination = printer;
    }
    return settings;
}

PrinterSettings printerSettingsFromEnvironment() {
    // The name is copied into a std::string, so the settings outlast later changes to the
    // environment.
    return printerSettingsFrom(std::getenv(printerVariable), std::getenv(printerTimeoutVariable));
}

std::unique_ptr<PrinterPort> openPrinter(const PrinterSettings& settings) {
    switch (settings.kind) {
        case PrinterSettings::Kind::device:
            return makeDevicePort(settings.destination, settings.timeoutSeconds);
        case PrinterSettings::Kind::spoolerQueue:
            return needingSpoolerLibrary(makeCupsPort(settings.destination, settings.timeoutSeconds));
        case PrinterSettings::Kind::spoolerDefault: break;
    }
    // An empty name asks for the default queue, whatever settings.destination holds.
    return needingSpoolerLibrary(makeCupsPort(std::string(), settings.timeoutSeconds));
}

std::unique_ptr<PrinterPort> openConfiguredPrinter() { return openPrinter(printerSettingsFromEnvironment()); }

}  // namespace kw
