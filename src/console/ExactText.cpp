#include "console/ExactText.h"

#include "console/ExtendedDigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace kw {

namespace {

// 21 significant digits tell any two values with 64-bit significands apart.
constexpr int extendedDigits = 21;

// A whole number in base 10^9, least significant limb first.
class Decimal {
   public:
    explicit Decimal(std::uint64_t value) {
        do {
            limbs_.push_back(static_cast<std::uint32_t>(value % base));
            value /= base;
        } while (value != 0);
    }
    void multiply(std::uint32_t factor) {  // factor < 2^32 / 4
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product % base);
            carry = product / base;
        }
        while (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry % base));
            carry /= base;
        }
    }
    std::string digits() const {
        std::string text = std::to_string(limbs_.back());
        for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
            const std::string limb = std::to_string(limbs_[i]);
            text += std::string(9 - limb.size(), '0') + limb;
        }
        return text;
    }

   private:
    static constexpr std::uint32_t base = 1000000000;
    std::vector<std::uint32_t> limbs_;
};

// The exact digits of significand x 2^exponent in a big decimal, rounded
// to 21: for any value.
void roundExactly(std::uint64_t significand, int exponent, std::string& digits, int& point) {
    // The exact digits: significand x 2^exponent, or significand x 5^k / 10^k
    // for exponent -k.
    Decimal exact(significand);
    int scale = 0;  // value = digits x 10^-scale
    for (int left = exponent; left > 0; left -= std::min(left, 29))
        exact.multiply(std::uint32_t{1} << std::min(left, 29));
    for (int left = -exponent; left > 0; left -= std::min(left, 12)) {
        std::uint32_t power = 1;
        for (int i = 0; i < std::min(left, 12); ++i) power *= 5;
        exact.multiply(power);
    }
    scale = exponent < 0 ? -exponent : 0;
    digits = exact.digits();
    point = static_cast<int>(digits.size()) - scale;

    // Round to nearest, ties to even.
    if (digits.size() > static_cast<std::size_t>(extendedDigits)) {
        const char next = digits[extendedDigits];
        const bool rest = digits.find_first_not_of('0', extendedDigits + 1) != std::string::npos;
        digits.resize(extendedDigits);
        const bool up = next > '5' || (next == '5' && (rest || (digits.back() - '0') % 2 == 1));
        if (up) {
            int i = extendedDigits - 1;
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++point;
            } else {
                ++digits[static_cast<std::size_t>(i)];
            }
        }
    }
}

template <typename Number>
Text shortestText(Number value) {
    char buffer[64];
    const auto [end, problem] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (problem != std::errc{}) return Text();
    return Text(buffer, end);
}

}  // namespace

Text shortestSingleText(float value) { return shortestText(value); }

Text extendedDecimalText(bool negative, int exponent, std::uint64_t significand) {
    const Text sign = negative ? "-" : "";
    if (significand == 0) return sign + "0";
    std::string digits;
    int point = 0;  // digits before the point
    if (RoundedDigits rounded; roundedExtendedDigits(significand, exponent, rounded)) {
        // The table's values: fixed-width arithmetic, no big number.
        char text[extendedDigits];
        for (int i = extendedDigits; i-- > 0; rounded.digits /= 10)
            text[i] = static_cast<char>('0' + static_cast<int>(rounded.digits % 10));
        digits.assign(text, extendedDigits);
        point = rounded.point;
    } else {
        roundExactly(significand, exponent, digits, point);
    }
    digits.erase(digits.find_last_not_of('0') + 1);

    // Plain decimals where they stay short, otherwise d.ddd e+-x.
    const int length = static_cast<int>(digits.size());
    if (point > extendedDigits || point < -5) {
        Text text = sign + digits.substr(0, 1);
        // Appended piece by piece: "." plus a temporary trips a false
        // -Wrestrict in GCC 12 at -O3.
        if (length > 1) {
            text += '.';
            text += digits.substr(1);
        }
        const int shown = point - 1;
        return text + (shown < 0 ? "e-" : "e+") + std::to_string(shown < 0 ? -shown : shown);
    }
    if (point <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    if (point >= length) return sign + digits + std::string(static_cast<std::size_t>(point - length), '0');
    return sign + digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
}

Text extendedText(const Extended& value) {
    const ExtendedBits bits = binaryForm(value);
    switch (bits.kind) {
        case ExtendedBits::Kind::zero: return bits.negative ? "-0" : "0";
        case ExtendedBits::Kind::infinite: return bits.negative ? "-inf" : "inf";
        case ExtendedBits::Kind::notANumber: return "nan";
        case ExtendedBits::Kind::finite: break;
    }
    return extendedDecimalText(bits.negative, bits.exponent, bits.significand);
}

}  // namespace kw
