// SPDX-License-Identifier: MIT
#pragma once
#include <string>

namespace kw {

// A text value: a sequence of 8-bit character codes, compared by code.
// std::string holds them; callers that need the code use codeAt().
using Text = std::string;

inline unsigned char codeAt(const Text& text, std::size_t index) {
    return static_cast<unsigned char>(text[index]);
}

}  // namespace kw
