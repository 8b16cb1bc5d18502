// SPDX-License-Identifier: MIT
// Checks the number texts against every single-precision value:
//  - freeFormat(value, 7) against a plain reference built on exact big-integer
//    decimal expansions (GMP), written without any of the production code;
//  - the shortest decimal text of every finite single, read by parseNumber and
//    stored by storeDecimal, gives back the same bits, by the quick store and
//    the exact one wherever the quick one serves;
//  - the program's shortest text of every single (integer digits where they
//    serve) against the library's std::to_chars, and of its negation, and
//    of every whole number below 2^24 in every run;
//  - formatField in the four field shapes of the table masks against the
//    GMP reference of tests/proof/DecimalReference.h.
//
// Usage: kw_exhaustive_numbers [--start N] [--end N] [--stride S] [--threads T]
// Patterns start, start + S, ... below end (default: all 2^32, stride 1).
#include <gmp.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Failure.h"
#include "numbers/ExactText.h"
#include "numbers/FreeFormat.h"
#include "numbers/Mask.h"
#include "numbers/NumberParse.h"
#include "../proof/DecimalReference.h"

namespace {

// ---- the reference: exact digits, then the layout rules written out plainly

// 5^k for every k a single needs (down to 2^-149).
struct PowersOfFive {
    // Indexed by the negated power of two, which reaches 149 for subnormals and for the smallest
    // normal exponent (1 - 150), so 150 entries cover every single.
    mpz_t power[150];
    PowersOfFive() {
        for (unsigned k = 0; k < 150; ++k) {
            mpz_init(power[k]);
            mpz_ui_pow_ui(power[k], 5, k);
        }
    }
    ~PowersOfFive() {
        for (auto& p : power) mpz_clear(p);
    }
};
// Built before main runs and only read afterwards, so all workers can share it without a lock.
const PowersOfFive fives;

class Reference {
   public:
    Reference() { mpz_init(number_); }
    ~Reference() { mpz_clear(number_); }
    // An mpz_t holds a pointer to its digits, so a copied Reference would clear the same memory
    // twice.
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    // The free-format text of a finite, non-zero single with 7 digits.
    std::string freeFormat7(float value) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
        const bool negative = bits >> 31;
        const int biased = static_cast<int>((bits >> 23) & 0xFF);
        std::uint32_t mantissa = bits & 0x7FFFFF;
        int twoPower;  // value = mantissa x 2^twoPower
        // Subnormals have no hidden bit and share the exponent of biased value 1, hence -149 and
        // not -150.
        if (biased == 0) {
            twoPower = -149;
        } else {
            // Restores the hidden leading bit. 1.0 has biased exponent 127, so it becomes 0x800000
            // x 2^-23.
            mantissa |= 0x800000;
            twoPower = biased - 150;
        }
        // Both zeros leave here, so -0 also gets the blank in place of a sign. The layout below
        // needs a non-zero first digit.
        if (mantissa == 0) return " 0 ";

        // Exact decimal: digits x 10^tenPower.
        mpz_set_ui(number_, mantissa);
        // Example: 0.5 is 2^23 x 2^-24, which becomes the integer 5 x 10^23 with tenPower -24. Its
        // 24 digits then give point 0, that is 0.5 x 10^0.
        int tenPower = 0;
        if (twoPower >= 0) {
            mpz_mul_2exp(number_, number_, static_cast<mp_bitcnt_t>(twoPower));
        } else {
            // m / 2^k = m * 5^k / 10^k
            mpz_mul(number_, number_, fives.power[-twoPower]);
            tenPower = twoPower;
        }
        // The longest integer is just under 2^24 x 5^149, which has 112 digits, so 200 characters
        // also hold the terminator.
        char buffer[200];
        mpz_get_str(buffer, 10, number_);
        std::string digits = buffer;
        // P: the place of the first digit; |value| = 0.digits x 10^P
        int point = static_cast<int>(digits.size()) + tenPower;

        // 18 significant digits, ties to even.
        if (digits.size() < 18) digits.append(18 - digits.size(), '0');
        // The point was taken from the unpadded length, and zeros appended to a fraction 0.digits
        // leave its value alone, so padding needs no correction.
        if (digits.size() > 18) {
            const std::string rest = digits.substr(18);
            digits.resize(18);
            // An exact tie is a 5 followed by zeros only; then the last kept digit goes up only if
            // it is odd.
            bool up;
            if (rest[0] > '5')
                up = true;
            else if (rest[0] < '5')
                up = false;
            else if (rest.find_first_not_of('0', 1) != std::string::npos)
                up = true;
            else
                up = (digits[17] - '0') % 2 == 1;
            // A carry out of all nines turns 0.99...9 x 10^P into 0.1 x 10^(P+1), so the point
            // moves along with the digits.
            if (up && kwref::increment(digits)) {
                digits = "1" + std::string(17, '0');
                ++point;
            }
        }

