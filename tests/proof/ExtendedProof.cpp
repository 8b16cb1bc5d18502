// SPDX-License-Identifier: MIT
// The integer extended type against GNU MPFR at 64-bit precision and, where
// long double is the x87 format, against the x87 unit, bit for bit:
//  - random operations of each kind (+ - x / sqrt, the store to single,
//    comparisons, conversion from single), with operands chosen to give
//    ties, heavy cancellation, subnormal and huge singles and the overflow
//    edge of the store;
//  - random computeFocus calls, portable against the same steps in MPFR and
//    against native (results, or the error and location of the fault);
//  - random sweep rows: the six values of each row, native against portable,
//    and the row text against the printf-built text of the previous
//    formatter.
//
// Usage: kw_extended_proof [--ops N] [--focus N] [--rows N] [--processes P] [--seed S]
// The work is shared by P forked processes.
// mpfr.h declares its intmax_t functions only after <cstdint>.
#include <cstdint>
#include <gmp.h>
#include <mpfr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MpfrBeam.h"
#include "PreviousField.h"
#include "Processes.h"
#include "ProofTools.h"
#include "numbers/Extended.h"
#include "base/Failure.h"
#include "numbers/Mask.h"
#include "model/Beam.h"
#include "model/SingleStore.h"
#include "modes/SweepMode.h"

namespace {

using kwref::anySingle;
using kwref::parseOption;
using kwref::Random;

using kw::ExtendedBits;
using kw::PortableExtended;
using Kind = ExtendedBits::Kind;

// ---- random numbers

ExtendedBits finiteBits(bool negative, int exponent, std::uint64_t significand) {
    // Passing the parts through PortableExtended and back gives each operand in the form the type
    // itself reports, which the bit comparisons and the exponent arithmetic further down start
    // from.
    return PortableExtended::fromBits({Kind::finite, negative, exponent, significand}).bits();
}

// A single of ordinary size, as entered values are.
float plainSingle(Random& r) {
    // 1 + k/2^23 is exact in a single, so the 23 random bits become the fraction unchanged: k =
    // 2^22 gives 1.5. The scaling then leaves the result well inside the normal range, so it is
    // neither zero nor subnormal.
    const float magnitude =
        std::ldexp(1.0f + static_cast<float>(r.next() % (1u << 23)) / (1u << 23), r.between(-40, 40));
    return r.coin() ? -magnitude : magnitude;
}

// Full 64-bit significands over a wide exponent range.
ExtendedBits anyExtended(Random& r, int span = 200) {
    // The value is significand x 2^exponent with the top bit set, so taking 63 off makes the span
    // speak of the leading bit: significand 2^63 with exponent -63 is 1.
    return finiteBits(r.coin(), r.between(-span, span) - 63, r.next() | (1ull << 63));
}

// Few bits set: products and sums of these land on ties often.
ExtendedBits sparseExtended(Random& r, int span = 200) {
    std::uint64_t significand = 1ull << 63;
    // Bit numbers stop at 62 because bit 63 is set already. Up to three bits are added, and a
    // position drawn twice simply stays set.
    for (int i = r.below(4); i > 0; --i) significand |= 1ull << r.below(63);
    // An odd last bit matters for ties to even: adding exactly half a unit to an odd significand
    // must round up, to an even one must leave it as it was.
    if (r.coin()) significand |= 1;
    return finiteBits(r.coin(), r.between(-span, span) - 63, significand);
}

ExtendedBits fromSingle(float value) { return PortableExtended(value).bits(); }

// Four sources with equal weight, so that any check mixes singles with full-width significands and
// wide exponents with narrow ones.
ExtendedBits anyOperand(Random& r) {
    switch (r.below(4)) {
        case 0: return fromSingle(anySingle(r));
        case 1: return fromSingle(plainSingle(r));
        case 2: return anyExtended(r);
        default: return sparseExtended(r);
    }
}

// A second operand close to -a or a few places below a: cancellation, and
// sums whose dropped part is exactly one half.
ExtendedBits partnerFor(const ExtendedBits& a, Random& r, bool forSubtraction) {
    ExtendedBits b = a;
    // Zero, infinity and NaN have no last place to sit close to, so the partner is then drawn
    // freely.
    if (b.kind != Kind::finite) return anyOperand(r);
    switch (r.below(4)) {
        case 0: {  // heavy cancellation: a few units away
            std::int64_t delta = r.between(-4, 4);
            // A negative delta becomes a large unsigned number, and the sum modulo 2^64 subtracts
            // it.
            b.significand = b.significand + static_cast<std::uint64_t>(delta);
            // Stepping over either end of the range clears the top bit: 2^64 - 1 plus 2 wraps to
            // 1, and 2^63 minus 1 falls below 2^63. Both go back to a's own significand, which
            // keeps b normalized.
            if (!(b.significand >> 63)) b.significand = a.significand;
            // With equal exponents only delta units remain. One apart, the difference is about a
            // or a/2, which tries the alignment by a single place instead.
            b.exponent += r.between(-1, 1);
            // The sign is picked so that the magnitudes are subtracted: the opposite sign for a
            // sum, the same sign for a difference.
            b.negative = forSubtraction ? a.negative : !a.negative;
            break;
        }
        case 1: {  // exactly half a unit of a, or just beside it
            // A unit of a is 2^a.exponent. Significand 2^63 at a.exponent - 64 is 2^(a.exponent -
            // 1), exactly half of it; the offsets -2, -1 and 1 give an eighth, a quarter and a
            // whole unit. The 0 to 2 added to the significand moves b from the exact tie to just
            // above it.
            b.exponent = a.exponent - 64 + r.between(-2, 1);
            b.significand = (1ull << 63) + static_cast<std::uint64_t>(r.below(3));
            b.negative = r.coin();
            break;
        }
        case 2: {  // far below: only the sticky part is left
            b = anyExtended(r);
            // At 60 places down the two significands still overlap by four bits. From 65 places
            // down, b is below half a unit of a and can act only through the rounding.
            b.exponent = a.exponent - r.between(60, 200);
            break;
        }
        default: b = anyOperand(r);
    }
    return PortableExtended::fromBits(b).bits();
}

// ---- the references

struct MpfrValue {
    // 64 bits is the significand width of the type under test, and each MPFR operation rounds its
    // exact result once. With MPFR_RNDN that is to nearest, ties to even, so the reference can be
    // compared for equality and needs no tolerance.
    mpfr_t v;
    MpfrValue() { mpfr_init2(v, 64); }
    ~MpfrValue() { mpfr_clear(v); }
    // An mpfr_t holds a pointer to its digits. A member-by-member copy would share them, and both
    // destructors would free them.
    MpfrValue(const MpfrValue&) = delete;
    MpfrValue& operator=(const MpfrValue&) = delete;
    void set(const ExtendedBits& bits) {
        switch (bits.kind) {
            case Kind::zero: mpfr_set_zero(v, bits.negative ? -1 : 1); return;
            case Kind::infinite: mpfr_set_inf(v, bits.negative ? -1 : 1); return;
            case Kind::notANumber: mpfr_set_nan(v); return;
            case Kind::finite: break;
        }
        // A 64-bit significand fits the precision, so this is exact in spite of the rounding
        // argument. The function takes an unsigned number, hence the sign as a second step.
        mpfr_set_uj_2exp(v, bits.significand, bits.exponent, MPFR_RNDN);
        if (bits.negative) mpfr_neg(v, v, MPFR_RNDN);
    }
    bool sameAs(const ExtendedBits& bits) const {
        MpfrValue other;
        other.set(bits);
        // NaN compares unequal even to itself, so it is settled first: it matches any other NaN,
        // whatever its sign, and nothing else.
        if (mpfr_nan_p(v) || mpfr_nan_p(other.v)) return mpfr_nan_p(v) && mpfr_nan_p(other.v);
        // mpfr_equal_p takes +0 and -0 as equal. The sign bits are compared as well so that a
        // wrong sign of zero counts as a mismatch.
        return mpfr_equal_p(v, other.v) && mpfr_signbit(v) == mpfr_signbit(other.v);
    }
};

// Compares representations, not values: 2^63 x 2^0 and 2^62 x 2^1 would differ, so both sides must
// be normalized. Exponent and significand count only for finite values. The callers are all in the
// x87 parts, hence maybe_unused.
[[maybe_unused]] bool sameBits(const ExtendedBits& a, const ExtendedBits& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == Kind::notANumber) return true;
    if (a.negative != b.negative) return false;
    return a.kind != Kind::finite || (a.exponent == b.exponent && a.significand == b.significand);
}

