// SPDX-License-Identifier: MIT
// formatField over arbitrary values and masks. Properties: each piece is the
// literal text of the mask around a field whose width is the mask's, unless
// the field overflowed, which its leading "%" says; the field shows the value
// rounded to its fraction places; zero is never negative; and the field is
// exactly the text of the GMP reference (tests/proof/DecimalReference.h).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../proof/DecimalReference.h"
#include "FuzzSupport.h"
#include "base/Failure.h"
#include "numbers/Mask.h"

namespace {

const std::string distanceMask =
    "######.###  #######.####   #######.####  #######.####    ####.####   ###.######";
const std::string eflMask = "######.###  #######.####   #######.####   #######.####  ####.####   ###.######";

// The mask cut into pieces: literal text, field, literal text.
struct Slot {
    std::string before;
    int integerPlaces = 0;
    int fractionPlaces = 0;
    bool point = false;
    std::string after;
    int width() const { return integerPlaces + fractionPlaces + (point ? 1 : 0); }
};

std::vector<Slot> slotsOf(const std::string& mask) {
    std::vector<Slot> slots;
    std::string literal;
    std::size_t i = 0;
    while (i < mask.size()) {
        const bool start = mask[i] == '#' || (mask[i] == '.' && i + 1 < mask.size() && mask[i + 1] == '#');
        if (!start) {
            literal += mask[i++];
            continue;
        }
        if (!slots.empty()) slots.back().after = literal;
        Slot slot;
        if (slots.empty()) slot.before = literal;
        literal.clear();
        while (i < mask.size() && mask[i] == '#') ++slot.integerPlaces, ++i;
        if (i < mask.size() && mask[i] == '.') {
            slot.point = true;
            ++i;
            while (i < mask.size() && mask[i] == '#') ++slot.fractionPlaces, ++i;
        }
        slots.push_back(slot);
    }
    if (!slots.empty()) slots.back().after = literal;
    return slots;
}

std::string describe(const std::string& mask, long double value, const std::string& piece) {
    char number[64];
    std::snprintf(number, sizeof number, "%.21Lg (%La)", value, value);
    return "mask \"" + mask + "\" value " + number + " piece \"" + piece + "\"";
}

void checkField(const Slot& slot, const std::string& field, long double value, const std::string& context) {
    std::string body = field;
    if (!body.empty() && body[0] == '%') {
        body.erase(0, 1);
        if (static_cast<int>(body.size()) <= slot.width())
            kwfuzz::fail("a % field must be wider", context.c_str());
    } else if (static_cast<int>(body.size()) != slot.width() && !(std::isnan(value) || std::isinf(value))) {
        kwfuzz::fail("field width", context.c_str());
    }
    const std::size_t first = body.find_first_not_of(' ');
    const std::string shown = first == std::string::npos ? "" : body.substr(first);
    if (!std::isfinite(value)) {
        const std::string word = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
        if (shown != word || field[0] == '%') kwfuzz::fail("not-finite word", context.c_str());
        if (static_cast<int>(body.size()) != std::max<int>(slot.width(), static_cast<int>(word.size())))
            kwfuzz::fail("not-finite width", context.c_str());
        return;
    }
    // Layout: [-]digits[.F digits], nothing else.
    std::size_t i = 0;
    if (i < shown.size() && shown[i] == '-') ++i;
    while (i < shown.size() && shown[i] >= '0' && shown[i] <= '9') ++i;
    if (slot.point) {
        if (i >= shown.size() || shown[i] != '.') kwfuzz::fail("point", context.c_str());
        ++i;
    }
    int fraction = 0;
    while (i < shown.size() && shown[i] >= '0' && shown[i] <= '9') ++i, ++fraction;
    if (i != shown.size() || fraction != slot.fractionPlaces) kwfuzz::fail("layout", context.c_str());
    if (value == 0 && shown.find('-') != std::string::npos) kwfuzz::fail("negative zero", context.c_str());
    if ((value < 0) != (shown[0] == '-')) kwfuzz::fail("sign", context.c_str());

    // The shown number is the value rounded to F places (after the 18-digit
    // rounding, which moves it by at most half a unit in the 18th digit).
    const long double read = std::strtold(shown.c_str(), nullptr);
    const long double unit = std::pow(10.0L, -slot.fractionPlaces);
    const long double allowed = unit * 0.5L * (1 + 1e-12L) + std::fabs(value) * 1e-17L;
    if (std::fabs(read - value) > allowed) kwfuzz::fail("rounding", context.c_str());

    // The exact text: the value's own binary digits, through the reference.
    std::string expected;
    if (value == 0) {
        expected =
            kwref::fieldFrom({"0", 1}, false, true, slot.integerPlaces, slot.fractionPlaces, slot.point);
    } else {
        int exponent = 0;
        const long double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
        const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        expected = kwref::fieldFrom(kwref::eighteen(kwref::exactDigits(significand, exponent - 64)),
                                    value < 0, false, slot.integerPlaces, slot.fractionPlaces, slot.point);
    }
    if (field != expected) kwfuzz::fail(("reference text \"" + expected + "\"").c_str(), context.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kwfuzz::ByteReader reader(data, size);
    std::string mask;
    const std::uint8_t choice = reader.byte();
    if (choice % 4 == 0)
        mask = distanceMask;
    else if (choice % 4 == 1)
        mask = eflMask;
    else {
        // A mask of the input's own: mask characters and a literal.
        const std::size_t length = reader.byte() % 40;
        static const char alphabet[] = {'#', '#', '#', '.', ' ', 'x'};
        for (std::size_t i = 0; i < length; ++i) mask += alphabet[reader.byte() % sizeof alphabet];
    }
    const std::vector<Slot> slots = slotsOf(mask);

    kw::FieldMask fieldMask;
    fieldMask.useMask(mask);
    if (slots.empty()) {
        try {
            fieldMask.formatField(1);
        } catch (const kw::Failure& failure) {
            if (failure.errorNumber() == kw::error::illegalFunctionCall) return 0;
        }
        kwfuzz::fail("a mask without a field must raise error 5", mask.c_str());
    }

    for (std::size_t n = 0; n < 16 && reader.remaining() > 0; ++n) {
        const long double value = kwfuzz::valueFrom(reader);
        const std::string piece = fieldMask.formatField(value);
        const Slot& slot = slots[n % slots.size()];
        const std::string context = describe(mask, value, piece);
        // The literal text before the field comes only with the first field.
        const std::string& before = slot.before;
        if (piece.size() < before.size() + slot.after.size() ||
            piece.compare(0, before.size(), before) != 0 ||
            piece.compare(piece.size() - slot.after.size(), slot.after.size(), slot.after) != 0) {
            kwfuzz::fail("literal text", context.c_str());
        }
        checkField(slot, piece.substr(before.size(), piece.size() - before.size() - slot.after.size()), value,
                   context);
    }
    return 0;
}
