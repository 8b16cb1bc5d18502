// SPDX-License-Identifier: MIT
// parseNumber + storeDecimal on arbitrary reply texts. A second, plain reader
// works out the decimal the text denotes; GMP then checks exactly that the
// stored single is that decimal rounded to nearest (ties to even), or that
// the store raised the overflow error when the decimal is beyond the range.
#include <gmp.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "base/Failure.h"
#include "numbers/KnownShortest.h"
#include "numbers/NumberParse.h"
#include "numbers/PlainDecimal.h"

namespace {

// The decimal a reply denotes: 0.digits x 10^point, or a whole number.
struct Decimal {
    bool negative = false;
    std::string digits;  // significant digits, at most 18, no leading zero
    long long point = 0;
    bool saturated = false;
    std::size_t stop = 0;
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

Decimal readBased(const std::string& text, std::size_t i) {
    Decimal d;
    int base = 8;
    if (i < text.size()) {
        const char c = text[i];
        if (c == 'H' || c == 'h')
            base = 16, ++i;
        else if (c == 'B' || c == 'b')
            base = 2, ++i;
        else if (c == 'O' || c == 'o' || c == 'Q' || c == 'q')
            ++i;
    }
    const std::string valid = std::string("0123456789ABCDEF").substr(0, static_cast<std::size_t>(base));
    const std::string validLower = std::string("0123456789abcdef").substr(0, static_cast<std::size_t>(base));
    std::string number;
    while (i < text.size() &&
           (valid.find(text[i]) != std::string::npos || validLower.find(text[i]) != std::string::npos)) {
        number += text[i++];
    }
    d.stop = i;
    long value = 0;
    for (char c : number) {
        const auto pos = valid.find(c) != std::string::npos ? valid.find(c) : validLower.find(c);
        value = value * base + static_cast<long>(pos);
        if (value > 65535) break;
    }
    if (number.empty() || value > 65535) return d;
    if (value > 32767) value -= 65536;
    d.negative = value < 0;
    d.digits = std::to_string(value < 0 ? -value : value);
    if (d.digits == "0") d.digits.clear();
    d.point = static_cast<long long>(d.digits.size());
    return d;
}

Decimal readDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && blank(text[i])) ++i;
    if (i < text.size() && text[i] == '&') return readBased(text, i + 1);
    Decimal d;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::string before, after;
    bool seenPoint = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '.' && !seenPoint)
            seenPoint = true;
        else if (c >= '0' && c <= '9')
            (seenPoint ? after : before) += c;
        else
            break;
        ++i;
    }
    long long exponent = 0;
    if (i < text.size() && std::string("EeDd").find(text[i]) != std::string::npos) {
        ++i;
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) exponentNegative = text[i++] == '-';
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            exponent = std::min(9999LL, exponent * 10 + (text[i++] - '0'));
        }
        if (exponentNegative) exponent = -exponent;
    }
    d.stop = i;
    if (before.empty() && after.empty()) return d;  // no digit: plain zero
    d.negative = negative;
    const std::string all = before + after;
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) return d;  // a zero, signed as typed
    d.digits = all.substr(first, 18);
    d.point = static_cast<long long>(before.size()) - static_cast<long long>(first) + exponent;
    if (d.point >= 4933) d.saturated = true;
    if (d.point <= -4933) d.digits.clear();
    return d;
}

// Exact rational of the decimal.
void exactValue(const Decimal& d, mpq_t out) {
    mpz_t num, den;
    mpz_init_set_str(num, d.digits.c_str(), 10);
    mpz_init_set_ui(den, 1);
    const long long scale = d.point - static_cast<long long>(d.digits.size());
    if (scale >= 0) {
        mpz_t p;
        mpz_init(p);
        mpz_ui_pow_ui(p, 10, static_cast<unsigned long>(scale));
        mpz_mul(num, num, p);
        mpz_clear(p);
    } else {
        mpz_ui_pow_ui(den, 10, static_cast<unsigned long>(-scale));
    }
    if (d.negative) mpz_neg(num, num);
    mpq_set_num(out, num);
    mpq_set_den(out, den);
    mpq_canonicalize(out);
    mpz_clear(num);
    mpz_clear(den);
}

