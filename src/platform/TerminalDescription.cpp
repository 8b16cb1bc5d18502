#include "platform/TerminalDescription.h"

#include <curses.h>
#include <unistd.h>

#include <string_view>

// Last: its capability macros (lines, columns, ...) would clash with
// ordinary names in other headers.
#include <term.h>

namespace kw {

namespace {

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

std::string cannotDriveType(const std::string& type) { return "cannot drive a terminal of type '" + type + "'"; }

std::optional<std::string> unusableTerminalType() {
    const char* variable = std::getenv("TERM");
    const std::string type = variable != nullptr ? variable : "";
    int status = 0;
    // Only reads the description: no output, no change of terminal modes.
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return cannotDriveType(type);
    const auto has = [](const char* name) {
        const char* value = capability(name);
        return value != nullptr && *value != '\0';
    };
    const bool usable = has("cup") && has("clear");
    TERMINAL* description = cur_term;
    set_curterm(nullptr);
    del_curterm(description);
    if (!usable)
        return "the terminal type '" + type +
               "' cannot place the cursor or clear the screen; set TERM to the type of "
               "a full-screen terminal";
    return std::nullopt;
}

void appendCapability(std::string& out, const char* name) {
    if (const char* value = capability(name)) out += padded(value);
}

std::vector<NamedSequence> namedKeySequences() {
    // The key capabilities the description defines, read by name: the
    // standard ones (key_* in the library's table of string capabilities)
    // and the extended ones, such as the modified cursor keys, which the
    // library also takes as keys when their names begin with "k".
    std::vector<NamedSequence> sequences;
    auto add = [&](const char* name) {
        const std::string_view capabilityName(name);
        if (capabilityName == "kmous") return;  // the decoder reads mouse reports whole
        const char* value = capability(name);
        if (value == nullptr || *value == '\0') return;
        Key key{0, false};
        if (capabilityName == "kcub1") key.left = true;
        if (capabilityName == "kbs") key.code = keycode::backspace;
        if (capabilityName == "kent") key.code = keycode::enter;
        // Some descriptions give two capabilities the same sequence.
        for (const NamedSequence& known : sequences)
            if (known.bytes == value && known.key.code == key.code && known.key.left == key.left) return;
        sequences.push_back({value, key});
    };
    for (int i = 0; strnames[i] != nullptr; ++i)
        if (std::string_view(strfnames[i]).starts_with("key_")) add(strnames[i]);
    if (cur_term != nullptr) {
        const TERMTYPE& type = cur_term->type;
        const int firstStringName = type.ext_Booleans + type.ext_Numbers;
        for (int i = 0; i < type.ext_Strings; ++i) {
            const char* name = type.ext_Names[firstStringName + i];
            if (name != nullptr && name[0] == 'k') add(name);
        }
    }
    return sequences;
}

}  // namespace kw
