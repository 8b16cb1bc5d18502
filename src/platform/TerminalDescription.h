#pragma once
// What the terminal description says, in the forms the terminal front end
// uses. Needs the terminal library set up for the terminal (after newterm).
#include <string>
#include <vector>

#include "platform/KeyDecoder.h"

namespace kw {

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
