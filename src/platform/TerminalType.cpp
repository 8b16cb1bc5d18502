/*
 * Decides from the terminal description alone whether the screens can be shown: the entry for TERM
 * is loaded, two capabilities are looked up in it, and it is freed again before the answer is
 * returned.
 */
#include "platform/TerminalType.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace kw {

namespace {

bool hasString(const char* name) {
    const char* value = tigetstr(name);
    // tigetstr gives -1 as a pointer for a name that is no string capability and null for one the
    // terminal lacks; neither may be dereferenced.
    return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

}  // namespace

std::optional<std::string> unusableTerminalType() {
    const char* variable = std::getenv("TERM");
    const std::string type = variable != nullptr ? variable : "";
    int status = 0;
    // Only reads the description: no output, no change of terminal modes.
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK)
        return "cannot drive a terminal of type '" + type + "'";
    const bool usable = hasString("cup") && hasString("clear");
    TERMINAL* description = cur_term;
    // Detached first, so that cur_term is not left pointing at freed memory.
    set_curterm(nullptr);
    del_curterm(description);
    if (!usable)
        return "the terminal type '" + type +
               "' cannot place the cursor or clear the screen; set TERM to the type of "
               "a full-screen terminal";
    return std::nullopt;
}

}  // namespace kw
