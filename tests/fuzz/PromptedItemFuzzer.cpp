// SPDX-License-Identifier: MIT
// The first item of a reply, as the prompted input step delivers it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/LineInput.h"

namespace {

[[noreturn]] void propertyFailed(const char* what) {
    std::fprintf(stderr, "PROPERTY FAILED: %s\n", what);
    std::abort();
}

}  // namespace

// Three checks together allow just one item: it matches the reply from the start, holds no
// delimiter, and ends at a delimiter or the reply's end. For " ab,c", start is 1, the item "ab",
// and after is 3, the comma.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const std::string item = kw::firstItem(reply);
    const std::size_t start = reply.find_first_not_of(" \t\n");
    // An empty reply lands here too, so reply[start] below has a byte to read.
    if (start == std::string::npos) {
        if (!item.empty()) propertyFailed("item from a reply of blanks only");
        return 0;
    }
    if (reply[start] == '"') {
        // A lone quote as the last byte makes start + 1 equal the size, which compare accepts.
        if (reply.compare(start + 1, item.size(), item) != 0)
            propertyFailed("quoted item is not the text after the quote");
        if (item.find('"') != std::string::npos) propertyFailed("quoted item holds a quote");
        const std::size_t after = start + 1 + item.size();
        if (after != reply.size() && reply[after] != '"') propertyFailed("quoted item stops early");
    } else {
        // Blanks before the comma belong to the item: "a ,b" must give "a ".
        if (reply.compare(start, item.size(), item) != 0)
            propertyFailed("item is not the text after the blanks");
        if (item.find(',') != std::string::npos) propertyFailed("item holds a comma");
        const std::size_t after = start + item.size();
        if (after != reply.size() && reply[after] != ',')
            propertyFailed("item stops before a comma or the end");
    }
    return 0;
}
