// SPDX-License-Identifier: MIT
#include "base/ProgramText.h"

#include <string_view>

namespace kw {

std::string shownArgument(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    static const std::string_view byteOrderMark = "\xef\xbb\xbf";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A byte order mark shows nothing in a terminal: named, it explains
        // why a value that looks right is refused.
        if (c == 0xef && text.substr(i, 3) == byteOrderMark) {
            out += "<U+FEFF>";
            i += 2;
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0x0f];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace kw
