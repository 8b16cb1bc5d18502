#include "console/Mask.h"

#include <cstring>

#include "console/ExactDecimal.h"
#include "console/Failure.h"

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

// Reads the field that starts at `index` and leaves `index` after it.
Field readField(const Text& mask, std::size_t& index) {
    Field field;
    for (; index < mask.size(); ++index) {
        if (mask[index] == '#') {
            ++(field.hasPoint ? field.fractionPlaces : field.integerPlaces);
        } else if (mask[index] == '.' && !field.hasPoint) {
            field.hasPoint = true;
        } else {
            break;
        }
    }
    return field;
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

FieldDigits fieldDigits(const ExtendedBits& bits, int fractionPlaces) {
    FieldDigits digits;
    if (bits.kind != ExtendedBits::Kind::finite) return digits;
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

char* writeField(const FieldText& text, char* p) {
    std::memset(p + (text.overflowMark ? 1 : 0), ' ', static_cast<std::size_t>(text.padding));
    if (text.word) {
        std::memcpy(p + text.padding, text.word, static_cast<std::size_t>(text.wordLength));
        return p + text.padding + text.wordLength;
    }
    if (text.overflowMark) *p++ = '%';
    p += text.padding;
    if (text.negative) *p++ = '-';
    if (text.leadingZero) *p++ = '0';
    // The digit sequence, then its zeros; a fraction longer than the
    // sequence starts with zeros.
    char kept[20];
    writeDigits(text.digits.kept, text.digits.keptLength, kept);
    const int length = text.digits.length();
    const int first = length - text.integerDigits - text.fractionPlaces;  // index of the first digit shown
    auto digitAt = [&](int index) { return index < 0 || index >= text.digits.keptLength ? '0' : kept[index]; };
    for (int i = 0; i < text.integerDigits; ++i) *p++ = digitAt(first + i);
    if (text.point) *p++ = '.';
    for (int i = text.integerDigits; i < text.integerDigits + text.fractionPlaces; ++i) *p++ = digitAt(first + i);
    return p;
}

} // namespace

void FieldMask::useMask(const Text& mask) {
    mask_ = mask;
    position_ = 0;
}

std::size_t FieldMask::formatField(Extended value, char* out, std::size_t capacity) {
    std::size_t index = position_;
    while (index < mask_.size() && !startsField(mask_, index)) ++index;
    if (index == mask_.size()) raiseError(error::illegalFunctionCall);

    const std::size_t before = index - position_;
    const std::size_t beforeStart = position_;
    const Field field = readField(mask_, index);
    const std::size_t afterStart = index;
    while (index < mask_.size() && !startsField(mask_, index)) ++index;
    const std::size_t after = index - afterStart;
    // After the last field the next value starts again with the first one.
    position_ = index == mask_.size() ? 0 : index;

    const FieldText text = layOut(field, value);
    const std::size_t length = before + static_cast<std::size_t>(text.length()) + after;
    if (length <= capacity) {
        std::memcpy(out, mask_.data() + beforeStart, before);
        char* end = writeField(text, out + before);
        std::memcpy(end, mask_.data() + afterStart, after);
    }
    return length;
}

Text FieldMask::formatField(Extended value) {
    const std::size_t start = position_;
    char buffer[rowPieceCapacity];
    const std::size_t length = formatField(value, buffer, sizeof buffer);
    if (length <= sizeof buffer) return Text(buffer, length);
    // A piece that long only comes from a mask of one's own.
    Text piece(length, ' ');
    position_ = start;
    formatField(value, piece.data(), piece.size());
    return piece;
}

}  // namespace kw
