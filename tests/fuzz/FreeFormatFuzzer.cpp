// SPDX-License-Identifier: MIT
// freeFormat with 7 digits over arbitrary single bit patterns and differences
// of two singles. Properties: the text has the free-format shape (sign
// position, at most 7 digits, no redundant zeros, one trailing blank, 3 to 14
// characters); read back by parseNumber it lies within the 7-digit rounding
// of the value, and for a single it stores back without error; a value that
// is not finite raises error 6.
#include <cmath>
#include <cstdint>
#include <string>

#include "../support/ParsedValue.h"
#include "FuzzSupport.h"
#include "base/Failure.h"
#include "numbers/FreeFormat.h"
#include "numbers/NumberParse.h"

namespace {

std::string describe(long double value, const std::string& text) {
    char number[80];
    std::snprintf(number, sizeof number, "value %.21Lg (%La) text \"", value, value);
    return number + text + "\"";
}

void checkShape(const std::string& text, long double value, const std::string& context) {
    if (text.size() < 3 || text.size() > 14) kwfuzz::fail("length", context.c_str());
    if (text.back() != ' ') kwfuzz::fail("trailing blank", context.c_str());
    if (text[0] != (value < 0 ? '-' : ' ')) kwfuzz::fail("sign position", context.c_str());
    if (value == 0) {
        if (text != " 0 ") kwfuzz::fail("zero", context.c_str());
        return;
    }
    const std::string body = text.substr(1, text.size() - 2);
    const std::size_t e = body.find('E');
    const std::string mantissa = body.substr(0, e);
    std::string digits;
    for (char c : mantissa) {
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c != '.')
            kwfuzz::fail("character", context.c_str());
    }
    if (digits.empty() || digits.size() > 7) kwfuzz::fail("digit count", context.c_str());
    const std::size_t point = mantissa.find('.');
    if (point != std::string::npos && (mantissa.back() == '0' || point + 1 == mantissa.size()))
        kwfuzz::fail("zero or point at the end of a fraction", context.c_str());
    if (e == std::string::npos) {
        if (mantissa[0] == '0') kwfuzz::fail("leading zero", context.c_str());
    } else {
        // d[.ddd]E+x / E-x with x without leading zeros
        if (mantissa[0] < '1' || mantissa[0] > '9' || (mantissa.size() > 1 && point != 1))
            kwfuzz::fail("scientific mantissa", context.c_str());
        const std::string exponent = body.substr(e + 1);
        if (exponent.size() < 2 || (exponent[0] != '+' && exponent[0] != '-') ||
            (exponent.size() > 2 && exponent[1] == '0') || exponent.size() > 5)
            kwfuzz::fail("exponent", context.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kwfuzz::ByteReader reader(data, size);
    // Mostly plain singles, as most numbers the program writes are.
    const bool single = reader.byte() % 4 != 0;
    const long double value = single ? static_cast<long double>(reader.bitsOf<float>()) : [&] {
        const float a = reader.bitsOf<float>();
        const float b = reader.bitsOf<float>();
        return static_cast<long double>(a) - static_cast<long double>(b);
    }();
    std::string text;
    try {
        text = kw::freeFormat(value, 7);
    } catch (const kw::Failure& failure) {
        if (failure.errorNumber() == kw::error::overflow && !std::isfinite(value)) return 0;
        kwfuzz::fail("unexpected failure", describe(value, "").c_str());
    }
    const std::string context = describe(value, text);
    if (!std::isfinite(value)) kwfuzz::fail("not finite must raise error 6", context.c_str());
    checkShape(text, value, context);

    const kw::ParsedNumber parsed = kw::parseNumber(text);
    if (parsed.stop != text.size() - 1) kwfuzz::fail("reparse stops at the trailing blank", context.c_str());
    const long double read = kw::test::parsedValue(parsed);
    // Half a unit of the 7th digit of the larger of the two, with a little
    // room for the 18-digit step and for reading back in extended precision.
    const long double larger = std::fmax(std::fabs(read), std::fabs(value));
    const long double unit = std::pow(10.0L, std::floor(std::log10(larger)) - 6);
    if (std::fabs(read - value) > unit * 0.5L * (1 + 1e-9L))
        kwfuzz::fail("reparse distance", context.c_str());

    if (single) {
        float stored = 0;
        try {
            stored = kw::storeDecimal(parsed);
        } catch (const kw::Failure&) {
            kwfuzz::fail("the text of a single must store as a single", context.c_str());
        }
        // Half the wider of the two gaps next to the stored value: at a power
        // of two the gap below is half the gap above.
        const long double gapUp = std::fabs(std::nextafter(stored, INFINITY) - stored);
        const long double gapDown = std::fabs(std::nextafter(stored, -INFINITY) - stored);
        const long double halfUlp = std::fmax(gapUp, gapDown) * 0.5L;
        if (std::fabs(stored - value) > unit * 0.5L * (1 + 1e-9L) + halfUlp)
            kwfuzz::fail("stored reparse distance", context.c_str());
    }
    return 0;
}
