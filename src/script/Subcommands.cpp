#include "script/Subcommands.h"

#include <signal.h>

#include <array>
#include <cstring>
#include <map>
#include <optional>

#include "console/ExactText.h"
#include "console/Failure.h"
#include "console/FreeFormat.h"
#include "console/NumberParse.h"
#include "model/Beam.h"
#include "model/SingleStore.h"
#include "modes/PromptTable.h"
#include "modes/SinglePoint.h"
#include "modes/Sweep.h"
#include "shell/CommandLine.h"
#include "shell/Locations.h"

namespace kw {

namespace {

constexpr const char* programName = "kestrelwave";
// The status of a program ended by a closed pipe, as the shell reports it.
constexpr int closedPipeStatus = 128 + SIGPIPE;

enum class Format { text, csv };

// A refused command line: one line, exit status 2.
struct Refusal {
    std::string line;
};

[[noreturn]] void refuse(const std::string& what) { throw Refusal{std::string(programName) + ": " + what}; }

// One value of a subcommand: its option and the prompt it stands for.
struct Input {
    const char* option;
    const PromptSpec& prompt;
    float* field;
};

struct Subcommand {
    std::string name;
    std::map<std::string, std::string> values;  // option -> argument, as given
    Format format = Format::text;
};

// A number that the prompts would read from the whole argument: nothing
// before or after it.
ParsedNumber wholeNumber(const std::string& option, const std::string& argument) {
    const ParsedNumber number = parseNumber(argument);
    const bool blank = !argument.empty() && (argument.front() == ' ' || argument.front() == '\t');
    if (argument.empty() || blank || !number.hasDigits || number.stop != argument.size())
        refuse(option + " '" + shownArgument(argument) + "' is not a number");
    return number;
}

Subcommand readOptions(const std::vector<std::string>& arguments, const std::vector<const char*>& known) {
    Subcommand command;
    command.name = arguments[0];
    const auto isKnown = [&](const std::string& option) {
        if (option == "--format") return true;
        for (const char* k : known)
            if (option == k) return true;
        return false;
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> value;
        if (const std::size_t equals = option.find('=');
            option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        if (!isKnown(option)) {
            const bool looksLikeOption = !option.empty() && option[0] == '-';
            refuse(command.name + ": " + (looksLikeOption ? "unknown option '" : "unexpected argument '") +
                   shownArgument(option) + "'; try '" + programName + " --help'");
        }
        if (!value) {
            if (i + 1 >= arguments.size())
                refuse(option + " needs a value; try '" + std::string(programName) + " --help'");
            value = arguments[++i];
        }
        if (command.values.count(option) != 0) refuse(option + " is given twice");
        command.values[option] = *value;
    }
    for (const char* option : known)
        if (command.values.count(option) == 0)
            refuse(command.name + ": " + option + " is missing; try '" + programName + " --help'");
    if (const auto format = command.values.find("--format"); format != command.values.end()) {
        if (format->second == "text")
            command.format = Format::text;
        else if (format->second == "csv")
            command.format = Format::csv;
        else
            refuse("--format '" + shownArgument(format->second) + "' is not one of text, csv");
    }
    return command;
}

// Stores the values in the prompts' order, as the prompts store them: the
// overflow error at the store step's location, a zero refused where the
// prompt refuses it.
void storeInputs(const Subcommand& command, const std::vector<Input>& inputs) {
    std::vector<ParsedNumber> numbers;
    for (const Input& input : inputs)
        numbers.push_back(wholeNumber(input.option, command.values.at(input.option)));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& input = inputs[i];
        stepAt(input.prompt.storeLocation);
        *input.field = storeSingle(numbers[i]);
        if (input.prompt.guardLocation != 0) {
            stepAt(input.prompt.guardLocation);
            if (*input.field == 0) refuse(std::string(input.option) + " cannot be 0");
        }
    }
}

std::vector<const char*> optionsOf(const std::vector<Input>& inputs) {
    std::vector<const char*> options;
    for (const Input& input : inputs) options.push_back(input.option);
    return options;
}

const char* optionFor(float BeamParameters::*field) {
    if (field == &BeamParameters::wavelength) return "--wavelength";
    if (field == &BeamParameters::efl) return "--efl";
    if (field == &BeamParameters::waistDistance) return "--distance";
    return "--radius";
}

// The hardcopy's text with LF line ends: the printer channel, fit rule and
// all, over a port that drops the CR of each line end.
class LineFeedPort final : public PrinterPort {
   public:
    explicit LineFeedPort(ScriptOutput& out) : out_(out) {}
    PortResult send(const char* data, std::size_t length) override {
        const PortPiece piece{data, length};
        sendPieces(&piece, 1);
        return PortResult{length, PrinterStatus{}};
    }

    // A row and its line end reach the output as one text, so the output
    // never holds part of a row when it is cut off.
    GatheredResult sendPieces(const PortPiece* pieces, std::size_t count) override {
        joined_.clear();
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t k = 0; k < pieces[i].length; ++k)
                if (pieces[i].data[k] != '\r') joined_ += pieces[i].data[k];
        }
        if (!joined_.empty()) out_.write(joined_);
        GatheredResult result;
        result.wholePieces = count;
        return result;
    }

   private:
    ScriptOutput& out_;
    std::string joined_;  // kept, so a row allocates nothing
};

