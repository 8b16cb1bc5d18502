// SPDX-License-Identifier: MIT
#pragma once
#include <string>

namespace kw {

// "kestrelwave SUBCOMMAND --help": the subcommand's options, formats, an
// example and the exit statuses, ending in a line end. Empty for a name that
// is no subcommand.
std::string subcommandUsage(const std::string& subcommand);

}  // namespace kw
