// SPDX-License-Identifier: MIT
#pragma once
// What the terminal description says, once the terminal library is set up
// for the terminal (after newterm): whether the screens can be shown on it
// at all, and the capabilities in the forms the terminal front end uses.
#include <optional>
#include <string>
#include <vector>

#include "platform/KeyDecoder.h"

namespace kw {

// Whether the screens can be shown on the terminal whose description the
// library has just read (after newterm): they need cursor addressing and a
// screen clear, which a dumb terminal or a line printer lacks. Returns the
// reason, for one line on standard error, or nothing when the type will do.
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

// Puts the padded capability, if the terminal has it, into the library's
// output ahead of the next refresh, so that both reach the terminal in one
// write.
void queueCapability(const char* name);

// Every key sequence the description names: the Left cursor key, Backspace
// and keypad Enter as themselves, any other key as a key without a code. The
// mouse is left out: a mouse report is more than its first bytes.
std::vector<NamedSequence> namedKeySequences();

}  // namespace kw