// The result screen's line from the label's column on, without the
// trailing blanks.
std::string resultLine(const char* label, const Extended& value) {
    std::string line = label;
    line.resize(static_cast<std::size_t>(resultValueColumn - resultLabelColumn), ' ');
    line += freeFormat(value, 7);
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

constexpr const char* csvLineEnd = "\r\n";  // RFC 4180
constexpr std::array<const char*, 5> csvResultColumns{"new_waist_distance", "geometric_focus", "focal_shift",
                                                      "distance_from_efl", "new_waist_radius"};

// Stored values as the shortest text of their single, derived ones with
// every digit their extended value needs.
std::string csvRow(const std::vector<std::pair<bool, Extended>>& values) {
    std::string row;
    for (const auto& [stored, value] : values) {
        if (!row.empty()) row += ',';
        row += stored ? shortestSingleText(storeSingle(value)) : extendedText(value);
    }
    return row + csvLineEnd;
}

std::string csvHeader(const char* first) {
    std::string header;
    if (first != nullptr) header = std::string(first) + ",";
    for (std::size_t i = 0; i < csvResultColumns.size(); ++i)
        header += std::string(i ? "," : "") + csvResultColumns[i];
    return header + csvLineEnd;
}

void runPoint(const std::vector<std::string>& arguments, ScriptOutput& out) {
    BeamParameters beam;
    const std::vector<Input> inputs{
        {"--wavelength", prompts::singleWavelength, &beam.wavelength},
        {"--efl", prompts::singleEfl, &beam.efl},
        {"--distance", prompts::singleDistance, &beam.waistDistance},
        {"--radius", prompts::singleRadius, &beam.waistRadius},
    };
    const Subcommand command = readOptions(arguments, optionsOf(inputs));
    storeInputs(command, inputs);
    step<270>();
    const FocusResult focus = computeFocus(beam, programPi);
    const auto results = singlePointResults(focus, beam.efl);
    if (command.format == Format::text) {
        for (std::size_t i = 0; i < results.size(); ++i) out.write(resultLine(resultLabels[i], results[i]));
    } else {
        out.write(csvHeader(nullptr));
        out.write(csvRow({{true, results[0]},
                          {true, results[1]},
                          {false, results[2]},
                          {false, results[3]},
                          {true, results[4]}}));
    }
}

void runTable(const std::vector<std::string>& arguments, const SweepMode& mode, const char* firstColumn,
              ScriptOutput& out) {
    BeamParameters beam;
    SweepRange range;
    std::vector<Input> inputs;
    for (std::size_t i = 0; i < mode.fixedPrompts.size(); ++i)
        inputs.push_back(
            {optionFor(mode.fixedFields[i]), mode.fixedPrompts[i], &(beam.*mode.fixedFields[i])});
    inputs.push_back({"--from", mode.rangePrompts[0], &range.initial});
    inputs.push_back({"--to", mode.rangePrompts[1], &range.final});
    inputs.push_back({"--step", mode.rangePrompts[2], &range.interval});
    const Subcommand command = readOptions(arguments, optionsOf(inputs));
    storeInputs(command, inputs);

    LineFeedPort port(out);
    PrinterChannel printer(port);
    if (command.format == Format::text) {
        for (const char* heading : mode.printerHeadings) {
            printer.printerText(heading);
            printer.printerNewLine();
        }
    } else {
        out.write(csvHeader(firstColumn));
    }
    FocusResult focus;
    SweepRowFormatter rows(mode);
    const float& variable = beam.*mode.sweepVariable;
    computeSweepRows(mode, beam, range, programPi, focus, [&] {
        const auto values = sweepRowValues(variable, focus, beam.efl);
        if (command.format == Format::text) {
            printer.printerRow(rows.format(values));
        } else {
            out.write(csvRow({{true, values[0]},
                              {true, values[1]},
                              {true, values[2]},
                              {false, values[3]},
                              {false, values[4]},
                              {true, values[5]}}));
        }
    });
}

}  // namespace

const char* errorName(int errorNumber) {
    switch (errorNumber) {
        case error::illegalFunctionCall:
            return "illegal function call";
        case error::overflow:
            return "overflow";
        case error::divisionByZero:
            return "division by zero";
        case error::textTooLong:
            return "text too long";
        case error::printerTimeout:
            return "printer time-out";
        case error::outOfPaper:
            return "printer out of paper";
        case error::printerIoError:
            return "printer input/output error";
        default:
            return "unknown error";
    }
}

ScriptOutcome runSubcommand(const std::vector<std::string>& arguments, ScriptOutput& out) {
    ScriptOutcome outcome;
    try {
        try {
            const std::string& name = arguments.at(0);
            if (name == "point")
                runPoint(arguments, out);
            else if (name == "distance-table")
                runTable(arguments, distanceSweep, "distance", out);
            else if (name == "efl-table")
                runTable(arguments, eflSweep, "efl", out);
            else
                refuse("unknown subcommand '" + shownArgument(name) + "'; try '" + programName + " --help'");
            out.flush();
        } catch (const Refusal& refusal) {
            out.flush();
            outcome = {exitStatus::usage, refusal.line};
        } catch (const Failure& failure) {
            // The rows before the fault stand; the fault follows them.
            out.flush();
            outcome = {exitStatus::calculation, std::string(programName) + ": error " +
                                                    std::to_string(failure.errorNumber()) + " at location " +
                                                    std::to_string(failure.location()) + " (" +
                                                    errorName(failure.errorNumber()) + ")"};
        }
    } catch (const OutputClosed&) {
        outcome = {closedPipeStatus, ""};
    } catch (const OutputFailed& failed) {
        outcome = {exitStatus::failure, std::string(programName) +
                                            ": cannot write the results: " + std::strerror(failed.errorCode)};
    }
    return outcome;
}

}  // namespace kw