std::string describe(const ExtendedBits& b) {
    char text[96];
    // Indexed by the numeric value of Kind, so the order here has to follow the order of that
    // enumeration.
    const char* kinds[] = {"zero", "finite", "inf", "nan"};
    std::snprintf(text, sizeof text, "%s%s 0x%016llx*2^%d", b.negative ? "-" : "+",
                  kinds[static_cast<int>(b.kind)], static_cast<unsigned long long>(b.significand),
                  b.exponent);
    return text;
}

// ---- the tally, per process, sent to the parent through a pipe

enum Check {
    // These values index the tally's arrays and checkNames. A new check goes before checkCount,
    // with its name at the same position in checkNames.
    addCheck,
    subtractCheck,
    multiplyCheck,
    divideCheck,
    sqrtCheck,
    storeCheck,
    compareCheck,
    singleCheck,
    focusCheck,
    rowCheck,
    rowTextCheck,
    checkCount
};
const char* checkNames[checkCount] = {"add",          "subtract",  "multiply",      "divide",
                                      "sqrt",         "store",     "compare",       "from single",
                                      "computeFocus", "sweep row", "sweep row text"};

// Counters only, no pointers or strings, so that a tally filled in one process still means the
// same in another. The parent adds the fields up by name in main, so a new field needs a line
// there too.
struct Tally {
    std::uint64_t done[checkCount] = {};
    std::uint64_t againstNative[checkCount] = {};  // of those, compared with x87 too
    std::uint64_t mismatches[checkCount] = {};
    std::uint64_t ties = 0;           // additions and products whose dropped part was exactly one half
    std::uint64_t cancellations = 0;  // additions that lost 32 or more leading bits
    std::uint64_t storeOverflows = 0;
    std::uint64_t faults = 0;  // computeFocus calls that ended in a fault (both alike)
    std::uint64_t reported = 0;
};

