// SPDX-License-Identifier: MIT
#include "numbers/FreeFormat.h"

#include <cstring>

#include "numbers/ExactDecimal.h"
#include "base/Failure.h"

namespace kw {

// Turns an extended value into decimal text framed by a sign or blank and a trailing blank, and
// returns its length; no terminating null is written. The value is cut to `digits` significant
// digits, trailing zeros go, and the decimal exponent then picks whole, fractional or E notation.
// Infinities and NaNs raise an error before `out` is touched.
std::size_t freeFormat(Extended value, int digits, char* out) {
    const ExtendedBits bits = binaryForm(value);
    if (bits.kind == ExtendedBits::Kind::infinite || bits.kind == ExtendedBits::Kind::notANumber)
        raiseError(error::overflow);
    char* p = out;
    if (bits.kind == ExtendedBits::Kind::zero) {
        std::memcpy(p, " 0 ", 3);
        return 3;
    }

    // The 18 digits, then half up on the first dropped digit alone.
    const Decimal18 decimal = roundedDecimal18(bits);
    const std::uint64_t unit = powerOfTen(18 - digits);
    std::uint64_t kept = decimal.significand / unit;
    int exponent = decimal.pointPosition;
    // `kept` goes up only when the remainder reaches half a unit. With 7 digits, 9999999 becomes
    // 10000000, an eighth digit, so it restarts at 1000000 with the exponent one higher.
    if (decimal.significand % unit >= unit / 2 && ++kept == powerOfTen(digits)) {
        kept = powerOfTen(digits - 1);
        ++exponent;
    }
    // The exponent counts from the leading digit, so dropping zeros leaves it valid.
    int count = digits;
    while (count > 1 && kept % 10 == 0) {
        kept /= 10;
        --count;
    }
    char significant[20];
    writeDigits(kept, count, significant);

    *p++ = bits.negative ? '-' : ' ';
    // Whole number: 1500 has count 2 and exponent 4, so two zeros are padded.
    if (exponent >= count && exponent <= digits) {
        std::memcpy(p, significant, static_cast<std::size_t>(count));
        p += count;
        std::memset(p, '0', static_cast<std::size_t>(exponent - count));
        p += exponent - count;
    } else if (exponent < count && count - exponent <= digits) {
        if (exponent > 0) {
            std::memcpy(p, significant, static_cast<std::size_t>(exponent));
            p += exponent;
            *p++ = '.';
            std::memcpy(p, significant + exponent, static_cast<std::size_t>(count - exponent));
            p += count - exponent;
        } else {
            *p++ = '.';
            // 0.0015 has exponent -2 and gives .0015, without a leading zero.
            std::memset(p, '0', static_cast<std::size_t>(-exponent));
            p += -exponent;
            std::memcpy(p, significant, static_cast<std::size_t>(count));
            p += count;
        }
    } else {
        *p++ = significant[0];
        if (count > 1) {
            *p++ = '.';
            std::memcpy(p, significant + 1, static_cast<std::size_t>(count - 1));
            p += count - 1;
        }
        const int power = exponent - 1;
        *p++ = 'E';
        *p++ = power >= 0 ? '+' : '-';
        const auto magnitude =
            static_cast<std::uint64_t>(power >= 0 ? power : -static_cast<long long>(power));
        const int length = decimalLength(magnitude);
        writeDigits(magnitude, length, p);
        p += length;
    }
    *p++ = ' ';
    return static_cast<std::size_t>(p - out);
}

Text freeFormat(Extended value, int digits) {
    char buffer[freeFormatCapacity];
    // The argument is evaluated before the constructor runs, so the buffer is already filled.
    return Text(buffer, freeFormat(value, digits, buffer));
}

}  // namespace kw
