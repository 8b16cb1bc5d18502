#pragma once
#include <optional>
#include <string>

namespace kw {

// Looks up the terminal type of standard output (TERM) before anything is
// drawn. The screens need cursor addressing and a screen clear; a type that
// lacks either (dumb, a line printer) or is unknown cannot show them.
// Returns the reason, for one line on standard error, or nothing when the
// type will do.
std::optional<std::string> unusableTerminalType();

}  // namespace kw