void mismatch(Tally& tally, Check check, const std::string& detail) {
    ++tally.mismatches[check];
    // Each process prints its first 20 mismatches; later ones are still counted above and still
    // fail the run.
    if (tally.reported++ < 20) std::printf("MISMATCH %s: %s\n", checkNames[check], detail.c_str());
    // Flushed at once, so that a line already reported is not lost in the buffer should the
    // process end abnormally.
    std::fflush(stdout);
}

// ---- the operations

#if KW_HAVE_X87_EXTENDED
long double native(const ExtendedBits& b) { return kw::nativeFromBits(b); }
#endif

// An exact tie: the exact result lies halfway between two 64-bit values.
bool isTie(const MpfrValue& exact) {
    // NaN, infinity and zero have no exponent for mpfr_get_exp to return below.
    if (!mpfr_number_p(exact.v) || mpfr_zero_p(exact.v)) return false;
    MpfrValue rounded;
    // The argument must carry more than 64 bits. This rounds it to 64, and the distance moved is
    // then compared with half a unit: 1 + 2^-64 rounds to 1, a distance of 2^-64, which is half of
    // 1's unit 2^-63.
    mpfr_set(rounded.v, exact.v, MPFR_RNDN);
    mpfr_t difference, unit;
    mpfr_init2(difference, 400);
    mpfr_init2(unit, 64);
    mpfr_sub(difference, exact.v, rounded.v, MPFR_RNDN);
    // MPFR puts a value with exponent e in [2^(e-1), 2^e), so the unit of a 64-bit significand is
    // 2^(e-64) and half of it 2^(e-65). For 1, e is 1 and the half unit 2^-64.
    mpfr_set_ui_2exp(unit, 1, mpfr_get_exp(rounded.v) - 65, MPFR_RNDN);  // half a unit
    mpfr_abs(difference, difference, MPFR_RNDN);
    const bool tie = mpfr_equal_p(difference, unit);
    mpfr_clear(difference);
    mpfr_clear(unit);
    return tie;
}

struct WideValue {  // an exact result, before rounding
    // The product of two 64-bit significands has at most 128 bits, so it fits here unrounded.
    mpfr_t v;
    WideValue() { mpfr_init2(v, 400); }
    ~WideValue() { mpfr_clear(v); }
};

void checkArithmetic(Check check, const ExtendedBits& a, const ExtendedBits& b, Tally& tally) {
    // One operation is done by the portable type and by MPFR from the same bits, and the two
    // results must agree. The x87 part below then compares the unit with the portable result, so a
    // fault in the portable type shows up against both.
    const PortableExtended pa = PortableExtended::fromBits(a), pb = PortableExtended::fromBits(b);
    PortableExtended portable;
    MpfrValue ma, mb, reference;
    ma.set(a);
    mb.set(b);
    switch (check) {
        case addCheck:
            portable = pa + pb;
            mpfr_add(reference.v, ma.v, mb.v, MPFR_RNDN);
            break;
        case subtractCheck:
            portable = pa - pb;
            mpfr_sub(reference.v, ma.v, mb.v, MPFR_RNDN);
            break;
        case multiplyCheck:
            portable = pa * pb;
            mpfr_mul(reference.v, ma.v, mb.v, MPFR_RNDN);
            break;
        case divideCheck:
            portable = pa / pb;
            mpfr_div(reference.v, ma.v, mb.v, MPFR_RNDN);
            break;
        default:
            // The square root reads only a. Its caller passes the operand twice, and b appears
            // only in the message.
            portable = sqrt(pa);
            mpfr_sqrt(reference.v, ma.v, MPFR_RNDN);
            break;
    }
    ++tally.done[check];
    if (!reference.sameAs(portable.bits()))
        mismatch(tally, check,
                 "mpfr " + describe(a) + " , " + describe(b) + " gave " + describe(portable.bits()));
    // Counts how hard the cases were, without effect on the verdict. Quotients and roots are left
    // out because their exact results may have no last digit, as 1/3 has none.
    if (check == addCheck || check == subtractCheck || check == multiplyCheck) {
        // How demanding the case was, from the exact result.
        WideValue exact;
        MpfrValue exact64;
        if (check == multiplyCheck)
            mpfr_mul(exact.v, ma.v, mb.v, MPFR_RNDN);
        else if (check == addCheck)
            mpfr_add(exact.v, ma.v, mb.v, MPFR_RNDN);
        else
            mpfr_sub(exact.v, ma.v, mb.v, MPFR_RNDN);
        mpfr_set(exact64.v, exact.v, MPFR_RNDN);
        MpfrValue copy;
        // mpfr_set_prec discards the value held, so it has to come before mpfr_set; the other way
        // round isTie would be handed a NaN. The wider copy exists because isTie takes an
        // MpfrValue, which starts with 64 bits.
        mpfr_set_prec(copy.v, 400);
        mpfr_set(copy.v, exact.v, MPFR_RNDN);
        if (isTie(copy)) ++tally.ties;
        // A normalized operand with exponent x has the MPFR exponent x + 64, so the test asks
        // whether the result's leading bit lies 32 or more places below that of the larger
        // operand. For (1 + 2^-61) - 1 the exponents are -60 and 1, and -60 + 32 <= 1 counts it. A
        // result of exactly zero has no exponent and is not counted.
        if (check != multiplyCheck && a.kind == Kind::finite && mpfr_regular_p(exact.v) &&
            mpfr_get_exp(exact.v) + 32 <=
                std::max(a.exponent, b.kind == Kind::finite ? b.exponent : a.exponent) + 64)
            ++tally.cancellations;
    }
#if KW_HAVE_X87_EXTENDED
    const long double na = native(a), nb = native(b);
    long double result;
    switch (check) {
        case addCheck: result = na + nb; break;
        case subtractCheck: result = na - nb; break;
        case multiplyCheck: result = na * nb; break;
        case divideCheck: result = na / nb; break;
        default: result = std::sqrt(na); break;
    }
    ++tally.againstNative[check];
    if (!sameBits(kw::binaryForm(result), portable.bits()))
        mismatch(tally, check,
                 "x87 " + describe(a) + " , " + describe(b) + " gave " + describe(portable.bits()) + " x87 " +
                     describe(kw::binaryForm(result)));
#endif
}

