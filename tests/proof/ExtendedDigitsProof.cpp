// SPDX-License-Identifier: MIT
// The 21 digits of the extended values' exact texts, made in fixed-width
// integer arithmetic, against the GMP reference (exact expansion, then
// rounding to 21 digits with ties to even), written without any of the
// production code:
//  - random values: singles, differences of two singles, and full 64-bit
//    significands across and beyond the range the fixed-width way covers
//    (where it must decline, which is counted);
//  - values within a few units of the last place of a rounding tie of the
//    21st digit, exact ties among them, and ties after 21 nines, where
//    rounding up carries into a new first digit.
//
// Usage: kw_extended_digits_proof [--values N] [--ties N] [--processes P] [--seed S]
#include <gmp.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DecimalReference.h"
#include "Processes.h"
#include "ProofTools.h"
#include "numbers/Extended.h"
#include "numbers/ExtendedDigits.h"

namespace {

using kwref::anySingle;
using kwref::parseOption;
using kwref::Random;

using kw::Extended;
using kw::ExtendedBits;

struct Tally {
    std::uint64_t values = 0;
    std::uint64_t declined = 0;  // left to the general way
    std::uint64_t tieCases = 0;
    std::uint64_t exactTies = 0;
    std::uint64_t mismatches = 0;

    Tally& operator+=(const Tally& part) {
        values += part.values;
        declined += part.declined;
        tieCases += part.tieCases;
        exactTies += part.exactTies;
        mismatches += part.mismatches;
        return *this;
    }
};

// Where the compiler has no 128-bit integer of its own, every value takes
// the general way.
#if defined(__SIZEOF_INT128__)
constexpr bool fixedWidthBuilt = true;
#else
constexpr bool fixedWidthBuilt = false;
#endif

std::string digitsOf(kw::u128 n) {
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
        n /= 10;
    } while (n != 0);
    return text;
}

void check(std::uint64_t significand, int exponent, Tally& tally) {
    if (significand == 0) return;
    ++tally.values;
    // Every value through the whole way (the fixed-width one where it
    // reaches, else the general exact decimal); the count of declined values
    // shows how much the fixed-width way covered.
    kw::RoundedDigits unused;
    if (!kw::roundedExtendedDigits(significand, exponent, unused)) ++tally.declined;
    const kw::RoundedDigits fast = kw::extendedDigits(significand, exponent);
    const kwref::Exact expected = kwref::rounded(kwref::exactDigits(significand, exponent), 21);
    const std::string got = digitsOf(fast.digits);
    if (got != expected.digits || fast.point != expected.point) {
        if (++tally.mismatches <= 10)
            std::fprintf(stderr, "significand %llu exponent %d: got %s point %d, expected %s point %d\n",
                         static_cast<unsigned long long>(significand), exponent, got.c_str(), fast.point,
                         expected.digits.c_str(), expected.point);
    }
}

void checkValue(Extended value, Tally& tally) {
    const ExtendedBits bits = kw::binaryForm(value);
    if (bits.kind == ExtendedBits::Kind::finite) check(bits.significand, bits.exponent, tally);
}

// A single of a table's sizes, 10^-7 to 10^7.
float tableSizedSingle(Random& r) {
    const auto value =
        static_cast<float>(std::pow(10.0, -7 + 14 * static_cast<double>(r.next() % 1000000) / 1e6));
    return r.coin() ? -value : value;
}

void randomCase(Random& r, Tally& tally) {
    switch (r.below(5)) {
        case 0: return checkValue(Extended(anySingle(r)), tally);
        case 1: return checkValue(Extended(tableSizedSingle(r)) - Extended(tableSizedSingle(r)), tally);
        case 2: return checkValue(Extended(anySingle(r)) - Extended(anySingle(r)), tally);
        case 3: return check(r.next() | (1ull << 63), r.between(-200, 40) - 63, tally);
        default: return check(r.next() >> r.below(64), r.between(-140, 2), tally);  // also short significands
    }
}

