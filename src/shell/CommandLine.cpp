// SPDX-License-Identifier: MIT
#include "shell/CommandLine.h"

#include <cstring>

#include "base/OrderedBlocks.h"
#include "modes/Calculations.h"
#include "shell/Version.h"

namespace kw {

namespace {

// A whole number of seconds of the printer setting, as the help names it.
std::string secondsText(double seconds) { return std::to_string(static_cast<int>(seconds)); }

// One message form serves both kinds of refusal: -x is reported as an unknown option, foo as an
// unexpected argument.
CommandLine refusal(const std::string& argument) {
    CommandLine line;
    line.action = CommandLine::Action::refuse;
    // An empty argument has no first character and counts as an unexpected argument; a lone dash
    // counts as an option.
    const bool option = !argument.empty() && argument[0] == '-';
    line.problem = std::string(programName) + ": " + (option ? "unknown option '" : "unexpected argument '") +
                   shownArgument(argument) + "'; try '" + programName + " --help'";
    return line;
}

}  // namespace

// The first argument alone decides the action. The options of a subcommand are handed on unread,
// and a refusal is returned with its text in `problem`, not printed here.
CommandLine readCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    // Has to come before argv[1] is read: with argc 1 that is the null pointer that ends argv, and
    // a std::string must not be built from it. The line goes back with the action it was
    // constructed with.
    if (argc <= 1) return line;
    const std::string first = argv[1];
    // Tested before the options, so that "point --help" becomes a script run and gets the usage of
    // point, not the general help.
    if (calculationNamed(first) != nullptr) {
        line.action = CommandLine::Action::script;
        // Starting at 1 leaves out the program's own name and puts the subcommand at index 0,
        // where runSubcommand looks for it.
        for (int i = 1; i < argc; ++i) line.scriptArguments.emplace_back(argv[i]);
        return line;
    }
    const bool help = first == "--help" || first == "-h";
    // The first argument is checked before the count, so "foo bar" is refused for foo, while
    // "--help point" is refused for point.
    if (!help && first != "--version") return refusal(first);
    // --help and --version stand alone.
    if (argc > 2) return refusal(argv[2]);
    line.action = help ? CommandLine::Action::help : CommandLine::Action::version;
    return line;
}

std::string versionText() { return std::string(programName) + " " + KW_VERSION_FULL + "\n"; }

// The time-out limits come from the constants, but the thread numbers are typed into the text: the
// 256 has to be kept in step with maxTableThreads, which threadsProblem prints. secondsText cuts
// off fractions, so a default of 2.5 would show as 2.
std::string helpText() {
    // The first literal breaks off after "from 0 to " to let the numbers in; the next one opens
    // with the parenthesis that closes "(default".
    return std::string(R"(Usage: kestrelwave
  or:  kestrelwave SUBCOMMAND --OPTION VALUE...
  or:  kestrelwave SUBCOMMAND --input FILE [--format csv]
  or:  kestrelwave SUBCOMMAND --help
  or:  kestrelwave -h | --help | --version
Calculate where a Gaussian laser beam forms its new waist after a thin lens,
and how large that waist is.

Without arguments the program runs full screen in this terminal (at least 80
columns by 25 rows), with a menu for one calculation and for tables over
distances or lens EFLs, and prints tables to a printer. It takes no arguments
other than the ones shown here.

Subcommands, which need no terminal and write to standard output:
  point            the five results of one calculation; needs --wavelength,
                   --efl, --distance and --radius
  distance-table   a table over distances to the beam waist; needs
                   --wavelength, --efl, --radius, --from, --to and --step
  efl-table        a table over lens EFLs; needs --wavelength, --distance,
                   --radius, --from, --to and --step

Subcommand options (all lengths in one unit of your choice, such as mm; each
value is one number, read and stored as the prompts read and store it):
  --wavelength W   wavelength of the laser
  --efl F          effective focal length of the lens
  --distance D     distance from the lens to the beam waist (not 0)
  --radius R       radius of the beam waist (not 0)
  --from A         first value of the table (not 0 in distance-table)
  --to B           last value of the table (not 0 in distance-table)
  --step S         interval between the rows (not 0)
  --format FORMAT  text (the default: as the screen and the hardcopy show it)
                   or csv (a header row, then one row per result with its
                   inputs first, numbers in full precision, LF line ends)
  --crlf           CSV lines end in CR LF (RFC 4180)
  --input FILE     many cases in one run from a CSV file, - for standard
                   input (see kestrelwave SUBCOMMAND --help)

Options:
  -h, --help       show this help and exit (after a subcommand: its own)
  --version        show the version and exit

Settings (environment variables):
  KESTRELWAVE_PRINTER          a CUPS queue name, or a path to a printer
                               device or a file; unset or empty: the CUPS
                               default destination
  KESTRELWAVE_PRINTER_TIMEOUT  seconds a printer may keep the program waiting
                               before a printer time-out: a plain decimal
                               number from 0 to )") +
           secondsText(maxPrinterTimeout) + " (default " + secondsText(defaultPrinterTimeout) + R"()
  KESTRELWAVE_THREADS          threads that make the rows of a table: a whole
                               number from 1 to 256 (default: the processors
                               the program may run on, at most 8)

Exit status:
  0       the run ended normally (option 4; a subcommand's output is complete)
  1       a failure while the error screen was shown; output not writable;
          out of memory
  2       a bad argument or setting, or no usable terminal
  3       a subcommand's calculation failed (the error is named on stderr)
  128+N   ended by signal N

Full documentation: man kestrelwave
)";
}

// Returns nothing for a usable value, otherwise the message. The parsed number is dropped, so a
// caller that needs it has to parse the setting again.
std::optional<std::string> settingsProblem(const char* printerTimeout) {
    if (printerTimeoutFrom(printerTimeout)) return std::nullopt;
    return std::string(programName) + ": " + printerTimeoutVariable + "='" + shownArgument(printerTimeout) +
           "' is not usable: give a plain decimal number of seconds from 0 to " +
           secondsText(maxPrinterTimeout) + ", such as 5 or 1.5";
}

// The counterpart of settingsProblem for the thread count: nothing when usable, otherwise a
// message that names the variable, the value and the range.
std::optional<std::string> threadsProblem(const char* threads) {
    // Only whether a count comes back matters here; the count itself is not used.
    if (tableThreadsFrom(threads, 1)) return std::nullopt;
    return std::string(programName) + ": " + tableThreadsVariable + "='" + shownArgument(threads) +
           "' is not usable: give a whole number of threads from 1 to " + std::to_string(maxTableThreads) +
           ", such as 4";
}

}  // namespace kw