void setFloat(mpq_t out, float f) { mpq_set_d(out, static_cast<double>(f)); }

// Is `f` the single nearest to `x` (ties to the even significand)?
bool isNearestSingle(const mpq_t x, float f) {
    if (!std::isfinite(f)) return false;
    mpq_t fq, gq, dist, other;
    mpq_inits(fq, gq, dist, other, nullptr);
    setFloat(fq, f);
    mpq_sub(dist, x, fq);
    mpq_abs(dist, dist);
    bool nearest = true;
    for (float toward : {-INFINITY, INFINITY}) {
        const float g = std::nextafter(f, toward);
        if (!std::isfinite(g)) continue;  // beyond FLT_MAX: the overflow check covers it
        setFloat(gq, g);
        mpq_sub(other, x, gq);
        mpq_abs(other, other);
        const int cmp = mpq_cmp(dist, other);
        if (cmp > 0) nearest = false;
        if (cmp == 0) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            if (bits & 1) nearest = false;
        }
    }
    mpq_clears(fq, gq, dist, other, nullptr);
    return nearest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const kw::ParsedNumber parsed = kw::parseNumber(text);
    const Decimal expected = readDecimal(text);
    const std::string shown = "text \"" + text.substr(0, 200) + "\"";
    if (parsed.stop != expected.stop) kwfuzz::fail("stop position", shown.c_str());
    // The plain decimals' reader, where it reads the text, reads it alike.
    if (kw::ParsedNumber plain; kw::readPlainDecimal(text, plain)) {
        if (plain.negative != parsed.negative || plain.significand != parsed.significand ||
            plain.exponent != parsed.exponent || plain.saturated != parsed.saturated ||
            plain.hasDigits != parsed.hasDigits || plain.stop != parsed.stop || plain.stop != text.size())
            kwfuzz::fail("plain decimal", shown.c_str());
    }

    float stored = 0;
    bool overflow = false;
    try {
        stored = kw::storeDecimal(parsed);
        // Where the quick store serves, the exact one must agree bit for bit:
        // the checks below then hold for both.
        if (const std::optional<float> quick = kw::storeDecimalQuickly(parsed)) {
            const float exact = kw::storeDecimalExactly(parsed);
            if (std::memcmp(&exact, &*quick, sizeof exact) != 0) kwfuzz::fail("quick store", shown.c_str());
        }
    } catch (const kw::Failure& failure) {
        if (failure.errorNumber() != kw::error::overflow) kwfuzz::fail("error number", shown.c_str());
        overflow = true;
    }

    // A text taken as the shortest text of what it stored must be that text
    // (the shortest text is the C++ library's: the same bytes, tested).
    if (!overflow && kw::isShortestSingleText(text, stored)) {
        char shortest[64];
        const auto end = std::to_chars(shortest, shortest + sizeof shortest, stored).ptr;
        if (text != std::string_view(shortest, static_cast<std::size_t>(end - shortest)))
            kwfuzz::fail("shortest text", shown.c_str());
    }

    if (expected.saturated) {
        if (overflow || stored != (expected.negative ? -0x1p127f : 0x1p127f))
            kwfuzz::fail("2^127", shown.c_str());
        return 0;
    }
    if (expected.digits.empty()) {
        if (overflow || stored != 0 || std::signbit(stored) != expected.negative)
            kwfuzz::fail("zero", shown.c_str());
        return 0;
    }

    mpq_t x, threshold, magnitude;
    mpq_inits(x, threshold, magnitude, nullptr);
    exactValue(expected, x);
    // FLT_MAX + half its last place: from there on the nearest is infinity.
    mpq_set_d(threshold, 0x1.ffffffp127);
    mpq_abs(magnitude, x);
    const bool beyond = mpq_cmp(magnitude, threshold) >= 0;
    const bool good = beyond ? overflow
                             : (!overflow && isNearestSingle(x, stored) &&
                                (stored != 0 || std::signbit(stored) == expected.negative));
    mpq_clears(x, threshold, magnitude, nullptr);
    if (!good) kwfuzz::fail(beyond ? "overflow expected" : "nearest single", shown.c_str());
    return 0;
}