// The store: the value, or the overflow error.
template <class X>
std::int64_t storeOutcome(const X& value) {
    try {
        // The bit pattern of the single widened to 64 bits is never negative, 1.0f giving
        // 1065353216, so the negated error number below cannot be mistaken for a stored value.
        // Comparing patterns also tells -0 from +0.
        return std::bit_cast<std::uint32_t>(kw::storeSingle(value));
    } catch (const kw::Failure& failure) {
        return -failure.errorNumber();
    }
}

ExtendedBits storeOperand(Random& r) {
    const ExtendedBits threshold = kw::singleOverflowThresholdBits;
    switch (r.below(5)) {
        case 0: {  // around the overflow edge
            ExtendedBits b = threshold;
            b.significand += static_cast<std::uint64_t>(r.between(-3, 3));
            // One time in four the exponent drops by one. The value is then about half the
            // threshold and has to be stored without the error.
            b.exponent += r.between(-1, 0) * (r.coin() ? 1 : 0);
            b.negative = r.coin();
            return b;
        }
        case 1: {  // a single plus half its unit, or just beside: ties to even
            const float s = anySingle(r);
            ExtendedBits b = fromSingle(s);
            if (b.kind != Kind::finite) return b;
            // A normal single keeps 24 of the 64 bits, which leaves 40 below its unit. A subnormal
            // one has the fixed unit 2^-149, so more bits lie below: 2^-130 has the exponent -193
            // here, and -149 + 193 = 44.
            const int unitShift = std::max(40, -149 - b.exponent);  // bits of b below the single's quantum
            if (unitShift >= 64) {
                b.exponent = -150 - 63;
                b.significand = (1ull << 63) + static_cast<std::uint64_t>(r.between(0, 2));
                return b;
            }
            // Sets the bit worth half the single's unit, which makes an exact tie. For 2^-149 the
            // shift is 63, bit 62 is set and the value is 1.5 x 2^-149, which must go to the even
            // 2 x 2^-149. The next line leaves the tie or moves up to two units of the 64-bit
            // significand to either side of it.
            b.significand |= 1ull << (unitShift - 1);
            b.significand += static_cast<std::uint64_t>(r.between(-2, 2));
            if (!(b.significand >> 63)) b.significand |= 1ull << 63;
            return b;
        }
        case 2: return anyExtended(r, 160);  // subnormal singles to beyond the largest
        case 3: {                            // the subnormal range and below it
            ExtendedBits b = anyExtended(r);
            // Leading bits from 2^-160 to 2^-120 take in the smallest normal single 2^-126, the
            // smallest subnormal 2^-149 and its half 2^-150, below which the store gives zero.
            b.exponent = r.between(-160, -120) - 63;
            return b;
        }
        default: return fromSingle(anySingle(r));
    }
}

// The store in MPFR: the overflow error (as -6) from the threshold on,
// otherwise 24 bits, or a whole multiple of 2^-149 below 2^-126, ties to even.
std::int64_t mpfrStore(const MpfrValue& value) {
    MpfrValue limit;
    limit.set(kw::singleOverflowThresholdBits);
    MpfrValue magnitude;
    // The limit is a positive number, so the magnitude is tested and both signs overflow alike.
    mpfr_abs(magnitude.v, value.v, MPFR_RNDN);
    if (mpfr_greaterequal_p(magnitude.v, limit.v)) return -kw::error::overflow;
    mpfr_t single;
    // Wider than the 64-bit operand, so scaling by powers of two loses nothing and mpfr_rint is
    // the one rounding in the subnormal case.
    mpfr_init2(single, 200);
    if (mpfr_cmp_ui_2exp(magnitude.v, 1, -126) < 0) {
        // Scaling by 2^149 makes the subnormal unit 1, so rounding to a whole number rounds to
        // that unit: 1.5 x 2^-149 becomes 1.5, then 2, then 2^-148. Rounding to 24 bits first
        // would round such values twice.
        mpfr_mul_2si(single, value.v, 149, MPFR_RNDN);
        mpfr_rint(single, single, MPFR_RNDN);
        mpfr_mul_2si(single, single, -149, MPFR_RNDN);
    } else {
        // Nothing is stored in the variable yet, so this only narrows it to 24 bits. The rounding
        // happens once, in the mpfr_set that follows.
        mpfr_prec_round(single, 24, MPFR_RNDN);
        mpfr_set(single, value.v, MPFR_RNDN);
    }
    // The number is already a single in value, so this conversion does not round again.
    const float f = mpfr_get_flt(single, MPFR_RNDN);
    mpfr_clear(single);
    return std::bit_cast<std::uint32_t>(f);
}