// A full significand within a few units of (2D + 1)/2 x 10^-p, a tie of the
// 21st digit: sig = ((2D + 1) 2^(k-1)) / 10^p, k chosen for 64 bits.
void tieCase(Random& r, Tally& tally) {
    const int p = r.between(0, 38);
    mpz_t d, n, power, q, rem;
    mpz_inits(d, n, power, q, rem, nullptr);
    // D: 21 digits.
    const std::string digits = std::to_string(1 + r.next() % 9) + std::to_string(r.next() % 10000000000ull) +
                               std::to_string(r.next() % 10000000000ull);
    // All nines now and then: rounding up carries into a 22nd digit.
    const std::string twentyOne =
        r.below(8) == 0
            ? std::string(21, '9')
            : (digits + std::string(21 - std::min<std::size_t>(21, digits.size()), '0')).substr(0, 21);
    mpz_set_str(d, twentyOne.c_str(), 10);
    mpz_mul_ui(n, d, 2);
    mpz_add_ui(n, n, 1);
    mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(p));
    // (2D+1) / 10^p x 2^(k-1) has 64 bits.
    const long bitsOfRatio =
        static_cast<long>(mpz_sizeinbase(n, 2)) - static_cast<long>(mpz_sizeinbase(power, 2));
    long k = 64 - bitsOfRatio;
    if (k < 2 || k > 400) {
        mpz_clears(d, n, power, q, rem, nullptr);
        return;
    }
    mpz_mul_2exp(q, n, static_cast<mp_bitcnt_t>(k - 1));
    if (mpz_cmp(q, power) >= 0) {
        mpz_tdiv_q(q, q, power);
        if (mpz_sizeinbase(q, 2) > 64) --k;  // one bit too many
    }
    mpz_mul_2exp(n, n, static_cast<mp_bitcnt_t>(k - 1));
    mpz_tdiv_qr(q, rem, n, power);
    const bool exact = mpz_sgn(rem) == 0;
    std::uint64_t significand = 0;
    if (mpz_sizeinbase(q, 2) <= 64) {
        mpz_export(&significand, nullptr, -1, sizeof significand, 0, 0, q);
        significand += static_cast<std::uint64_t>(exact && r.coin() ? 0 : r.between(-3, 3));
        ++tally.tieCases;
        if (exact) ++tally.exactTies;
        check(significand, static_cast<int>(-k), tally);
    }
    mpz_clears(d, n, power, q, rem, nullptr);
}

using Options = kwref::CountedRun;

void runShare(const Options& options, unsigned index, Tally& tally) {
    auto share = [&](std::uint64_t total) {
        return total / options.processes + (index < total % options.processes);
    };
    Random r{options.seed * 0x100000001B3ull + index};
    for (std::uint64_t i = share(options.values); i > 0; --i) randomCase(r, tally);
    for (std::uint64_t i = share(options.ties); i > 0; --i) tieCase(r, tally);
}

}  // namespace

int main(int argc, char** argv) {
    Options options{1000000, 100000, 6, 21};
    if (!kwref::readCountedRun(argc, argv, options)) return 2;
    const auto [total, complete, seconds] = kwref::totalInProcesses<Tally>(
        options.processes, [&](unsigned p, Tally& tally) { runShare(options, p, tally); });
    std::printf(
        "values %llu (left to the general way %llu; near a tie %llu, exact ties %llu)\n",
        static_cast<unsigned long long>(total.values), static_cast<unsigned long long>(total.declined),
        static_cast<unsigned long long>(total.tieCases), static_cast<unsigned long long>(total.exactTies));
    kwref::printRunLine(options, total.mismatches, seconds);
    // Most cases must take the fixed-width way, ties too, or nothing was proven.
    const bool passed = complete && total.mismatches == 0 &&
                        (!fixedWidthBuilt || total.declined * 2 < total.values) &&
                        (options.ties < 1000 || (total.tieCases * 2 > options.ties && total.exactTies > 0));
    std::printf("%s\n", passed ? "PASSED" : "FAILED");
    return passed ? 0 : 1;
}
