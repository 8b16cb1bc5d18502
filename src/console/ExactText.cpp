#include "console/ExactText.h"

#include <charconv>

namespace kw {

namespace {

template <typename Number>
Text shortestText(Number value) {
    // Large enough for the longest shortest form of an extended value.
    char buffer[64];
    const auto [end, problem] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (problem != std::errc{}) return Text();
    return Text(buffer, end);
}

}  // namespace

Text shortestSingleText(float value) { return shortestText(value); }

Text extendedText(long double value) { return shortestText(value); }

}  // namespace kw
