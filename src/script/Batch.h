// SPDX-License-Identifier: MIT
#pragma once
#include <string>

#include "script/Cases.h"
#include "script/ScriptOutput.h"

namespace kw {

// Many cases of one subcommand in one run: a CSV whose header names the
// subcommand's values as columns ("wavelength", "efl", ..., "from", "to",
// "step"), in any order, and whose other columns pass through to every row
// of their case. One case per line, read and written one at a time, in the
// order given. A case that faults gives a row naming the fault and the
// batch goes on; a line that cannot be a case ends it with a Refusal naming
// the line, after the rows before it.
//
// `path` is a file, or "-" for standard input. True when a case faulted.
bool runBatch(const Calculation& calculation, const std::string& path, const RowFrame& frame,
              ScriptOutput& out);

}  // namespace kw
