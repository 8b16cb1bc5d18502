// SPDX-License-Identifier: MIT
#pragma once
#include <optional>

namespace kw {

// The environment variables that choose the printer (see
// platform/PrinterPorts.h for what the printer setting means).
inline constexpr const char* printerVariable = "KESTRELWAVE_PRINTER";
inline constexpr const char* printerTimeoutVariable = "KESTRELWAVE_PRINTER_TIMEOUT";

// The printer time-out setting: a plain decimal number of seconds, from 0 to
// maxPrinterTimeout. Unset (null) or empty gives the default; nothing for a
// value of any other form.
inline constexpr double defaultPrinterTimeout = 5.0;
inline constexpr double maxPrinterTimeout = 3600;
std::optional<double> printerTimeoutFrom(const char* value);

}  // namespace kw
