// SPDX-License-Identifier: MIT
// The masked fields (and the free format) against a reference built on GMP's
// exact big integers, written without any of the production code:
//  - random values across field shapes, magnitudes and signs: singles,
//    differences of two singles, and full 64-bit extended values;
//  - differences of two singles within a few units of the last place of a
//    rounding tie of each field, including the ones where rounding to 18
//    digits first and then to the field gives another text than rounding
//    the exact value once (these are counted);
//  - the two extended values beside every power of ten of the normal range,
//    of both signs, in the free format, in the CSV's extended text (its 21
//    digits) up to 10^+-1000, and in every table field for the powers a
//    field shows: the ones just below round to 18 digits with a new leading
//    digit, and the point must move with it.
//
// Usage: kw_field_proof [--values N] [--ties N] [--processes P] [--seed S]
#include <gmp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "NumberTexts.h"
#include "numbers/Extended.h"
#include "base/Failure.h"
#include "numbers/FreeFormat.h"
#include "numbers/Mask.h"
#include "DecimalReference.h"
#include "Processes.h"
#include "ProofTools.h"

namespace {

using namespace kwref;
using kw::Extended;
using kw::ExtendedBits;
using Kind = ExtendedBits::Kind;

struct Shape {
    int integerPlaces, fractionPlaces;
    bool point;
    std::string mask() const {
        return std::string(static_cast<std::size_t>(integerPlaces), '#') + (point ? "." : "") +
               std::string(static_cast<std::size_t>(fractionPlaces), '#');
    }
};

// The four field shapes of the two table masks.
const Shape tableShapes[] = {{6, 3, true}, {7, 4, true}, {4, 4, true}, {3, 6, true}};

Shape randomShape(Random& r) {
    if (r.below(3)) return tableShapes[r.below(4)];
    Shape s{r.between(0, 9), r.between(0, 9), true};
    if (s.fractionPlaces == 0) s.point = r.coin();
    if (s.integerPlaces == 0 && s.fractionPlaces == 0) s.integerPlaces = 1;
    if (s.integerPlaces == 0) s.point = true;  // ".##" is a field, "##" after nothing too
    return s;
}

// ---- the checks

struct Tally {
    std::uint64_t fields = 0, freeTexts = 0, tieCases = 0, doubleRoundingCases = 0, besidePowers = 0,
                  besidePowerFields = 0, extendedTexts = 0, mismatches = 0, reported = 0;

