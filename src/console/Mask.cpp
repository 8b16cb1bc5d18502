#include "console/Mask.h"

#include <cmath>

#include "console/Failure.h"
#include "console/FreeFormat.h"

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

Text padLeft(const Text& text, int width) {
    const auto size = static_cast<int>(text.size());
    return size >= width ? text : Text(static_cast<std::size_t>(width - size), ' ') + text;
}

// The field text of one finite value. Rounding works on the 18 correctly
// rounded digits, half up on the first dropped digit alone.
Text fieldText(const Field& field, long double value) {
    const bool negative = value < 0;  // zero of either sign is not negative
    const DecimalDigits decimal = decimalDigits18(value);
    const int pointPosition = decimal.exponent;  // P: digits before the point

    // The digit of |value| at place 10^place, from the 18 digits.
    auto digitAt = [&](int place) {
        const int index = pointPosition - 1 - place;
        return index >= 0 && index < 18 ? decimal.digits[index] : '0';
    };

    // All integer places (at least the units) and F fraction places.
    const int topPlace = (pointPosition > 1 ? pointPosition : 1) - 1;
    Text kept;
    for (int place = topPlace; place >= -field.fractionPlaces; --place) kept += digitAt(place);
    if (digitAt(-field.fractionPlaces - 1) >= '5') {
        auto index = kept.size();
        while (index > 0 && kept[index - 1] == '9') kept[--index] = '0';
        if (index > 0)
            ++kept[index - 1];
        else
            kept.insert(kept.begin(), '1');
    }
    const auto fractionStart = kept.size() - static_cast<std::size_t>(field.fractionPlaces);
    Text integerDigits = kept.substr(0, fractionStart);
    integerDigits.erase(0, integerDigits.find_first_not_of('0'));
    const Text fractionDigits = kept.substr(fractionStart);

    // The minus sign takes one integer place; what does not fit widens the
    // field, and the "%" mark says so.
    const int digitPlaces = field.integerPlaces - (negative ? 1 : 0);
    const int excess = static_cast<int>(integerDigits.size()) - digitPlaces;
    // A value below one shows a "0" before the point when there is room.
    if (integerDigits.empty() && digitPlaces >= 1) integerDigits.push_back('0');

    Text body = negative ? "-" : "";
    body += integerDigits;
    if (field.hasPoint) body += '.';
    body += fractionDigits;
    if (excess > 0) return padLeft(body, field.width() + excess).insert(0, 1, '%');
    return padLeft(body, field.width());
}

// A value that is not a number cannot come from the sweeps; such a field
// shows "NAN", "INF" or "-INF", right-aligned in the field width (wider
// when the field is narrower than the word).
Text nonFiniteText(const Field& field, long double value) {
    const Text word = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
    return padLeft(word, field.width());
}

}  // namespace

void FieldMask::useMask(const Text& mask) {
    mask_ = mask;
    position_ = 0;
}

Text FieldMask::formatField(long double value) {
    std::size_t index = position_;
    while (index < mask_.size() && !startsField(mask_, index)) ++index;
    if (index == mask_.size()) raiseError(error::illegalFunctionCall);

    Text piece = mask_.substr(position_, index - position_);
    const Field field = readField(mask_, index);
    piece += std::isfinite(value) ? fieldText(field, value) : nonFiniteText(field, value);

    const std::size_t literalStart = index;
    while (index < mask_.size() && !startsField(mask_, index)) ++index;
    piece += mask_.substr(literalStart, index - literalStart);
    // After the last field the next value starts again with the first one.
    position_ = index == mask_.size() ? 0 : index;
    return piece;
}

}  // namespace kw
