// SPDX-License-Identifier: MIT
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "printer/PrinterSetting.h"
#include "base/ProgramText.h"

namespace kw {

// What the command line asks for. Without arguments the program is the
// full-screen calculator; the few arguments it knows are handled before any
// terminal is touched.
struct CommandLine {
    enum class Action { fullScreen, help, version, script, refuse };
    Action action = Action::fullScreen;
    std::vector<std::string> scriptArguments;  // script: the subcommand and its options
    std::string problem;                       // refuse: the line for standard error
};

CommandLine readCommandLine(int argc, const char* const* argv);

// Texts for --help and --version, each ending in a line end.
std::string helpText();
std::string versionText();

// Checks the settings the full-screen program reads; the line for standard
// error when one cannot be used.
std::optional<std::string> settingsProblem(const char* printerTimeout);

// The same for the number of threads that make the tables, which the
// subcommands read as well.
std::optional<std::string> threadsProblem(const char* threads);

}  // namespace kw
