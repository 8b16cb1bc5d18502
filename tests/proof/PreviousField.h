// SPDX-License-Identifier: MIT
#pragma once
// The masked-field text of the previous printf-based formatter, kept as a
// reference for the proofs and a yardstick for the benchmarks: glibc's
// %.17Le digits of the x87 value, then the rounding and layout rules on
// characters. Only where long double is the x87 format.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numbers/Extended.h"

#if KW_HAVE_X87_EXTENDED
namespace kwref {

inline std::string previousFieldText(int integerPlaces, int fractionPlaces, long double value) {
    const bool negative = value < 0;
    char digits[18];
    int point = 1;
    if (value == 0) {
        std::memset(digits, '0', 18);
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17Le", std::fabs(value));
        digits[0] = buffer[0];
        std::memcpy(digits + 1, buffer + 2, 17);
        point = std::atoi(buffer + 20) + 1;
    }
    auto digitAt = [&](int place) {
        const int index = point - 1 - place;
        return index >= 0 && index < 18 ? digits[index] : '0';
    };
    const int topPlace = (point > 1 ? point : 1) - 1;
    std::string kept;
    for (int place = topPlace; place >= -fractionPlaces; --place) kept += digitAt(place);
    if (digitAt(-fractionPlaces - 1) >= '5') {
        auto index = kept.size();
        while (index > 0 && kept[index - 1] == '9') kept[--index] = '0';
        if (index > 0)
            ++kept[index - 1];
        else
            kept.insert(kept.begin(), '1');
    }
    const auto fractionStart = kept.size() - static_cast<std::size_t>(fractionPlaces);
    std::string integerDigits = kept.substr(0, fractionStart);
    integerDigits.erase(0, integerDigits.find_first_not_of('0'));
    const std::string fractionDigits = kept.substr(fractionStart);
    const int digitPlaces = integerPlaces - (negative ? 1 : 0);
    const int excess = static_cast<int>(integerDigits.size()) - digitPlaces;
    if (integerDigits.empty() && digitPlaces >= 1) integerDigits.assign(1, '0');
    // Built piece by piece: a literal plus a temporary trips a false
    // -Wrestrict in GCC 12 at -O3.
    std::string body = negative ? "-" : "";
    body += integerDigits;
    body += '.';
    body += fractionDigits;
    const int width = integerPlaces + fractionPlaces + 1 + (excess > 0 ? excess : 0);
    if (static_cast<int>(body.size()) < width)
        body.insert(0, static_cast<std::size_t>(width) - body.size(), ' ');
    if (excess > 0) body.insert(0, 1, '%');
    return body;
}

}  // namespace kwref
#endif