        // 7 digits, half up on the eighth alone.
        std::string kept = digits.substr(0, 7);
        // This second rounding works on the 18-digit result, not on the exact value, and ignores
        // the ninth digit onwards: 12345674999 keeps 1234567, while 12345675 gives 1234568.
        // Merging the two roundings would change some texts.
        if (digits[7] >= '5' && kwref::increment(kept)) {
            kept = "1000000";
            ++point;
        }
        while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
        // Trailing zeros are gone by now, so count can be below 7, and the choice of layout
        // depends on it as well as on point.
        const int count = static_cast<int>(kept.size());

        std::string text = negative ? "-" : " ";
        // Whole numbers of up to 7 places: 1200 has kept "12" and point 4, so two zeros are put
        // back. 10000000 has point 8 and falls through to 1E+7.
        if (point >= count && point <= 7) {
            text += kept + std::string(static_cast<std::size_t>(point - count), '0');
        } else if (point < count && count - point <= 7) {
            // count - point is the number of decimals, at most 7 here. 0.0001 keeps "1" with point
            // -3, so 4 decimals give .0001; 0.0001234567 would need 10 and becomes 1.234567E-4.
            if (point > 0) {
                text += kept.substr(0, static_cast<std::size_t>(point)) + "." +
                        kept.substr(static_cast<std::size_t>(point));
            } else {
                text += "." + std::string(static_cast<std::size_t>(-point), '0') + kept;
            }
        } else {
            text += kept.substr(0, 1);
            if (count > 1) text += "." + kept.substr(1);
            // The mantissa is written d.ddd, not 0.dddd, so the power is one less than point.
            const int power = point - 1;
            text += power >= 0 ? "E+" : "E-";
            text += std::to_string(std::abs(power));
        }
        return text + " ";
    }

   private:
    mpz_t number_;
};

// ---- the run

struct Options {
    std::uint64_t start = 0;
    // Exclusive, and 64 bits wide because 2^32 itself does not fit in 32.
    std::uint64_t end = 1ull << 32;
    std::uint64_t stride = 1;
    // Zero means one thread per hardware thread, settled in main.
    unsigned threads = 0;
};

struct Totals {
    std::atomic<std::uint64_t> finite{0};
    std::atomic<std::uint64_t> formatMismatches{0};
    std::atomic<std::uint64_t> parseMismatches{0};
    std::atomic<std::uint64_t> fieldMismatches{0};
    std::atomic<std::uint64_t> shortestMismatches{0};
    std::mutex reportMutex;
    int reported = 0;

    void report(const char* what, std::uint32_t bits, const std::string& detail) {
        std::lock_guard<std::mutex> lock(reportMutex);
        // Only the first 40 mismatches are printed; the callers have already counted each one, so
        // the totals stay complete.
        if (reported++ < 40) std::printf("MISMATCH %s bits=0x%08x %s\n", what, bits, detail.c_str());
    }
};

void checkShortest(std::uint32_t bits, Totals& totals) {
    const float value = std::bit_cast<float>(bits);
    char wanted[64], got[kw::longestSingleText];
    char* const wantedEnd = std::to_chars(wanted, wanted + sizeof wanted, value).ptr;
    char* const gotEnd = kw::writeShortestSingleText(value, got);
    const std::string expected(wanted, wantedEnd), made(got, gotEnd);
    if (made != expected) {
        ++totals.shortestMismatches;
        totals.report("shortest", bits, "got \"" + made + "\" expected \"" + expected + "\"");
    }
}

// Every whole number below 2^24 and its negation, whatever the patterns
// asked for: a stride passes over most of them, and they have a way of
// their own.
void checkWholeNumbers(Totals& totals) {
    for (std::uint32_t whole = 0; whole < (1u << 24); ++whole) {
        const float value = static_cast<float>(whole);
        checkShortest(std::bit_cast<std::uint32_t>(value), totals);
        checkShortest(std::bit_cast<std::uint32_t>(-value), totals);
    }
}

