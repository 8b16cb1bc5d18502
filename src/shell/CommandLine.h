#pragma once
#include <optional>
#include <string>
#include <vector>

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

// An argument or setting as a message shows it: on one line, control
// characters written as \xNN.
std::string shownArgument(const std::string& text);

// Exit statuses of the whole program.
namespace exitStatus {
inline constexpr int success = 0;
inline constexpr int failure = 1;      // a failure on the error screen; output not writable
inline constexpr int usage = 2;        // bad argument or setting; no usable terminal
inline constexpr int calculation = 3;  // a subcommand's calculation failed
}  // namespace exitStatus

// Texts for --help and --version, each ending in a line end.
std::string helpText();
std::string versionText();

// The printer time-out setting: a plain decimal number of seconds, from 0 to
// maxPrinterTimeout. Unset or empty gives the default; nothing for a value
// of any other form.
inline constexpr double maxPrinterTimeout = 3600;
std::optional<double> printerTimeoutFrom(const char* value);

// Checks the settings the full-screen program reads; the line for standard
// error when one cannot be used.
std::optional<std::string> settingsProblem(const char* printerTimeout);

}  // namespace kw