    // What each process reported stays its own.
    Tally& operator+=(const Tally& part) {
        fields += part.fields;
        freeTexts += part.freeTexts;
        tieCases += part.tieCases;
        doubleRoundingCases += part.doubleRoundingCases;
        besidePowers += part.besidePowers;
        besidePowerFields += part.besidePowerFields;
        extendedTexts += part.extendedTexts;
        mismatches += part.mismatches;
        return *this;
    }
};

std::string describe(Extended value) {
    const ExtendedBits b = kw::binaryForm(value);
    char text[96];
    std::snprintf(text, sizeof text, "%s0x%016llx*2^%d", b.negative ? "-" : "+",
                  static_cast<unsigned long long>(b.significand), b.exponent);
    return text;
}

void fail(Tally& tally, const std::string& what) {
    ++tally.mismatches;
    if (tally.reported++ < 20) std::printf("MISMATCH %s\n", what.c_str());
    std::fflush(stdout);
}

// Returns true when rounding the exact value once would give another text.
bool checkField(const Shape& shape, Extended value, Tally& tally) {
    const ExtendedBits bits = kw::binaryForm(value);
    const bool zero = bits.kind == Kind::zero;
    const Exact exact = zero ? Exact{"0", 1} : exactDigits(bits.significand, bits.exponent);
    const std::string expected = fieldFrom(zero ? exact : eighteen(exact), bits.negative && !zero, zero,
                                           shape.integerPlaces, shape.fractionPlaces, shape.point);
    kw::FieldMask mask;
    mask.useMask(shape.mask());
    const kw::Text got = mask.formatField(value);
    ++tally.fields;
    if (got != expected)
        fail(tally, "field " + shape.mask() + " value " + describe(value) + " got \"" + got +
                        "\" expected \"" + expected + "\"");
    if (zero) return false;
    return fieldFrom(exact, bits.negative, false, shape.integerPlaces, shape.fractionPlaces, shape.point) !=
           expected;
}

void checkFree(Extended value, Tally& tally) {
    const ExtendedBits bits = kw::binaryForm(value);
    if (bits.kind != Kind::finite) return;
    for (int n : {7, 16}) {
        const std::string expected =
            freeFrom(eighteen(exactDigits(bits.significand, bits.exponent)), bits.negative, n);
        const kw::Text got = kw::freeFormat(value, n);
        ++tally.freeTexts;
        if (got != expected)
            fail(tally, "free format " + std::to_string(n) + " value " + describe(value) + " got \"" + got +
                            "\" expected \"" + expected + "\"");
    }
}

// The CSV's text of an extended value: its exact value to 21 digits, ties to
// even, trailing zeros dropped.
void checkExtendedText(Extended value, Tally& tally) {
    const ExtendedBits bits = kw::binaryForm(value);
    Exact expected = rounded(exactDigits(bits.significand, bits.exponent), 21);
    expected.digits.erase(expected.digits.find_last_not_of('0') + 1);
    const kw::Text got = kw::extendedText(value);
    const Exact shown = digitsOfText(got);
    ++tally.extendedTexts;
    if (shown.digits != expected.digits || shown.point != expected.point || (got[0] == '-') != bits.negative)
        fail(tally, "extended text value " + describe(value) + " got \"" + got + "\" expected 0." +
                        expected.digits + "e" + std::to_string(expected.point));
}

// A single of the size a field shows: 10^-F/10 to 10^(I+2).
float fieldSizedSingle(Random& r, const Shape& shape) {
    const double exponent =
        -shape.fractionPlaces - 1 +
        (shape.integerPlaces + shape.fractionPlaces + 3) * static_cast<double>(r.next() % 1000000) / 1e6;
    const auto value = static_cast<float>(std::pow(10.0, exponent));
    return r.coin() ? -value : value;
}

Extended fromBits(const ExtendedBits& bits) {
#if KW_NATIVE_EXTENDED
    return kw::nativeFromBits(bits);
#else
    return kw::PortableExtended::fromBits(bits);
#endif
}

Extended randomValue(Random& r, const Shape& shape) {
    switch (r.below(5)) {
        case 0: return Extended(anySingle(r));
        case 1: return Extended(fieldSizedSingle(r, shape));
        case 2: return Extended(fieldSizedSingle(r, shape)) - Extended(fieldSizedSingle(r, shape));
        case 3: return Extended(anySingle(r)) - Extended(anySingle(r));
        default: {  // a full 64-bit significand of field size
            return fromBits({Kind::finite, r.coin(), r.between(-40, 30) - 63, r.next() | (1ull << 63)});
        }
    }
}

// A difference of two singles a few units of b's last place from a tie of
// the field: (j + 1/2) 10^-F.
Extended nearTie(Random& r, const Shape& shape) {
    const int digits = std::max(1, std::min(8, shape.integerPlaces - 1 + shape.fractionPlaces));
    const double unit = std::pow(10.0, -shape.fractionPlaces);
    if (r.below(3) == 0) {
        // Every odd multiple of 2^-(F+1) is a tie, (j + 1/2) 10^-F with
        // 2j + 1 = odd x 5^F, and a single when the odd number has 24 bits.
        // Less a tiny single, the exact value lies just beside the tie while
        // its 18 digits may lie on it.
        const double odd = static_cast<double>(2 * (r.next() % (1u << 23)) + 1);
        const auto a = static_cast<float>(std::ldexp(odd, -(shape.fractionPlaces + 1)));
        float b =
            r.below(4) ? std::ldexp(static_cast<float>(r.between(1, 1 << 23)), r.between(-149, -40)) : 0.0f;
        if (r.coin()) b = -b;
        return Extended(r.coin() ? a : -a) - Extended(b);
    }
    const auto j = static_cast<double>(r.next() % static_cast<std::uint64_t>(std::pow(10.0, digits)));
    const double tie = (j + 0.5) * unit * (r.coin() ? 1 : -1);
    // a anywhere up to a million times the tie; b the single nearest a - tie, give or take a few units.
    const double scale = std::pow(10.0, r.between(0, 6));
    const auto a = static_cast<float>(tie * (1 + scale * static_cast<double>(r.next() % 1000) / 1000.0) *
                                      (r.coin() ? 1 : -1));
    float b = static_cast<float>(static_cast<double>(a) - tie);
    for (int k = r.between(-3, 3); k != 0; k += k > 0 ? -1 : 1)
        b = std::nextafter(b, k > 0 ? INFINITY : -INFINITY);
    return Extended(a) - Extended(b);
}

// The largest extended value below 10^k and the smallest above it, worked
// out on GMP: 10^k = (q + r) x 2^e with q of 64 bits and 0 <= r < 1.
struct Beside {
    ExtendedBits below, above;
};

Beside besidePowerOfTen(int k) {
    mpz_t ten, q, r;
    mpz_inits(ten, q, r, nullptr);
    mpz_ui_pow_ui(ten, 10, static_cast<unsigned long>(k < 0 ? -k : k));
    const int length = static_cast<int>(mpz_sizeinbase(ten, 2));
    int e;
    if (k < 0) {  // 2^(length + 63) / 10^-k lies in (2^63, 2^64)
        e = -(length + 63);
        mpz_set_ui(q, 1);
        mpz_mul_2exp(q, q, static_cast<mp_bitcnt_t>(length + 63));
        mpz_tdiv_qr(q, r, q, ten);
    } else if (length <= 64) {
        e = length - 64;
        mpz_mul_2exp(q, ten, static_cast<mp_bitcnt_t>(-e));
    } else {
        e = length - 64;
        mpz_fdiv_q_2exp(q, ten, static_cast<mp_bitcnt_t>(e));
        mpz_fdiv_r_2exp(r, ten, static_cast<mp_bitcnt_t>(e));
    }
    std::uint64_t m = 0;
    mpz_export(&m, nullptr, 1, sizeof m, 0, 0, q);
    const bool exact = mpz_sgn(r) == 0;
    mpz_clears(ten, q, r, nullptr);
    Beside beside{{Kind::finite, false, e, exact ? m - 1 : m}, {Kind::finite, false, e, m + 1}};
    if (beside.below.significand < (1ull << 63)) beside.below = {Kind::finite, false, e - 1, ~0ull};
    if (beside.above.significand == 0) beside.above = {Kind::finite, false, e + 1, 1ull << 63};
    return beside;
}

// Every power of ten whose neighbours are normal extended values. The
// extended text's digits cost time quadratic in the exponent; up to 10^1000
// there are 15 powers whose neighbour below has 21 digits that round up to
// the power itself (10^123 is the first).
constexpr int lowestPower = -4931, highestPower = 4931, widestExtendedText = 1000;

void checkBesidePowers(unsigned index, unsigned processes, Tally& tally) {
    for (int k = lowestPower + static_cast<int>(index); k <= highestPower; k += static_cast<int>(processes)) {
        const Beside beside = besidePowerOfTen(k);
        for (ExtendedBits bits : {beside.below, beside.above}) {
            for (bool negative : {false, true}) {
                bits.negative = negative;
                const Extended value = fromBits(bits);
                ++tally.besidePowers;
                checkFree(value, tally);
                if (k >= -widestExtendedText && k <= widestExtendedText) checkExtendedText(value, tally);
                if (k < -8 || k > 8) continue;
                for (const Shape& shape : tableShapes) {
                    checkField(shape, value, tally);
                    ++tally.besidePowerFields;
                }
            }
        }
    }
}

using Options = kwref::CountedRun;

void runShare(const Options& options, unsigned index, Tally& tally) {
    auto share = [&](std::uint64_t total) {
        return total / options.processes + (index < total % options.processes);
    };
    Random r{options.seed * 0x100000001B3ull + index};
    for (std::uint64_t i = share(options.values); i > 0; --i) {
        const Shape shape = randomShape(r);
        const Extended value = randomValue(r, shape);
        checkField(shape, value, tally);
        if ((i & 7) == 0) checkFree(value, tally);
    }
    for (std::uint64_t i = share(options.ties); i > 0; --i) {
        const Shape& shape = tableShapes[i % 4];
        const Extended value = nearTie(r, shape);
        ++tally.tieCases;
        if (checkField(shape, value, tally)) ++tally.doubleRoundingCases;
    }
    checkBesidePowers(index, options.processes, tally);
}

}  // namespace

