// SPDX-License-Identifier: MIT
#pragma once
// An extended value's text for other programs (numbers/ExactText.h) as a
// value, for test tables and messages.
#include "base/Text.h"
#include "numbers/ExactText.h"

namespace kw {

inline Text extendedText(const Extended& value) {
    Text text;
    appendExtendedText(value, text);
    return text;
}

}  // namespace kw
