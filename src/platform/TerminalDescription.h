#pragma once
// What the terminal description says: whether the screens can be shown on
// the terminal type at all, and, once the terminal library is set up for
// the terminal (after newterm), the capabilities in the forms the terminal
// front end uses.
#include <optional>
#include <string>
#include <vector>

#include "platform/KeyDecoder.h"

namespace kw {

// Looks up the terminal type of standard output (TERM) before anything is
// drawn. The screens need cursor addressing and a screen clear; a type that
// lacks either (dumb, a line printer) or is unknown cannot show them.
// Returns the reason, for one line on standard error, or nothing when the
// type will do.
std::optional<std::string> unusableTerminalType();

// The reason given when the library cannot set up a terminal of the type.
std::string cannotDriveType(const std::string& type);

// A string capability's value, or nullptr when the terminal has none.
const char* capability(const char* name);

// A capability string as the terminal must receive it: its padding
// ("$<5>") carried out by the terminal library, never written as text.
std::string padded(const char* value);

// Appends the padded capability, if the terminal has it.
void appendCapability(std::string& out, const char* name);

// Every key sequence the description names: the Left cursor key, Backspace
// and keypad Enter as themselves, any other key as a key without a code. The
// mouse is left out: a mouse report is more than its first bytes.
std::vector<NamedSequence> namedKeySequences();

}  // namespace kw
