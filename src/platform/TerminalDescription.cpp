#include "platform/TerminalDescription.h"

#include <curses.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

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
    // The library's key table holds the standard key capabilities and the
    // extended ones (modified cursor keys and the like) under codes above
    // KEY_MAX.
    constexpr int lastExtendedCode = KEY_MAX + 2048;
    std::vector<NamedSequence> sequences;
    for (int code = KEY_MIN; code <= lastExtendedCode; ++code) {
        if (code == KEY_MOUSE) continue;  // the decoder reads mouse reports whole
        Key key{0, false};
        if (code == KEY_LEFT) key.left = true;
        if (code == KEY_BACKSPACE) key.code = keycode::backspace;
        if (code == KEY_ENTER) key.code = keycode::enter;
        for (int count = 0;; ++count) {
            const std::unique_ptr<char, decltype(&std::free)> bound(keybound(code, count), &std::free);
            if (!bound) break;
            sequences.push_back({bound.get(), key});
        }
    }
    return sequences;
}

}  // namespace kw