void checkStore(const ExtendedBits& a, Tally& tally) {
    const PortableExtended portable = PortableExtended::fromBits(a);
    const std::int64_t got = storeOutcome(portable);
    ++tally.done[storeCheck];
    if (got == -kw::error::overflow) ++tally.storeOverflows;
    {
        MpfrValue value;
        value.set(a);
        const std::int64_t expected = mpfrStore(value);
        if (expected != got) {
            char detail[160];
            std::snprintf(detail, sizeof detail, "mpfr %s: got %lld expected %lld", describe(a).c_str(),
                          static_cast<long long>(got), static_cast<long long>(expected));
            mismatch(tally, storeCheck, detail);
        }
    }
#if KW_HAVE_X87_EXTENDED
    ++tally.againstNative[storeCheck];
    // The same template with a long double goes through the native store, and its error number is
    // compared in the same way as a stored value.
    const std::int64_t x87 = storeOutcome(native(a));
    if (x87 != got) {
        char detail[160];
        std::snprintf(detail, sizeof detail, "x87 %s: got %lld x87 %lld", describe(a).c_str(),
                      static_cast<long long>(got), static_cast<long long>(x87));
        mismatch(tally, storeCheck, detail);
    }
#endif
}

// The six comparisons as six bits.
template <class X>
int comparisons(const X& a, const X& b) {
    // Equal operands give bits 0, 4 and 5, or 49; a smaller first operand gives bits 1, 2 and 4,
    // or 22. With a NaN only != holds, which gives 2.
    return (a == b) | (a != b) << 1 | (a < b) << 2 | (a > b) << 3 | (a <= b) << 4 | (a >= b) << 5;
}

void checkCompare(const ExtendedBits& a, const ExtendedBits& b, Tally& tally) {
    const int got = comparisons(PortableExtended::fromBits(a), PortableExtended::fromBits(b));
    ++tally.done[compareCheck];
    MpfrValue ma, mb;
    ma.set(a);
    mb.set(b);
    // With a NaN the MPFR predicates are all false, so "not equal" is built by negating
    // mpfr_equal_p. That sets bit 1 just as the language's != does.
    const int expected = mpfr_equal_p(ma.v, mb.v) | (!mpfr_equal_p(ma.v, mb.v)) << 1 |
                         mpfr_less_p(ma.v, mb.v) << 2 | mpfr_greater_p(ma.v, mb.v) << 3 |
                         mpfr_lessequal_p(ma.v, mb.v) << 4 | mpfr_greaterequal_p(ma.v, mb.v) << 5;
    if (got != expected) mismatch(tally, compareCheck, "mpfr " + describe(a) + " , " + describe(b));
#if KW_HAVE_X87_EXTENDED
    ++tally.againstNative[compareCheck];
    if (comparisons(native(a), native(b)) != got)
        mismatch(tally, compareCheck, "x87 " + describe(a) + " , " + describe(b));
#endif
}

void checkSingle(float value, Tally& tally) {
    const ExtendedBits got = PortableExtended(value).bits();
    ++tally.done[singleCheck];
    MpfrValue reference;
    // The 24 bits of a single fit into 64, subnormal ones included, so the conversion has one
    // exact answer and no rounding takes part.
    mpfr_set_flt(reference.v, value, MPFR_RNDN);
    if (!reference.sameAs(got)) mismatch(tally, singleCheck, "mpfr " + describe(got));
#if KW_HAVE_X87_EXTENDED
    ++tally.againstNative[singleCheck];
    if (!sameBits(kw::binaryForm(static_cast<long double>(value)), got))
        mismatch(tally, singleCheck, "x87 " + describe(got));
#endif
}

// ---- computeFocus and sweep rows

kw::BeamParameters randomBeam(Random& r) {
    kw::BeamParameters beam;
    switch (r.below(4)) {
        case 0:  // any singles at all
            beam = {anySingle(r), anySingle(r), anySingle(r), anySingle(r)};
            break;
        case 1: {  // a waist at the focal point, or a few units from it
            // The third value is a placeholder that the next line overwrites, because the waist
            // distance is derived from the focal length just drawn.
            beam = {plainSingle(r), plainSingle(r), 0, plainSingle(r)};
            beam.waistDistance = std::nextafter(beam.efl, r.coin() ? INFINITY : -INFINITY);
            if (r.coin()) beam.waistDistance = beam.efl;
            break;
        }
        default: {  // laboratory values in mm, either sign
            auto logUniform = [&](float low, float high) {
                // Raises the ratio high / low to a power in [0, 1), so each decade is about
                // equally likely: from 1 to 1e4, one half gives 100. Both bounds must be positive;
                // the sign is applied by the caller.
                return low * std::pow(high / low, static_cast<float>(r.next() % 1000000) / 1e6f);
            };
            beam.wavelength = logUniform(1e-4f, 2e-2f);
            beam.efl = logUniform(1.0f, 1e4f) * (r.below(8) ? 1.0f : -1.0f);
            beam.waistDistance = logUniform(0.1f, 1e6f) * (r.below(8) ? 1.0f : -1.0f);
            beam.waistRadius = logUniform(1e-5f, 50.0f);
        }
    }
    if (r.below(40) == 0) (&beam.wavelength)[r.below(4)] = 0;  // the zero faults
    return beam;
}

