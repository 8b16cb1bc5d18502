// SPDX-License-Identifier: MIT
#pragma once
#include <string_view>

#include "numbers/NumberParse.h"

namespace kw {

// Whether a text is proved to be the shortest text of a single, the very
// bytes appendShortestSingleText makes for it, without making them: so that
// a value that was read from a text can be written back as that text. Only
// plain decimals in the form that text takes ("0.0006328", "-12.5", "100")
// are tried. False where it is not proved; the text may still be the one.
bool isShortestSingleText(std::string_view text, float value);
// The same for a text that readPlainDecimal has read into `number`, for a
// caller that read it to store it: `value` is the single storeDecimal made
// of `number`.
bool isShortestSingleText(std::string_view text, const ParsedNumber& number, float value);

}  // namespace kw