void checkPattern(std::uint32_t bits, Reference& reference, Totals& totals, std::uint64_t& finiteCount) {
    checkShortest(bits, totals);                // infinities and NaNs too
    if (((bits >> 23) & 0xFF) == 0xFF) return;  // infinities and NaNs
    ++finiteCount;
    const float value = std::bit_cast<float>(bits);

    const std::string expected = reference.freeFormat7(value);
    std::string got;
    try {
        got = kw::freeFormat(value, 7);
    } catch (const kw::Failure& failure) {
        got = "<error " + std::to_string(failure.errorNumber()) + ">";
    }
    if (got != expected) {
        ++totals.formatMismatches;
        totals.report("freeFormat", bits, "got \"" + got + "\" expected \"" + expected + "\"");
    }

    // The four field shapes of the table masks: ######.### #######.#### ####.#### ###.######
    static const int shapes[4][2] = {{6, 3}, {7, 4}, {4, 4}, {3, 6}};
    const bool zero = (bits & 0x7FFFFFFF) == 0;
    const std::uint64_t mantissa = (bits & 0x7FFFFF) | (((bits >> 23) & 0xFF) ? 0x800000 : 0);
    const int twoPower = ((bits >> 23) & 0xFF) ? static_cast<int>((bits >> 23) & 0xFF) - 150 : -149;
    const kwref::Exact digits =
        zero ? kwref::Exact{"0", 1} : kwref::eighteen(kwref::exactDigits(mantissa, twoPower));
    for (const auto& shape : shapes) {
        const std::string wanted =
            kwref::fieldFrom(digits, !zero && (bits >> 31), zero, shape[0], shape[1], true);
        kw::FieldMask mask;
        mask.useMask(std::string(static_cast<std::size_t>(shape[0]), '#') + "." +
                     std::string(static_cast<std::size_t>(shape[1]), '#'));
        const std::string field = mask.formatField(value);
        if (field != wanted) {
            ++totals.fieldMismatches;
            totals.report("formatField", bits, "got \"" + field + "\" expected \"" + wanted + "\"");
        }
    }

    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    *result.ptr = '\0';
    std::uint32_t back = 0;
    std::string problem;
    try {
        const kw::ParsedNumber parsed = kw::parseNumber(text);
        back = std::bit_cast<std::uint32_t>(kw::storeDecimal(parsed));
        // Both ways of storing, where the quick one serves: the round trip
        // holds for each.
        if (kw::storeDecimalQuickly(parsed)) {
            const auto exact = std::bit_cast<std::uint32_t>(kw::storeDecimalExactly(parsed));
            if (exact != back) problem = " exactly as 0x" + std::to_string(exact);
        }
    } catch (const kw::Failure& failure) {
        problem = " error " + std::to_string(failure.errorNumber());
    }
    if (!problem.empty() || back != bits) {
        ++totals.parseMismatches;
        char detail[160];
        std::snprintf(detail, sizeof detail, "text \"%s\" read back as 0x%08x%s", text, back,
                      problem.c_str());
        totals.report("parse", bits, detail);
    }
}

// Base 0 accepts 0x for hexadecimal and a leading 0 for octal, so "010" is 8. The whole text must
// be a number; otherwise out is left unchanged.
bool parseOption(const char* text, std::uint64_t& out) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0') return false;
    out = value;
    return true;
}

// Status 2 keeps a bad command line apart from status 1, a failed check.
int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--start N] [--end N] [--stride S] [--threads T]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::uint64_t value = 0;
        if (i + 1 >= argc || !parseOption(argv[i + 1], value)) return usage(argv[0]);
        const std::string name = argv[i++];
        if (name == "--start")
            options.start = value;
        else if (name == "--end")
            options.end = value;
        else if (name == "--stride")
            options.stride = value;
        else if (name == "--threads")
            options.threads = static_cast<unsigned>(value);
        else
            return usage(argv[0]);
    }
    options.end = std::min<std::uint64_t>(options.end, 1ull << 32);
    if (options.stride == 0 || options.start >= options.end) return usage(argv[0]);
    if (options.threads == 0) options.threads = std::max(1u, std::thread::hardware_concurrency());

    const std::uint64_t patterns = (options.end - options.start + options.stride - 1) / options.stride;
    // Work in chunks taken from a shared counter, so uneven costs (long
    // expansions of tiny values) balance out between threads.
    const std::uint64_t chunk =
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(1u << 20, patterns / (options.threads * 16) + 1));
    std::atomic<std::uint64_t> next{0};
    Totals totals;

    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < options.threads; ++t) {
        workers.emplace_back([&] {
            Reference reference;
            std::uint64_t finiteCount = 0;
            for (;;) {
                const std::uint64_t first = next.fetch_add(chunk);
                if (first >= patterns) break;
                const std::uint64_t last = std::min(patterns, first + chunk);
                for (std::uint64_t k = first; k < last; ++k) {
                    checkPattern(static_cast<std::uint32_t>(options.start + k * options.stride), reference,
                                 totals, finiteCount);
                }
            }
            totals.finite += finiteCount;
        });
    }
    workers.emplace_back([&] { checkWholeNumbers(totals); });
    for (auto& worker : workers) worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const std::uint64_t formatBad = totals.formatMismatches, parseBad = totals.parseMismatches,
                        fieldBad = totals.fieldMismatches, shortestBad = totals.shortestMismatches;
    std::printf("patterns %llu (start 0x%llx, end 0x%llx, stride %llu), finite %llu, threads %u, %.1f s\n",
                static_cast<unsigned long long>(patterns), static_cast<unsigned long long>(options.start),
                static_cast<unsigned long long>(options.end), static_cast<unsigned long long>(options.stride),
                static_cast<unsigned long long>(totals.finite.load()), options.threads, seconds);
    std::printf(
        "freeFormat mismatches %llu, parse round-trip mismatches %llu, formatField mismatches %llu, "
        "shortest text mismatches %llu\n",
        static_cast<unsigned long long>(formatBad), static_cast<unsigned long long>(parseBad),
        static_cast<unsigned long long>(fieldBad), static_cast<unsigned long long>(shortestBad));
    const bool passed =
        formatBad == 0 && parseBad == 0 && fieldBad == 0 && shortestBad == 0 && totals.finite > 0;
    std::printf("%s\n", passed ? "PASSED" : "FAILED");
    return passed ? 0 : 1;
}