struct FocusOutcome {
    kw::FocusResult result{};
    int error = 0;
    int location = 0;
    bool operator==(const FocusOutcome& o) const {
        // After a fault the result fields are ignored, and only error and location have to agree.
        // Without one the singles are compared by their bits, so that -0 differs from +0 and a NaN
        // equals the same NaN.
        return error == o.error && location == o.location &&
               (error != 0 || (std::bit_cast<std::uint32_t>(result.newWaistDistance) ==
                                   std::bit_cast<std::uint32_t>(o.result.newWaistDistance) &&
                               std::bit_cast<std::uint32_t>(result.geometricFocus) ==
                                   std::bit_cast<std::uint32_t>(o.result.geometricFocus) &&
                               std::bit_cast<std::uint32_t>(result.newWaistRadius) ==
                                   std::bit_cast<std::uint32_t>(o.result.newWaistRadius)));
    }
};

FocusOutcome outcomeOf(const std::function<kw::FocusResult()>& call) {
    FocusOutcome outcome;
    // Only kw::Failure becomes part of the outcome; another exception type passes through to the
    // caller. An error of 0 stands for a call that returned.
    try {
        outcome.result = call();
    } catch (const kw::Failure& failure) {
        outcome.error = failure.errorNumber();
        outcome.location = failure.location();
    }
    return outcome;
}

std::string describe(const kw::BeamParameters& beam) {
    char text[160];
    // %a writes the exact value in hexadecimal, so the failing beam can be entered again bit for
    // bit from the message.
    std::snprintf(text, sizeof text, "lambda %a f %a d %a w0 %a", beam.wavelength, beam.efl,
                  beam.waistDistance, beam.waistRadius);
    return text;
}

// The focusing steps in the shared MPFR reference.
FocusOutcome referenceFocus(const kw::BeamParameters& beam, float pi) {
    const kw::test::MpfrFocus reference = kw::test::mpfrFocus(beam, pi);
    FocusOutcome outcome;
    outcome.error = reference.error;
    outcome.location = reference.location;
    // Copied after a fault as well; the comparison does not look at the results then.
    outcome.result.newWaistDistance = reference.s2;
    outcome.result.geometricFocus = reference.g;
    outcome.result.newWaistRadius = reference.w2;
    return outcome;
}

void checkFocus(const kw::BeamParameters& beam, Tally& tally) {
    const FocusOutcome portable = outcomeOf([&] { return kw::computeFocusPortable(beam, kw::programPi); });
    ++tally.done[focusCheck];
    if (portable.error) ++tally.faults;
    // The portable outcome is the common side of both comparisons, with MPFR here and with the x87
    // unit below.
    if (!(referenceFocus(beam, kw::programPi) == portable))
        mismatch(tally, focusCheck, "mpfr " + describe(beam));
#if KW_HAVE_X87_EXTENDED
    const FocusOutcome native = outcomeOf([&] { return kw::computeFocusNative(beam, kw::programPi); });
    ++tally.againstNative[focusCheck];
    if (!(native == portable)) mismatch(tally, focusCheck, "x87 " + describe(beam));
#endif
}

#if KW_HAVE_X87_EXTENDED
// The rows of one random sweep, in one arithmetic: the six values of each
// row, or the fault that ended it. The steps are those of the sweep modes.
template <class X>
struct SweepRows {
    std::vector<std::array<X, 6>> rows;
    int error = 0, location = 0;
};

template <class X>
SweepRows<X> sweepRows(kw::BeamParameters beam, bool distance, float initial, float final, float interval,
                       int maxRows, kw::FocusResult (*focus)(const kw::BeamParameters&, float)) {
    SweepRows<X> sweep;
    // beam is a copy of the caller's, and this reference picks the field that the sweep moves.
    // Assigning to variable therefore changes what focus reads for the next row.
    float& variable = distance ? beam.waistDistance : beam.efl;
    try {
        // Half a step beyond the end, so that rounding on the way does not cost the last row: with
        // final 10 and interval 1 the limit is 10.5, which admits 10.000001 but not 11. Inside the
        // try because this store can overflow too, which leaves an error and no rows.
        const float limit = kw::storeSingle(X(final) + X(interval) / 2);
        variable = initial;
        while (static_cast<int>(sweep.rows.size()) < maxRows &&
               (interval > 0 ? variable <= limit : variable >= limit)) {
            // The replacement stays in variable, so the next step starts from it: going from -1 in
            // steps of 1, the rows are at -1, 0.000001 and about 1.000001.
            if (variable == 0) variable = 0.000001f;
            const kw::FocusResult r = focus(beam, kw::programPi);
            // The differences are formed in X from the stored singles and kept unrounded, so the
            // comparison covers all 64 bits and not only what survives in a single.
            sweep.rows.push_back({X(variable), X(r.newWaistDistance), X(r.geometricFocus),
                                  X(r.newWaistDistance) - X(r.geometricFocus),
                                  X(r.newWaistDistance) - X(beam.efl), X(r.newWaistRadius)});
            const float next = kw::storeSingle(X(variable) + X(interval));
            // A step below half the value's unit is lost in the store: 16777216 + 1 comes back as
            // 16777216. Without this exit the loop would repeat the same row until maxRows.
            if (next == variable) break;
            variable = next;
        }
    } catch (const kw::Failure& failure) {
        // Rows made before the fault stay in the list, so the caller can also compare how far both
        // arithmetics came.
        sweep.error = failure.errorNumber();
        sweep.location = failure.location();
    }
    return sweep;
}

