// SPDX-License-Identifier: MIT
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "script/Cases.h"

namespace kw {

// A subcommand's command line as read: its values by option, as given.
struct SubcommandOptions {
    std::map<std::string, std::string> values;  // option -> argument
    Format format = Format::text;
    bool crlf = false;
    bool help = false;
    std::optional<std::string> input;  // --input: the cases' file, "-" for standard input
};

// Reads arguments[1...] against the value options `known` and those a
// case may leave out, `optional` (with --format, --crlf and --input beside
// them). Throws Refusal for an unknown, repeated, missing or misplaced
// option. Asked for help, the rest does not matter.
SubcommandOptions readOptions(const std::vector<std::string>& arguments,
                              const std::vector<const char*>& known,
                              const std::vector<const char*>& optional);

}  // namespace kw
