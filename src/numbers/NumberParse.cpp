// SPDX-License-Identifier: MIT
#include "numbers/NumberParse.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Failure.h"

namespace kw {

namespace {

constexpr int keptDigits = 18;
constexpr int exponentCap = 9999;
// A decimal exponent this far out is beyond any extended-precision value:
// the reader gives 2^127 above and 0 below instead of computing it.
constexpr long long saturationExponent = 4933;

bool isBlank(unsigned char code) { return code == ' ' || code == '\t' || code == '\n'; }
bool isDigit(unsigned char code) { return code >= '0' && code <= '9'; }

// Value of a digit in base 2, 8 or 16, or -1 when it is not one.
int digitValue(unsigned char code, int base) {
    int value = -1;
    if (isDigit(code))
        value = code - '0';
    else if (code >= 'A' && code <= 'F')
        value = code - 'A' + 10;
    else if (code >= 'a' && code <= 'f')
        value = code - 'a' + 10;
    return value < base ? value : -1;
}

// "&" numbers: whole numbers in base 2, 8 or 16, read as 16 unsigned bits
// and then taken as signed.
ParsedNumber parseBased(const Text& text, std::size_t index) {
    ParsedNumber number;
    int base = 8;
    if (index < text.size()) {
        switch (codeAt(text, index)) {
            case 'B':
            case 'b':
                base = 2;
                ++index;
                break;
            case 'H':
            case 'h':
                base = 16;
                ++index;
                break;
            case 'O':
            case 'o':
            case 'Q':
            case 'q':
                base = 8;
                ++index;
                break;
            default: break;
        }
    }
    unsigned long accumulated = 0;
    bool anyDigit = false;
    for (; index < text.size(); ++index) {
        const int digit = digitValue(codeAt(text, index), base);
        if (digit < 0) break;
        anyDigit = true;
        // Anything above 65536 is as bad as 65536; stop growing there.
        if (accumulated <= 65535)
            accumulated = accumulated * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    number.stop = index;
    if (!anyDigit || accumulated > 65535) return number;
    const int asSigned =
        accumulated >= 32768 ? static_cast<int>(accumulated) - 65536 : static_cast<int>(accumulated);
    number.hasDigits = true;
    number.negative = asSigned < 0;
    number.significand = static_cast<std::uint64_t>(asSigned < 0 ? -asSigned : asSigned);
    return number;
}

// The decimal text "[-]<significand>e<exponent>" that the C library reads
// with correct rounding.
std::string decimalText(const ParsedNumber& number) {
    return std::string(number.negative ? "-" : "") + std::to_string(number.significand) + "e" +
           std::to_string(number.exponent);
}

}  // namespace

ParsedNumber parseNumber(const Text& text) {
    std::size_t index = 0;
    while (index < text.size() && isBlank(codeAt(text, index))) ++index;
    if (index < text.size() && text[index] == '&') return parseBased(text, index + 1);

    ParsedNumber number;
    bool negative = false;
    if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
        negative = text[index] == '-';
        ++index;
    }

    std::uint64_t significand = 0;
    int significantDigits = 0;  // digits kept in `significand`
    long long pointShift = 0;   // power of ten applied to `significand`
    bool afterPoint = false;
    bool anyDigit = false;
    for (; index < text.size(); ++index) {
        const unsigned char code = codeAt(text, index);
        if (code == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!isDigit(code)) break;
        anyDigit = true;
        const int digit = code - '0';
        if (significantDigits == 0 && digit == 0) {
            // A leading zero only moves the point, and only after it.
            if (afterPoint) --pointShift;
        } else if (significantDigits < keptDigits) {
            significand = significand * 10 + static_cast<std::uint64_t>(digit);
            ++significantDigits;
            if (afterPoint) --pointShift;
        } else if (!afterPoint) {
            // Digits past the 18th only count for where the point is.
            ++pointShift;
        }
    }

    long long exponent = 0;
    if (index < text.size() &&
        (text[index] == 'E' || text[index] == 'e' || text[index] == 'D' || text[index] == 'd')) {
        ++index;
        bool exponentNegative = false;
        if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
            exponentNegative = text[index] == '-';
            ++index;
        }
        for (; index < text.size() && isDigit(codeAt(text, index)); ++index) {
            exponent = exponent * 10 + (text[index] - '0');
            if (exponent > exponentCap) exponent = exponentCap;
        }
        if (exponentNegative) exponent = -exponent;
    }
    number.stop = index;
    if (!anyDigit) return number;

    number.hasDigits = true;
    number.negative = negative;
    if (significand == 0) return number;  // zero of the sign read, whatever the exponent

    // Decimal exponent P of the value as 0.d1d2... x 10^P: significant digits
    // before the point plus the exponent (leading zeros do not count).
    const long long decimalExponent = significantDigits + pointShift + exponent;
    if (decimalExponent >= saturationExponent) {
        number.saturated = true;
        return number;
    }
    if (decimalExponent <= -saturationExponent) return number;
    number.significand = significand;
    number.exponent = static_cast<int>(pointShift + exponent);
    return number;
}

float storeDecimalExactly(const ParsedNumber& number) {
    if (number.saturated) return number.negative ? -0x1p127f : 0x1p127f;
    if (number.significand == 0) return number.negative ? -0.0f : 0.0f;
    // One rounding of the exact decimal, straight to single: going through
    // extended precision first could round twice.
    const float stored = std::strtof(decimalText(number).c_str(), nullptr);
    if (std::isinf(stored)) raiseError(error::overflow);
    return stored;
}

}  // namespace kw
