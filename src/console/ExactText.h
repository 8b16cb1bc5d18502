#pragma once
#include "console/Text.h"

namespace kw {

// Number texts for other programs to read back (the subcommands' CSV), in
// the C locale's form whatever the locale.

// The shortest decimal text that reads back (strtof) to the same single.
Text shortestSingleText(float value);

// A decimal text that reads back (strtold) to the same extended value: the
// shortest one that does.
Text extendedText(long double value);

}  // namespace kw
