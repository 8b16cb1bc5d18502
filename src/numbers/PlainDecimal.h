// SPDX-License-Identifier: MIT
#pragma once
#include <string_view>

#include "numbers/NumberParse.h"

namespace kw {

// A whole text that is a plain decimal: an optional minus, digits with at
// most one point among or before them, at most 18 digits in all ("0.5",
// "-12", "100.25", ".5", "5."). Read into `number` exactly as parseNumber
// reads it, but without its other forms; false for any other text (which
// parseNumber may still read), `number` then as it was.
bool readPlainDecimal(std::string_view text, ParsedNumber& number);

}  // namespace kw
