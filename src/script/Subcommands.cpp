// SPDX-License-Identifier: MIT
#include "script/Subcommands.h"

#include <signal.h>

#include <cstring>
#include <new>

#include "base/Failure.h"
#include "base/ProgramText.h"
#include "model/FocusRow.h"
#include "modes/Calculations.h"
#include "script/Batch.h"
#include "script/Cases.h"
#include "script/SubcommandOptions.h"
#include "script/Usage.h"

namespace kw {

namespace {

// The status of a program ended by a closed pipe, as the shell reports it.
constexpr int closedPipeStatus = 128 + SIGPIPE;

}  // namespace

// The inner try turns refusals and failed calculations into outcomes. The outer one catches
// trouble with the output, including what the flushes in the inner handlers raise, and its outcome
// then takes the place of theirs. An empty `arguments` makes at(0) throw std::out_of_range,
// outside both.
ScriptOutcome runSubcommand(const std::vector<std::string>& arguments, ScriptOutput& out) {
    ScriptOutcome outcome;
    const std::string& name = arguments.at(0);
    const Calculation* calculation = calculationNamed(name);
    if (calculation == nullptr)
        return {exitStatus::usage, std::string(programName) + ": unknown subcommand '" + shownArgument(name) +
                                       "'; try '" + programName + " --help'"};
    try {
        try {
            const SubcommandOptions command =
                readOptions(arguments, caseOptions(*calculation), caseOptionalOptions(*calculation));
            RowFrame frame;
            frame.format = command.format;
            frame.lineEnd = command.crlf ? "\r\n" : "\n";  // RFC 4180 asks for CR LF; the shell tools for LF
            if (command.help)
                out.write(subcommandUsage(name));
            else if (command.input) {
                // A batch goes on past failed cases and reports them in their rows, so only the
                // status tells of them here and the error line stays empty.
                if (runBatch(*calculation, *command.input, frame, out))
                    outcome.status = exitStatus::calculation;
            } else {
                FocusRow row;
                runCase(*calculation, caseValues(*calculation, command.values), frame, row, out);
            }
            // Flushed inside both tries, so that a write that fails only now still changes the
            // status.
            out.flush();
        } catch (const Refusal& refusal) {
            // The rows before a refused line of a batch go out before the caller gets the error
            // line.
            out.flush();
            outcome = {exitStatus::usage, std::string(programName) + " " + name + ": " + refusal.what +
                                              "; try '" + programName + " " + name + " --help'"};
        } catch (const Failure& failure) {
            // The rows before the fault stand; the fault follows them.
            out.flush();
            outcome = {exitStatus::calculation, std::string(programName) + ": " +
                                                    faultText(failure.errorNumber(), failure.location())};
        }
    } catch (const OutputClosed&) {
        // With SIGPIPE as 13 this is 141. The error line stays empty, so a reader that stops
        // early, such as head, draws no message.
        outcome = {closedPipeStatus, ""};
    } catch (const OutputFailed& failed) {
        outcome = {exitStatus::failure, std::string(programName) +
                                            ": cannot write the results: " + std::strerror(failed.errorCode)};
    } catch (const std::bad_alloc&) {
        // The rows made before stand: the block of them goes out whole.
        try {
            // A flush that fails here is swallowed: running out of memory stays the fault
            // reported.
            out.flush();
        } catch (const OutputClosed&) {
        } catch (const OutputFailed&) {
        }
        outcome = {exitStatus::failure, std::string(programName) + ": out of memory"};
    }
    return outcome;
}

}  // namespace kw
