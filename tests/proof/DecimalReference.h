// SPDX-License-Identifier: MIT
#pragma once
// An exact reference for the number texts, on GMP's big integers and plain
// strings, sharing nothing with the production code: the exact decimal
// expansion of significand x 2^exponent, its rounding to 18 digits with ties
// to even, the masked field and the free format built from those digits.
#include <gmp.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace kwref {

// Adds one to the last digit; true on a carry out of the first (the string
// is then all zeros).
inline bool increment(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// Exact decimal digits of a finite non-zero value: |value| = 0.digits x 10^point.
struct Exact {
    std::string digits;
    int point;
};

inline Exact exactDigits(std::uint64_t significand, int exponent) {
    mpz_t n;
    mpz_init_set_ui(n, 0);
    mpz_import(n, 1, 1, sizeof significand, 0, 0, &significand);
    int tenPower = 0;
    if (exponent >= 0) {
        mpz_mul_2exp(n, n, static_cast<mp_bitcnt_t>(exponent));
    } else {
        mpz_t five;
        mpz_init(five);
        mpz_ui_pow_ui(five, 5, static_cast<unsigned long>(-exponent));
        mpz_mul(n, n, five);
        mpz_clear(five);
        tenPower = exponent;  // m / 2^k = m 5^k / 10^k
    }
    std::vector<char> buffer(mpz_sizeinbase(n, 10) + 2);
    mpz_get_str(buffer.data(), 10, n);
    mpz_clear(n);
    Exact exact{buffer.data(), 0};
    exact.point = static_cast<int>(exact.digits.size()) + tenPower;
    return exact;
}

// `count` significant digits, ties to even.
inline Exact rounded(Exact exact, std::size_t count) {
    std::string& d = exact.digits;
    if (d.size() <= count) {
        d.append(count - d.size(), '0');
        return exact;
    }
    const std::string rest = d.substr(count);
    d.resize(count);
    bool up;
    if (rest[0] != '5')
        up = rest[0] > '5';
    else if (rest.find_first_not_of('0', 1) != std::string::npos)
        up = true;
    else
        up = (d[count - 1] - '0') % 2 == 1;
    if (up && increment(d)) {
        d = "1" + std::string(count - 1, '0');
        ++exact.point;
    }
    return exact;
}

// 18 significant digits, ties to even: what the free format and the fields
// start from.
inline Exact eighteen(Exact exact) { return rounded(std::move(exact), 18); }

// The digits a decimal number text shows ("-0.0123", "1.5e+27", " 1E-7 "),
// in the form above without trailing zeros.
inline Exact digitsOfText(const std::string& text) {
    std::string mantissa = text.substr(text.find_first_of(".0123456789"));
    mantissa.erase(mantissa.find_last_not_of(' ') + 1);
    int exponent = 0;
    if (const auto e = mantissa.find_first_of("eE"); e != std::string::npos) {
        exponent = std::atoi(mantissa.c_str() + e + 1);
        mantissa.resize(e);
    }
    const auto dot = mantissa.find('.');
    int point = static_cast<int>(dot == std::string::npos ? mantissa.size() : dot) + exponent;
    if (dot != std::string::npos) mantissa.erase(dot, 1);
    const auto first = mantissa.find_first_not_of('0');
    if (first == std::string::npos) return {"", 1};
    point -= static_cast<int>(first);
    mantissa.erase(0, first);
    mantissa.erase(mantissa.find_last_not_of('0') + 1);
    return {mantissa, point};
}

// The field text from the digits of |value| (all of them, or the 18), half
// up at F places, laid out as the masks want.
inline std::string fieldFrom(const Exact& decimal, bool negative, bool zero, int integerPlaces,
                             int fractionPlaces, bool point) {
    // Every digit from the units (or the first digit) down to 10^-F, then the next.
    std::string kept;
    auto digitAt = [&](int place) {  // place 0 = units
        const int index = decimal.point - 1 - place;
        return !zero && index >= 0 && index < static_cast<int>(decimal.digits.size()) ? decimal.digits[index]
                                                                                      : '0';
    };
    const int top = zero ? 0 : std::max(decimal.point, 1) - 1;
    for (int place = top; place >= -fractionPlaces; --place) kept += digitAt(place);
    if (digitAt(-fractionPlaces - 1) >= '5' && increment(kept)) kept.insert(kept.begin(), '1');
    std::string integer = kept.substr(0, kept.size() - static_cast<std::size_t>(fractionPlaces));
    const std::string fraction = kept.substr(integer.size());
    integer.erase(0, integer.find_first_not_of('0'));
    const int places = integerPlaces - (negative ? 1 : 0);
    const int excess = static_cast<int>(integer.size()) - places;
    if (integer.empty() && places >= 1) integer.assign(1, '0');
    std::string body = (negative ? "-" : "") + integer + (point ? "." : "") + fraction;
    const int width = integerPlaces + fractionPlaces + (point ? 1 : 0) + (excess > 0 ? excess : 0);
    if (static_cast<int>(body.size()) < width)
        body.insert(0, static_cast<std::size_t>(width) - body.size(), ' ');
    return excess > 0 ? "%" + body : body;
}

// The free-format text with N digits.
inline std::string freeFrom(const Exact& eighteenDigits, bool negative, int n) {
    std::string kept = eighteenDigits.digits.substr(0, static_cast<std::size_t>(n));
    int point = eighteenDigits.point;
    if (eighteenDigits.digits[static_cast<std::size_t>(n)] >= '5' && increment(kept)) {
        kept.assign(1, '1').append(static_cast<std::size_t>(n - 1), '0');
        ++point;
    }
    while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
    const int count = static_cast<int>(kept.size());
    std::string text = negative ? "-" : " ";
    if (point >= count && point <= n)
        text += kept + std::string(static_cast<std::size_t>(point - count), '0');
    // Appended piece by piece: "." plus a temporary trips a false
    // -Wrestrict in GCC 12 at -O3.
    else if (point < count && count - point <= n && point > 0)
        text.append(kept, 0, static_cast<std::size_t>(point))
            .append(1, '.')
            .append(kept, static_cast<std::size_t>(point));
    else if (point < count && count - point <= n)
        text.append(1, '.').append(static_cast<std::size_t>(-point), '0').append(kept);
    else {
        text += kept[0];
        if (count > 1) text.append(1, '.').append(kept, 1);
        text += point - 1 >= 0 ? "E+" : "E-";
        text += std::to_string(std::abs(point - 1));
    }
    return text + " ";
}

}  // namespace kwref
