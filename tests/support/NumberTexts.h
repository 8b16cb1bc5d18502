#pragma once
// The program's number texts for other programs (numbers/ExactText.h) as
// values, for test tables and messages.
#include "base/Text.h"
#include "numbers/ExactText.h"

namespace kw {

inline Text shortestSingleText(float value) {
    Text text;
    appendShortestSingleText(value, text);
    return text;
}

inline Text extendedText(const Extended& value) {
    Text text;
    appendExtendedText(value, text);
    return text;
}

}  // namespace kw