std::uint64_t checkSweep(Random& r, std::uint64_t rowsWanted, Tally& tally) {
    const kw::BeamParameters beam = randomBeam(r);
    const bool distance = r.coin();
    const float initial = r.below(4) ? (distance ? beam.waistDistance : beam.efl) : plainSingle(r);
    float interval = plainSingle(r);
    if (r.below(8) == 0) interval = std::ldexp(interval, -20);  // steps below the value's unit
    const int rows = r.between(1, 60);
    const float final =
        static_cast<float>(static_cast<double>(initial) + static_cast<double>(interval) * rows);
    // No sweep makes more rows than are still wanted, so the caller's count ends exactly on its
    // share.
    const int maxRows = static_cast<int>(std::min<std::uint64_t>(rowsWanted, 80));
    const auto native =
        sweepRows<long double>(beam, distance, initial, final, interval, maxRows, kw::computeFocusNative);
    const auto portable = sweepRows<PortableExtended>(beam, distance, initial, final, interval, maxRows,
                                                      kw::computeFocusPortable);
    const std::string context = describe(beam) + (distance ? " distance" : " efl") + " sweep";
    // Leaves before the row loop, which uses one index for both lists and needs them to be equally
    // long.
    if (native.rows.size() != portable.rows.size() || native.error != portable.error ||
        native.location != portable.location) {
        mismatch(tally, rowCheck, context + ": rows or fault differ");
        return native.rows.size();
    }
    kw::FieldMask mask;
    const char* rowMask = distance ? kw::distanceSweep.rowMask : kw::eflSweep.rowMask;
    // These tables restate the two row masks for the printf-built text: the places of each field
    // and the blanks after it. They have to change together with the masks, or the two texts no
    // longer match.
    static const int integerPlaces[2][6] = {{6, 7, 7, 7, 4, 3}, {6, 7, 7, 7, 4, 3}};
    static const int fractionPlaces[6] = {3, 4, 4, 4, 4, 6};
    static const char* literals[2][6] = {{"  ", "   ", "  ", "    ", "   ", ""},
                                         {"  ", "   ", "   ", "  ", "   ", ""}};
    for (std::size_t i = 0; i < native.rows.size(); ++i) {
        ++tally.done[rowCheck];
        ++tally.againstNative[rowCheck];
        bool same = true;
        for (int k = 0; k < 6; ++k)
            same = same && sameBits(kw::binaryForm(native.rows[i][k]), portable.rows[i][k].bits());
        if (!same) mismatch(tally, rowCheck, context + " row " + std::to_string(i));
        // The row text: this program's formatter from the portable value's
        // binary form, against the previous printf-built text of the x87 value.
        mask.useMask(rowMask);
        std::string text, previous;
        for (int k = 0; k < 6; ++k) {
            // The mask hands out its fields in sequence after useMask, so the values must be
            // formatted in the order of the row.
            text += mask.formatField(kw::Extended(kw::nativeFromBits(portable.rows[i][k].bits())));
            previous += kwref::previousFieldText(integerPlaces[distance ? 0 : 1][k], fractionPlaces[k],
                                                 native.rows[i][k]) +
                        literals[distance ? 0 : 1][k];
        }
        ++tally.done[rowTextCheck];
        ++tally.againstNative[rowTextCheck];
        if (text != previous)
            mismatch(tally, rowTextCheck, context + " \"" + text + "\" previous \"" + previous + "\"");
    }
    return native.rows.size();
}
#endif

struct Options {
    std::uint64_t ops = 1000000;
    std::uint64_t focus = 100000;
    std::uint64_t rows = 10000;
    unsigned processes = 6;
    std::uint64_t seed = 14;
};

