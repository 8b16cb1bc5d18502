// SPDX-License-Identifier: MIT
#include "printer/PrinterSetting.h"

#include <charconv>
#include <string>

namespace kw {

namespace {

// Refuses signs, exponents, "inf" and "nan", which from_chars would otherwise accept: "5." and
// ".5" pass, "-1", "1e3" and "." do not.
bool plainDecimal(const std::string& text) {
    std::size_t digits = 0;
    std::size_t points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

}  // namespace

std::optional<double> printerTimeoutFrom(const char* value) {
    if (value == nullptr || *value == '\0') return defaultPrinterTimeout;
    const std::string text = value;
    if (!plainDecimal(text)) return std::nullopt;
    // from_chars, not strtod: no locale may turn the point into a comma.
    double seconds = 0;
    const auto [stop, problem] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // A number out of double's range leaves seconds at 0, so without this test it would pass as a
    // zero time-out.
    if (problem != std::errc{} || stop != text.data() + text.size()) return std::nullopt;
    // No lower bound is needed, since plainDecimal admits no minus sign.
    if (seconds > maxPrinterTimeout) return std::nullopt;
    return seconds;
}

}  // namespace kw
