#pragma once
#include <string>
#include <vector>

#include "script/Subcommands.h"

namespace kw::test {

// A subcommand run in the test's own process: its status, output and
// standard-error line.
struct ScriptRun {
    int status;
    std::string out;
    std::string errorLine;
};

inline ScriptRun runScript(const std::vector<std::string>& arguments) {
    StringOutput out;
    const ScriptOutcome outcome = runSubcommand(arguments, out);
    return {outcome.status, out.text(), outcome.errorLine};
}

}  // namespace kw::test
