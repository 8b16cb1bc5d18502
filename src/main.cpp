// SPDX-License-Identifier: MIT
// kestrelwave: the calculator in the user's terminal.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "base/Failure.h"
#include "base/FileSizeLimit.h"
#include "base/OrderedBlocks.h"
#include "base/ProgramText.h"
#include "printer/PrinterFaultReport.h"
#include "console/Screen.h"
#include "platform/CupsLibrary.h"
#include "platform/FaultReportOutput.h"
#include "platform/PrinterPorts.h"
#include "platform/Processors.h"
#include "platform/Signals.h"
#include "platform/SystemClock.h"
#include "platform/Terminal.h"
#include "script/Subcommands.h"
#include "shell/CommandLine.h"
#include "shell/Program.h"

namespace {

// A message line is written whole or not at all: under a file-size limit a
// cut line would say something else.
void tell(const std::string& line) { kw::writeWholeOrNothing(STDERR_FILENO, line + "\n"); }

int refuse(const std::string& line, int status) {
    tell(line);
    return status;
}

// Why the run's printer faults happened, once the terminal is back: the
// error screen gave only the numbers. One write of the lines made as each
// fault was recorded, as a handler that ends the run writes them.
void reportPrinterFaults() { kw::writeFaultReport(); }

// The destination as the cause lines name it.
std::string reportedDestination() {
    const kw::PrinterSettings settings = kw::printerSettingsFromEnvironment();
    if (settings.kind == kw::PrinterSettings::Kind::spoolerQueue)
        return "queue '" + kw::shownArgument(settings.destination) + "'";
    if (settings.kind == kw::PrinterSettings::Kind::device)
        return "'" + kw::shownArgument(settings.destination) + "'";
    return "the default queue";
}

// The threads a table is made on, from the setting; false when the
// setting cannot be used, which stops the program before it does anything.
bool setTableThreads() {
    const char* setting = std::getenv(kw::tableThreadsVariable);
    if (const auto problem = kw::threadsProblem(setting)) {
        tell(*problem);
        return false;
    }
    // Only looked up when needed: the processors are a system call.
    const bool unset = setting == nullptr || *setting == '\0';
    const unsigned byDefault = unset ? std::min(kw::processorsAvailable(), kw::defaultTableThreadsLimit) : 1;
    kw::setTableThreads(kw::tableThreadsFrom(setting, byDefault).value_or(1));
    return true;
}

constexpr const char* outOfMemory = "kestrelwave: out of memory\n";

int run(int argc, char** argv) {
    const kw::CommandLine commandLine = kw::readCommandLine(argc, argv);
    if (commandLine.action == kw::CommandLine::Action::script ||
        commandLine.action == kw::CommandLine::Action::fullScreen) {
        if (!setTableThreads()) return kw::exitStatus::usage;
    }
    switch (commandLine.action) {
        case kw::CommandLine::Action::help:
            return std::fputs(kw::helpText().c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
        case kw::CommandLine::Action::version:
            return std::fputs(kw::versionText().c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
        case kw::CommandLine::Action::refuse: return refuse(commandLine.problem, kw::exitStatus::usage);
        case kw::CommandLine::Action::script: {
            kw::catchFileSizeSignal();
            kw::DescriptorOutput out(STDOUT_FILENO);
            const kw::ScriptOutcome outcome = kw::runSubcommand(commandLine.scriptArguments, out);
            if (!outcome.errorLine.empty()) refuse(outcome.errorLine, outcome.status);
            return outcome.status;
        }
        case kw::CommandLine::Action::fullScreen: break;
    }

    // Everything that would make the screens unusable is found before
    // anything is drawn (the terminal type as the terminal is taken over).
    if (const auto problem = kw::settingsProblem(std::getenv(kw::printerTimeoutVariable)))
        return refuse(*problem, kw::exitStatus::usage);
    // Without a terminal there is nothing to show.
    if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1)
        return refuse("kestrelwave: standard input and standard output must be a terminal",
                      kw::exitStatus::usage);
    try {
        std::unique_ptr<kw::PrinterPort> printer = kw::openConfiguredPrinter();
        kw::setReportedDestination(reportedDestination());
        kw::SystemClock clock;
        kw::Terminal terminal;
        kw::Screen screen;
        screen.setListener(&terminal);
        try {
            const int status = kw::runProgram(kw::Devices{screen, terminal, *printer, clock});
            screen.setListener(nullptr);
            terminal.finish(screen);
            reportPrinterFaults();
            return status;
        } catch (const kw::RunEnded& ended) {
            // A signal or the terminal gone: the table under way has ended
            // its hardcopy; the terminal is given back.
            screen.setListener(nullptr);
            terminal.restore();
            reportPrinterFaults();
            return ended.exitStatus();
        } catch (const kw::Failure& failure) {
            screen.setListener(nullptr);
            terminal.restore();
            reportPrinterFaults();
            std::fprintf(stderr, "kestrelwave: error %d at location %d while reporting an earlier error\n",
                         failure.errorNumber(), failure.location());
            return 1;
        } catch (const std::bad_alloc&) {
            screen.setListener(nullptr);
            terminal.restore();
            reportPrinterFaults();  // made before: nothing to allocate
            kw::writeWholeOrNothing(STDERR_FILENO, outOfMemory);
            return 1;
        } catch (const std::exception& problem) {
            screen.setListener(nullptr);
            terminal.restore();
            reportPrinterFaults();
            std::fprintf(stderr, "kestrelwave: %s\n", problem.what());
            return 1;
        }
    } catch (const kw::TerminalError& problem) {
        std::fprintf(stderr, "kestrelwave: %s\n", problem.what());
        return 2;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // An allocation that fails anywhere else ends the run as plainly; the
    // terminal, if taken, is given back by the undo list at exit.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        reportPrinterFaults();
        kw::writeWholeOrNothing(STDERR_FILENO, outOfMemory);
        return 1;
    }
}
