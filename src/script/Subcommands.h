// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

#include "script/ScriptOutput.h"

namespace kw {

// The calculations from the command line, without a terminal:
//   point --wavelength W --efl F --distance D --radius R
//   distance-table --wavelength W --efl F --radius R --from A --to B --step S
//   efl-table --wavelength W --distance D --radius R --from A --to B --step S
// each with an optional --format text|csv and, for CSV, --crlf; or with
// --input FILE in place of the values, for many cases (script/Batch.h); or
// with --help or -h for its usage. The values are stored as the
// prompts of the three modes store them, in the prompts' order and with
// their location numbers, and the rows come from the same calculation as
// the screens'.
struct ScriptOutcome {
    int status = 0;
    std::string errorLine;  // for standard error, without line end; empty: none
};

// arguments[0] is the subcommand. Everything written before a fault has been
// flushed to `out` when this returns.
ScriptOutcome runSubcommand(const std::vector<std::string>& arguments, ScriptOutput& out);

}  // namespace kw
