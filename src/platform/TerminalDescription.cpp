// SPDX-License-Identifier: MIT
#include "platform/TerminalDescription.h"

#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <tuple>

// Last: its capability macros (lines, columns, ...) would clash with
// ordinary names in other headers.
#include <term.h>

namespace kw {

namespace {

// The library's own output function: it puts a byte into the buffer that
// its next refresh writes out in one go (putp goes through the stdio buffer
// of standard output instead). libtinfo exports it in its versioned
// interface since 5.0, but declares it in no header.
extern "C" int _nc_outch(int byte);

std::string* collected = nullptr;  // where padded() puts what tputs writes

extern "C" int collect(int byte) {
    collected->push_back(static_cast<char>(byte));
    return byte;
}

}  // namespace

const char* capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
    return value;
}

std::string padded(const char* value) {
    std::string out;
    if (value == nullptr) return out;
    collected = &out;
    tputs(value, 1, collect);
    collected = nullptr;
    return out;
}

std::string cannotDriveType(const std::string& type) {
    return "cannot drive a terminal of type '" + type + "'";
}

std::optional<std::string> unusableTerminalType() {
    const char* variable = std::getenv("TERM");
    const std::string type = variable != nullptr ? variable : "";
    const auto has = [](const char* name) {
        const char* value = capability(name);
        return value != nullptr && *value != '\0';
    };
    if (!has("cup") || !has("clear"))
        return "the terminal type '" + type +
               "' cannot place the cursor or clear the screen; set TERM to the type of "
               "a full-screen terminal";
    return std::nullopt;
}

void queueCapability(const char* name) {
    if (const char* value = capability(name)) tputs(value, 1, _nc_outch);
}

void appendCapability(std::string& out, const char* name) {
    if (const char* value = capability(name)) out += padded(value);
}

std::vector<NamedSequence> namedKeySequences() {
    // The key capabilities the description defines, read straight from its
    // table: the standard ones (key_* in the library's table of string
    // capabilities) and the extended ones, such as the modified cursor keys,
    // which the library also takes as keys when their names begin with "k".
    std::vector<NamedSequence> sequences;
    if (cur_term == nullptr) return sequences;
    const TERMTYPE& type = cur_term->type;
    auto add = [&](std::string_view name, const char* value) {
        if (name == "kmous") return;  // the decoder reads mouse reports whole
        if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0') return;
        Key key{0, false};
        if (name == "kcub1") key.left = true;
        if (name == "kbs") key.code = keycode::backspace;
        if (name == "kent") key.code = keycode::enter;
        sequences.push_back({value, key});
    };
    for (int i = 0; i < STRCOUNT && strnames[i] != nullptr; ++i)
        if (strfnames[i][0] == 'k' && std::string_view(strfnames[i]).starts_with("key_"))
            add(strnames[i], type.Strings[i]);
    const int firstStringName = type.ext_Booleans + type.ext_Numbers;
    const int firstExtendedString = type.num_Strings - type.ext_Strings;
    for (int i = 0; i < type.ext_Strings; ++i) {
        const char* name = type.ext_Names[firstStringName + i];
        if (name != nullptr && name[0] == 'k') add(name, type.Strings[firstExtendedString + i]);
    }

    // Some descriptions give two capabilities the same sequence: each pair
    // of sequence and key is kept once, where it first came. Sorted rather
    // than compared pair by pair, which took a sixth of the start-up.
    const auto entry = [&](std::size_t i) {
        const NamedSequence& s = sequences[i];
        return std::tie(s.bytes, s.key.code, s.key.left);
    };
    std::vector<std::size_t> order(sequences.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entry(a) < entry(b); });
    std::vector<bool> repeated(sequences.size(), false);
    for (std::size_t i = 1; i < order.size(); ++i)
        if (entry(order[i - 1]) == entry(order[i])) repeated[order[i]] = true;
    std::vector<NamedSequence> kept;
    kept.reserve(sequences.size());
    for (std::size_t i = 0; i < sequences.size(); ++i)
        if (!repeated[i]) kept.push_back(std::move(sequences[i]));
    return kept;
}

}  // namespace kw
