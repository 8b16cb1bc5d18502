// SPDX-License-Identifier: MIT
#include "numbers/Mask.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "numbers/ExactDecimal.h"
#include "base/Failure.h"

namespace kw {

namespace {

struct Field {
    int integerPlaces = 0;   // I: "#" before the point
    int fractionPlaces = 0;  // F: "#" after the point
    bool hasPoint = false;
    int width() const { return integerPlaces + fractionPlaces + (hasPoint ? 1 : 0); }
};

bool startsField(const Text& mask, std::size_t index) {
    if (mask[index] == '#') return true;
    return mask[index] == '.' && index + 1 < mask.size() && mask[index + 1] == '#';
}

// The digits a field shows: the value rounded to F fraction places, as the
// decimal digits of `kept` followed by `zeros` zeros (the last F of them
// after the point). The 18 correctly rounded digits come first; then half up
// on the first dropped digit alone.
struct FieldDigits {
    std::uint64_t kept = 0;
    int keptLength = 0;  // 0 when kept is 0
    int zeros = 0;
    int length() const { return keptLength + zeros; }
};

// For 0 <= D <= 17: a k with 2^-k at least half of 10^(D - 18), the last
// unit of 18 digits of a value with D digits before the point (scaled by
// 10^F as below).
constexpr std::array<int, 18> quickWindowBits = [] {
    std::array<int, 18> bits{};
    for (int d = 0; d < 18; ++d) {
        // floor(log2(2 x 10^(18 - d))), without floating point.
        std::uint64_t limit = 2;
        for (int i = d; i < 18; ++i) limit *= 10;
        int k = 0;
        while ((std::uint64_t{1} << (k + 1)) <= limit) ++k;
        bits[static_cast<std::size_t>(d)] = k;
    }
    return bits;
}();

// The field's digits straight from the binary value: x 10^F = N + r with
// 0 <= r < 1, and the field shows N, or N + 1 when r >= 1/2. While N has
// at most 17 digits, the last unit of the 18 digits is at most 0.1 here and
// 0.5 is a multiple of it, so rounding to 18 digits first (which moves the
// value by at most half that unit) can only change this for an r just below
// one half. Those, and the magnitudes beyond, take the 18 digits.
bool quickFieldDigits(const ExtendedBits& bits, int fractionPlaces, FieldDigits& digits) {
    if (fractionPlaces > 19) return false;
    // 10^F x m x 2^e = (m / 2^z) x 5^F x 2^(e + z + F), z the zeros at the
    // bottom of m: singles and their differences have few significant bits,
    // so this mostly stays within 64 bits; what does not takes the 18 digits.
    const int bottomZeros = std::countr_zero(bits.significand);
    const std::uint64_t significant = bits.significand >> bottomZeros;
    const std::uint64_t fivePower = powerOfTen(fractionPlaces) >> fractionPlaces;
    const int shift = -(bits.exponent + bottomZeros + fractionPlaces);
    if (shift >= 64 || std::bit_width(significant) + std::bit_width(fivePower) > 64) return false;
    const std::uint64_t product = significant * fivePower;
    if (shift <= 0) {
        // A whole number of units of the last place: nothing to round.
        if (std::bit_width(product) - shift > 57) return false;  // 2^57 > 10^17
        const std::uint64_t whole = product << -shift;
        if (whole >= powerOfTen(17)) return false;
        digits.kept = whole;
        digits.keptLength = decimalLength(whole);
        return true;
    }
    const std::uint64_t whole = product >> shift;
    if (whole >= powerOfTen(17)) return false;
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const std::uint64_t rest = product & ((half << 1) - 1);
    const int length = whole == 0 ? 0 : decimalLength(whole);
    const int window = quickWindowBits[static_cast<std::size_t>(length)];
    if (rest < half && shift >= window && half - rest <= (std::uint64_t{1} << (shift - window))) return false;
    digits.kept = whole + (rest >= half ? 1 : 0);
    // One more digit only when the half carried into a power of ten.
    digits.keptLength = length + (digits.kept == powerOfTen(length) ? 1 : 0);
    return true;
}

FieldDigits fieldDigits(const ExtendedBits& bits, int fractionPlaces) {
    FieldDigits digits;
    if (bits.kind != ExtendedBits::Kind::finite) return digits;
    if (quickFieldDigits(bits, fractionPlaces, digits)) return digits;
    const Decimal18 decimal = roundedDecimal18(bits);
    // The 18 digits end at place 10^(P - 18); the field ends at 10^-F.
    const int surplus = decimal.pointPosition - 18 + fractionPlaces;
    if (surplus >= 0) {
        digits.kept = decimal.significand;
        digits.keptLength = 18;
        digits.zeros = surplus;
    } else if (surplus > -18) {
        const std::uint64_t unit = powerOfTen(-surplus);
        digits.kept = decimal.significand / unit;
        if (decimal.significand % unit >= unit / 2) ++digits.kept;
        digits.keptLength = digits.kept == 0 ? 0 : decimalLength(digits.kept);
    } else if (surplus == -18) {
        digits.kept = decimal.significand >= 5 * powerOfTen(17) ? 1 : 0;
        digits.keptLength = static_cast<int>(digits.kept);
    }
    return digits;
}

// One field's text, worked out before it is written, so that its length is
// known first.
struct FieldText {
    const char* word = nullptr;  // NAN, INF or -INF instead of digits
    int wordLength = 0;
    bool negative = false;
    bool overflowMark = false;
    bool leadingZero = false;
    bool point = false;
    int padding = 0;
    int integerDigits = 0;
    int fractionPlaces = 0;
    FieldDigits digits;
    int length() const {
        if (word) return padding + wordLength;
        return (overflowMark ? 1 : 0) + padding + (negative ? 1 : 0) + (leadingZero ? 1 : 0) + integerDigits +
               (point ? 1 : 0) + fractionPlaces;
    }
};

// A value that is not a number cannot come from the sweeps; such a field
// shows "NAN", "INF" or "-INF", right-aligned in the field width (wider when
// the field is narrower than the word).
FieldText layOut(const Field& field, Extended value) {
    FieldText text;
    const ExtendedBits bits = binaryForm(value);
    if (bits.kind == ExtendedBits::Kind::infinite || bits.kind == ExtendedBits::Kind::notANumber) {
        text.word = bits.kind == ExtendedBits::Kind::notANumber ? "NAN" : (bits.negative ? "-INF" : "INF");
        text.wordLength = static_cast<int>(std::strlen(text.word));
        text.padding = field.width() > text.wordLength ? field.width() - text.wordLength : 0;
        return text;
    }
    text.negative = bits.negative && bits.kind == ExtendedBits::Kind::finite;  // zero is never negative
    text.digits = fieldDigits(bits, field.fractionPlaces);
    text.fractionPlaces = field.fractionPlaces;
    text.point = field.hasPoint;
    const int length = text.digits.length();
    text.integerDigits = length > field.fractionPlaces ? length - field.fractionPlaces : 0;

    // The minus sign takes one integer place; what does not fit widens the
    // field, and the "%" mark says so.
    const int digitPlaces = field.integerPlaces - (text.negative ? 1 : 0);
    const int excess = text.integerDigits - digitPlaces;
    text.overflowMark = excess > 0;
    // A value below one shows a "0" before the point when there is room.
    text.leadingZero = text.integerDigits == 0 && digitPlaces >= 1;
    const int body = (text.negative ? 1 : 0) + (text.leadingZero ? 1 : 0) + text.integerDigits +
                     (text.point ? 1 : 0) + text.fractionPlaces;
    const int width = field.width() + (excess > 0 ? excess : 0);
    text.padding = width > body ? width - body : 0;
    return text;
}

// With room to spare after the piece, the short runs of a field (its
// padding, its leading zeros, its fraction moved over for the point) are
// written as blocks of a fixed size, past their end into that room, each
// then overwritten by what follows it: fixed-size copies are a few
// instructions, where a call for a run of any length costs more than the
// run.
constexpr int shortRun = 16;
constexpr std::size_t roomForRuns = 2 * shortRun;

void fill(char* p, char c, int length, bool roomy) {
    if (roomy && length <= shortRun)
        std::memset(p, c, shortRun);
    else
        std::memset(p, c, static_cast<std::size_t>(length));
}

char* writeField(const FieldText& text, char* p, bool roomy) {
    fill(p + (text.overflowMark ? 1 : 0), ' ', text.padding, roomy);
    if (text.word) {
        std::memcpy(p + text.padding, text.word, static_cast<std::size_t>(text.wordLength));
        return p + text.padding + text.wordLength;
    }
    if (text.overflowMark) *p++ = '%';
    p += text.padding;
    if (text.negative) *p++ = '-';
    if (text.leadingZero) *p++ = '0';
    // The digit sequence and its zeros; a fraction longer than the sequence
    // starts with zeros. Written in place, then the fraction moves over for
    // the point.
    const int shown = text.integerDigits + text.fractionPlaces;
    const int leading = shown - text.digits.length();
    const auto keptLength = static_cast<std::size_t>(text.digits.keptLength);
    // Values of one and above have no leading zeros, and only huge ones
    // have zeros after the digits.
    if (leading > 0) fill(p, '0', leading, roomy);
    writeDigits(text.digits.kept, text.digits.keptLength, p + leading);
    if (text.digits.zeros > 0)
        std::memset(p + leading + keptLength, '0', static_cast<std::size_t>(text.digits.zeros));
    if (!text.point) return p + shown;
    char* const fraction = p + text.integerDigits;
    if (roomy && text.fractionPlaces <= shortRun) {
        char run[shortRun];
        std::memcpy(run, fraction, shortRun);
        std::memcpy(fraction + 1, run, shortRun);
    } else {
        std::memmove(fraction + 1, fraction, static_cast<std::size_t>(text.fractionPlaces));
    }
    p[text.integerDigits] = '.';
    return p + shown + 1;
}

}  // namespace

void FieldMask::useMask(const Text& mask) {
    // The table rows set their mask at every row: the same one is not read
    // again.
    if (mask != mask_) {
        mask_ = mask;
        readFields();
    }
    next_ = 0;
}

void FieldMask::readFields() {
    slots_.clear();
    std::size_t index = 0;
    std::size_t pieceStart = 0;
    while (index < mask_.size() && !startsField(mask_, index)) ++index;
    while (index < mask_.size()) {
        Slot slot{pieceStart, index, 0, 0, 0, 0, false};
        for (; index < mask_.size(); ++index) {
            if (mask_[index] == '#') {
                ++(slot.hasPoint ? slot.fractionPlaces : slot.integerPlaces);
            } else if (mask_[index] == '.' && !slot.hasPoint) {
                slot.hasPoint = true;
            } else {
                break;
            }
        }
        slot.fieldEnd = index;
        while (index < mask_.size() && !startsField(mask_, index)) ++index;
        slot.pieceEnd = index;
        slots_.push_back(slot);
        pieceStart = index;
    }
}

std::size_t FieldMask::formatField(Extended value, char* out, std::size_t capacity) {
    if (slots_.empty()) raiseError(error::illegalFunctionCall);
    const Slot& slot = slots_[next_];
    // After the last field the next value starts again with the first one.
    next_ = next_ + 1 < slots_.size() ? next_ + 1 : 0;

    const FieldText text = layOut({slot.integerPlaces, slot.fractionPlaces, slot.hasPoint}, value);
    const std::size_t before = slot.fieldStart - slot.pieceStart;
    const std::size_t after = slot.pieceEnd - slot.fieldEnd;
    const std::size_t length = before + static_cast<std::size_t>(text.length()) + after;
    if (length <= capacity) {
        // Only a mask that starts with literal text has some before a field.
        if (before > 0) std::memcpy(out, mask_.data() + slot.pieceStart, before);
        char* end = writeField(text, out + before, capacity - length >= roomForRuns);
        std::memcpy(end, mask_.data() + slot.fieldEnd, after);
    }
    return length;
}

Text FieldMask::formatField(Extended value) {
    const std::size_t start = next_;
    char buffer[rowPieceCapacity];
    const std::size_t length = formatField(value, buffer, sizeof buffer);
    if (length <= sizeof buffer) return Text(buffer, length);
    // A piece that long only comes from a mask of one's own.
    Text piece(length, ' ');
    next_ = start;
    formatField(value, piece.data(), piece.size());
    return piece;
}

}  // namespace kw
