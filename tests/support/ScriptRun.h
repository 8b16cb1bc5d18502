// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <string_view>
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

// Everything a subcommand writes, in memory.
class StringOutput final : public ScriptOutput {
   public:
    void write(std::string_view text) override { text_.append(text); }
    const std::string& text() const { return text_; }

   private:
    std::string text_;
};

inline ScriptRun runScript(const std::vector<std::string>& arguments) {
    StringOutput out;
    const ScriptOutcome outcome = runSubcommand(arguments, out);
    return {outcome.status, out.text(), outcome.errorLine};
}

}  // namespace kw::test
