/*
 * Formats a number in two rounding steps: decimalDigits18 lets snprintf round the value to 18
 * digits, and freeFormat then cuts these to the requested count. After trailing zeros are dropped,
 * the digit count and the exponent decide between plain and scientific notation.
 */
#include "console/FreeFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/Failure.h"

namespace kw {

DecimalDigits decimalDigits18(long double value) {
    DecimalDigits result{};
    if (value == 0) {
        std::memset(result.digits, '0', sizeof result.digits);
        result.exponent = 1;
        return result;
    }
    // glibc prints the exact binary value rounded in the current rounding
    // mode, which is to nearest with ties to even.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17Le", std::fabs(value));
    // buffer: d.ddddddddddddddddde+X
    result.digits[0] = buffer[0];
    std::memcpy(result.digits + 1, buffer + 2, 17);
    // The exponent text starts at index 20, after d, the point, 17 digits and the e. One is added
    // because the point moves in front of the first digit.
    result.exponent = std::atoi(buffer + 20) + 1;
    return result;
}

Text freeFormat(long double value, int digits) {
    if (!std::isfinite(value)) raiseError(error::overflow);
    if (value == 0) return " 0 ";

    const DecimalDigits decimal = decimalDigits18(value);
    char kept[19];
    // digits must be from 1 to 17, since the digit after the kept ones is read below.
    std::memcpy(kept, decimal.digits, static_cast<std::size_t>(digits));
    int exponent = decimal.exponent;

    // Half up on the first dropped digit alone.
    if (decimal.digits[digits] >= '5') {
        // The carry runs left through nines. If all are nines, 9999999.6 at 7 digits becomes
        // 1000000 with exponent 8, shown as 1E+7.
        int index = digits - 1;
        while (index >= 0 && kept[index] == '9') kept[index--] = '0';
        if (index >= 0) {
            ++kept[index];
        } else {
            kept[0] = '1';
            ++exponent;
        }
    }
    int count = digits;
    while (count > 1 && kept[count - 1] == '0') --count;

    Text text(1, value < 0 ? '-' : ' ');
    const Text significant(kept, static_cast<std::size_t>(count));
    if (exponent >= count && exponent <= digits) {
        text += significant;
        text.append(static_cast<std::size_t>(exponent - count), '0');
    } else if (exponent < count && count - exponent <= digits) {
        if (exponent > 0) {
            text += significant.substr(0, static_cast<std::size_t>(exponent));
            text += '.';
            text += significant.substr(static_cast<std::size_t>(exponent));
        } else {
            text += '.';
            text.append(static_cast<std::size_t>(-exponent), '0');
            text += significant;
        }
    } else {
        text += significant[0];
        if (count > 1) {
            text += '.';
            text += significant.substr(1);
        }
        const int power = exponent - 1;
        text += 'E';
        text += power >= 0 ? '+' : '-';
        text += std::to_string(power >= 0 ? power : -power);
    }
    text += ' ';
    return text;
}

} // namespace kw