int main(int argc, char** argv) {
    Options options{1000000, 100000, 6, 15};
    if (!kwref::readCountedRun(argc, argv, options)) return 2;
    const auto [total, complete, seconds] = kwref::totalInProcesses<Tally>(
        options.processes, [&](unsigned p, Tally& tally) { runShare(options, p, tally); });
    std::printf(
        "fields %llu (of them near a tie %llu, where two roundings differ from one %llu), free texts %llu\n",
        static_cast<unsigned long long>(total.fields), static_cast<unsigned long long>(total.tieCases),
        static_cast<unsigned long long>(total.doubleRoundingCases),
        static_cast<unsigned long long>(total.freeTexts));
    std::printf("beside powers of ten %llu values, %llu fields and %llu extended texts of them\n",
                static_cast<unsigned long long>(total.besidePowers),
                static_cast<unsigned long long>(total.besidePowerFields),
                static_cast<unsigned long long>(total.extendedTexts));
    kwref::printRunLine(options, total.mismatches, seconds);
    const std::uint64_t besideCount = 4ull * (highestPower - lowestPower + 1);
    const std::uint64_t extendedTextCount = 4ull * (2 * widestExtendedText + 1);
    const bool passed = complete && total.mismatches == 0 && total.besidePowers == besideCount &&
                        total.extendedTexts == extendedTextCount &&
                        total.fields == options.values + options.ties + total.besidePowerFields &&
                        (options.ties < 1000 || total.doubleRoundingCases > 0);
    std::printf("%s\n", passed ? "PASSED" : "FAILED");
    return passed ? 0 : 1;
}