void runShare(const Options& options, unsigned index, Tally& tally) {
    auto share = [&](std::uint64_t total) {
        // The first total % processes processes take one case more, so the shares add up to the
        // total: 10 cases over 4 processes are 3, 3, 2 and 2. It needs at least one process, which
        // main ensures.
        return total / options.processes + (index < total % options.processes);
    };
    // Adding the index gives the processes different starting states. The same seed and the same
    // number of processes repeat a run.
    Random r{options.seed * 0x100000001B3ull + index};
    const std::uint64_t ops = share(options.ops);
    for (std::uint64_t i = 0; i < ops; ++i) {
        ExtendedBits a = anyOperand(r);
        checkArithmetic(addCheck, a, partnerFor(a, r, false), tally);
        a = anyOperand(r);
        checkArithmetic(subtractCheck, a, partnerFor(a, r, true), tally);
        // Products of sparse significands hit ties; the exponents stay
        // inside the x87 range.
        a = r.coin() ? sparseExtended(r, 4000) : anyOperand(r);
        // Leading exponents of up to 4000 either way put a product near 2^8000 or 2^-8000 at the
        // extremes, well short of the x87 limits near 2^16384. Past those the unit would overflow
        // where MPFR, with its wider exponent range, would not.
        checkArithmetic(multiplyCheck, a, r.coin() ? sparseExtended(r, 4000) : anyOperand(r), tally);
        // Quotients that come out exact as well as those that do not.
        const ExtendedBits b = anyOperand(r);
        // Half of the dividends are b times a sparse factor, rounded to 64 bits. Where that
        // product was exact, the quotient must give back the factor.
        const ExtendedBits c =
            r.coin() ? (PortableExtended::fromBits(b) * PortableExtended::fromBits(sparseExtended(r))).bits()
                     : anyOperand(r);
        checkArithmetic(divideCheck, c, b, tally);
        ExtendedBits root = anyOperand(r);
        if (r.coin())
            root = (PortableExtended::fromBits(root) * PortableExtended::fromBits(root)).bits();  // squares
        // A negative operand only tests for the NaN answer, so about one in sixteen is allowed to
        // keep its sign. Zero is made positive.
        root.negative = r.below(16) == 0 && root.kind != Kind::zero ? root.negative : false;
        checkArithmetic(sqrtCheck, root, root, tally);
        checkStore(storeOperand(r), tally);
        a = anyOperand(r);
        // Half of the pairs are a value with itself, as equal operands would hardly come up by
        // chance; most of the others lie close together or far apart by design.
        checkCompare(a, r.coin() ? a : partnerFor(a, r, true), tally);
        checkSingle(anySingle(r), tally);
    }
    for (std::uint64_t i = share(options.focus); i > 0; --i) checkFocus(randomBeam(r), tally);
#if KW_HAVE_X87_EXTENDED
    const std::uint64_t rows = share(options.rows);
    // A sweep that faults before its first row adds nothing to done, and the loop goes on with the
    // next random beam.
    for (std::uint64_t done = 0; done < rows;) done += checkSweep(r, rows - done, tally);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc || i < argc; i += 2) {
        std::uint64_t value = 0;
        // Options come in pairs. A last one without its value fails the first test, so argv[i + 1]
        // is parsed only where it exists.
        if (i + 1 >= argc || !parseOption(argv[i + 1], value)) {
            std::fprintf(stderr, "usage: %s [--ops N] [--focus N] [--rows N] [--processes P] [--seed S]\n",
                         argv[0]);
            return 2;
        }
        const std::string name = argv[i];
        if (name == "--ops")
            options.ops = value;
        else if (name == "--focus")
            options.focus = value;
        else if (name == "--rows")
            options.rows = value;
        else if (name == "--processes")
            options.processes = static_cast<unsigned>(std::max<std::uint64_t>(1, value));
        else if (name == "--seed")
            options.seed = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", name.c_str());
            return 2;
        }
    }

    const auto started = std::chrono::steady_clock::now();
    const auto [parts, complete] = kwref::tallyInProcesses<Tally>(
        options.processes, [&](unsigned p, Tally& tally) { runShare(options, p, tally); });
    Tally total;
    for (const Tally& part : parts) {
        // reported is not added up, since it only limits the printing within one process.
        for (int c = 0; c < checkCount; ++c) {
            total.done[c] += part.done[c];
            total.againstNative[c] += part.againstNative[c];
            total.mismatches[c] += part.mismatches[c];
        }
        total.ties += part.ties;
        total.cancellations += part.cancellations;
        total.storeOverflows += part.storeOverflows;
        total.faults += part.faults;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::uint64_t bad = 0;
    std::printf("%-16s %14s %14s %10s\n", "check", "cases", "against x87", "mismatches");
    for (int c = 0; c < checkCount; ++c) {
        std::printf("%-16s %14llu %14llu %10llu\n", checkNames[c],
                    static_cast<unsigned long long>(total.done[c]),
                    static_cast<unsigned long long>(total.againstNative[c]),
                    static_cast<unsigned long long>(total.mismatches[c]));
        bad += total.mismatches[c];
    }
    std::printf(
        "exact ties %llu, cancellations of 32+ bits %llu, store overflows %llu, computeFocus faults %llu\n",
        static_cast<unsigned long long>(total.ties), static_cast<unsigned long long>(total.cancellations),
        static_cast<unsigned long long>(total.storeOverflows), static_cast<unsigned long long>(total.faults));
    std::printf("%u processes, seed %llu, %.1f s\n", options.processes,
                static_cast<unsigned long long>(options.seed), seconds);
    // Each round of the first loop makes one addition check, so this count equals the number asked
    // for only if all shares ran to their end. A process that stopped early thus cannot pass for
    // one without mismatches.
    const bool passed = complete && bad == 0 && total.done[addCheck] == options.ops;
    std::printf("%s\n", passed ? "PASSED" : "FAILED");
    // 0 for a pass and 1 for a failure; wrong usage has returned 2 before any work.
    return passed ? 0 : 1;
}
