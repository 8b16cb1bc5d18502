#include "script/Subcommands.h"

#include <signal.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <span>

#include "numbers/ExactText.h"
#include "base/Failure.h"
#include "numbers/FreeFormat.h"
#include "numbers/NumberParse.h"
#include "printer/Printer.h"
#include "base/ProgramText.h"
#include "model/Beam.h"
#include "model/SingleStore.h"
#include "model/Table.h"
#include "modes/ModeSteps.h"
#include "modes/PromptTable.h"
#include "modes/SinglePoint.h"
#include "modes/SweepMode.h"
#include "script/Batch.h"
#include "script/Cases.h"
#include "script/Usage.h"

namespace kw {

using modeSteps::step;

namespace {

// The status of a program ended by a closed pipe, as the shell reports it.
constexpr int closedPipeStatus = 128 + SIGPIPE;

[[noreturn]] void refuse(const std::string& what) { throw Refusal{what}; }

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
    bool crlf = false;
    bool help = false;
    std::optional<std::string> input;  // --input: the cases' file, "-" for standard input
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

bool isHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }

Subcommand readOptions(const std::vector<std::string>& arguments, const std::vector<const char*>& known) {
    Subcommand command;
    command.name = arguments[0];
    // Asked for help, the rest of the line does not matter.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (isHelp(arguments[i])) {
            command.help = true;
            return command;
        }
    const auto isKnown = [&](const std::string& option) {
        if (option == "--format" || option == "--input") return true;
        for (const char* k : known)
            if (option == k) return true;
        return false;
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        if (option == "--crlf") {
            command.crlf = true;
            continue;
        }
        std::optional<std::string> value;
        if (const std::size_t equals = option.find('=');
            option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        if (!isKnown(option)) {
            const bool looksLikeOption = !option.empty() && option[0] == '-';
            refuse(std::string(looksLikeOption ? "unknown option '" : "unexpected argument '") +
                   shownArgument(option) + "'");
        }
        if (!value) {
            // No value is an option: "--distance --radius 5" lacks the distance.
            if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0)
                refuse(option + " is missing its value");
            value = arguments[++i];
        }
        if (command.values.count(option) != 0) refuse(option + " is given twice");
        command.values[option] = *value;
    }
    if (const auto input = command.values.find("--input"); input != command.values.end()) {
        command.input = input->second;
        command.values.erase(input);
        // The cases come from the file alone.
        for (const char* option : known)
            if (command.values.count(option) != 0)
                refuse(std::string(option) + " cannot be given with --input");
    } else {
        for (const char* option : known)
            if (command.values.count(option) == 0) refuse(std::string(option) + " is missing");
    }
    if (const auto format = command.values.find("--format"); format != command.values.end()) {
        if (format->second == "text")
            command.format = Format::text;
        else if (format->second == "csv")
            command.format = Format::csv;
        else
            refuse("--format '" + shownArgument(format->second) + "' is not one of text, csv");
    }
    if (command.crlf && command.format != Format::csv) refuse("--crlf is only for --format csv");
    return command;
}

// Stores the values in the prompts' order, as the prompts store them: the
// overflow error at the store step's location, a zero refused where the
// prompt refuses it.
void storeInputs(const std::map<std::string, std::string>& values, const std::vector<Input>& inputs,
                 const RowFrame& frame, CaseInputs& state) {
    // A column is named without the dashes of its option.
    const auto named = [&](const char* option) {
        return std::string(frame.valuesFromColumns ? option + 2 : option);
    };
    std::vector<ParsedNumber> numbers;
    for (const Input& input : inputs)
        numbers.push_back(wholeNumber(named(input.option), values.at(input.option)));
    BeamParameters& beam = state.beam;
    const std::array<const float*, 4> fields{&beam.wavelength, &beam.efl, &beam.waistDistance,
                                             &beam.waistRadius};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& input = inputs[i];
        stepAt(input.prompt.storeLocation);
        *input.field = storeSingle(numbers[i]);
        if (input.prompt.guardLocation != 0) {
            stepAt(input.prompt.guardLocation);
            if (*input.field == 0) refuse(named(input.option) + " cannot be 0");
        }
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (input.field == fields[f]) state.stored[f] = true;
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
            // Copied in runs between the CRs, which only line ends hold.
            std::string_view rest(pieces[i].data, pieces[i].length);
            for (std::size_t cr = rest.find('\r'); cr != std::string_view::npos; cr = rest.find('\r')) {
                joined_.append(rest.substr(0, cr));
                rest.remove_prefix(cr + 1);
            }
            joined_.append(rest);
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

// Every row begins with the four inputs that made it: the same columns for
// the three subcommands, so that their rows can be put together.
constexpr std::size_t csvInputCount = 4;
constexpr std::size_t csvResultCount = 5;

// A result column: stored as a single (its shortest text), or derived
// (every digit its extended value needs).
struct CsvValue {
    bool stored;
    Extended value;
};

// A CSV row's text, made in one buffer that is kept from row to row so that
// a long table reuses it. A table's fixed inputs are the same in every row:
// the text of each input is made again only when its value changes.
class CsvRowText {
   public:
    const std::string& make(const RowFrame& frame, const BeamParameters& beam,
                            std::span<const CsvValue, csvResultCount> values) {
        row_.assign(frame.prefix);
        const std::array<float, csvInputCount> inputs{beam.wavelength, beam.efl, beam.waistDistance,
                                                      beam.waistRadius};
        for (std::size_t i = 0; i < csvInputCount; ++i) {
            InputText& input = inputs_[i];
            const auto bits = std::bit_cast<std::uint32_t>(inputs[i]);
            if (!input.made || input.bits != bits) {
                input.text.clear();
                appendShortestSingleText(inputs[i], input.text);
                input.bits = bits;
                input.made = true;
            }
            row_ += input.text;
            row_ += ',';
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) row_ += ',';
            const CsvValue& column = values[i];
            if (column.stored) {
                appendShortestSingleText(storeSingle(column.value), row_);
            } else {
                appendExtendedText(column.value, row_);
            }
        }
        row_ += frame.suffix;
        row_ += frame.lineEnd;
        return row_;
    }

   private:
    struct InputText {
        bool made = false;
        std::uint32_t bits = 0;
        std::string text;  // a single's shortest text fits without allocating
    };
    std::array<InputText, csvInputCount> inputs_;
    std::string row_;
};

void writeCsvHeader(const RowFrame& frame, ScriptOutput& out) {
    if (frame.header) out.write(std::string(csvColumns) + frame.lineEnd);
}

std::vector<Input> pointInputs(BeamParameters& beam) {
    return {{"--wavelength", prompts::singleWavelength, &beam.wavelength},
            {"--efl", prompts::singleEfl, &beam.efl},
            {"--distance", prompts::singleDistance, &beam.waistDistance},
            {"--radius", prompts::singleRadius, &beam.waistRadius}};
}

void runPoint(const std::map<std::string, std::string>& values, const RowFrame& frame, CaseInputs& state,
              ScriptOutput& out) {
    BeamParameters& beam = state.beam;
    const std::vector<Input> inputs = pointInputs(beam);
    storeInputs(values, inputs, frame, state);
    step<270>();
    const FocusResult focus = computeFocus(beam, programPi);
    const auto results = singlePointResults(focus, beam.efl);
    if (frame.format == Format::text) {
        for (std::size_t i = 0; i < results.size(); ++i) out.write(resultLine(resultLabels[i], results[i]));
    } else {
        writeCsvHeader(frame, out);
        const std::array<CsvValue, csvResultCount> columns{{{true, results[0]},
                                                            {true, results[1]},
                                                            {false, results[2]},
                                                            {false, results[3]},
                                                            {true, results[4]}}};
        CsvRowText row;
        out.write(row.make(frame, beam, columns));
    }
}

std::vector<Input> tableInputs(const SweepMode& mode, BeamParameters& beam, SweepRange& range) {
    std::vector<Input> inputs;
    for (std::size_t i = 0; i < mode.fixedPrompts.size(); ++i)
        inputs.push_back(
            {optionFor(mode.fixedFields[i]), mode.fixedPrompts[i], &(beam.*mode.fixedFields[i])});
    inputs.push_back({"--from", mode.rangePrompts[0], &range.initial});
    inputs.push_back({"--to", mode.rangePrompts[1], &range.final});
    inputs.push_back({"--step", mode.rangePrompts[2], &range.interval});
    return inputs;
}

void runTable(const std::map<std::string, std::string>& values, const SweepMode& mode, const RowFrame& frame,
              CaseInputs& state, ScriptOutput& out) {
    BeamParameters& beam = state.beam;
    SweepRange range;
    const std::vector<Input> inputs = tableInputs(mode, beam, range);
    storeInputs(values, inputs, frame, state);
    // The swept column shows where the sweep is, should it fault.
    beam.*mode.sweepVariable = range.initial;
    state.stored.fill(true);

    LineFeedPort port(out);
    PrinterChannel printer(port);
    if (frame.format == Format::text) {
        for (const char* heading : mode.printerHeadings) {
            printer.printerText(heading);
            printer.printerNewLine();
        }
    } else {
        writeCsvHeader(frame, out);
    }
    FocusResult focus;
    SweepRowFormatter formatter(mode.rowMask);
    const float& variable = beam.*mode.sweepVariable;
    CsvRowText csv;
    TableRows rows = tableRows(mode, beam, range, programPi, focus);
    while (rows.next()) {
        const auto row = sweepRowValues(variable, focus, beam.efl);
        if (frame.format == Format::text) {
            printer.printerRow(formatter.format(row));
        } else {
            // The swept value is among the inputs.
            const std::array<CsvValue, csvResultCount> columns{
                {{true, row[1]}, {true, row[2]}, {false, row[3]}, {false, row[4]}, {true, row[5]}}};
            out.write(csv.make(frame, beam, columns));
        }
    }
}

}  // namespace

const char* const csvColumns =
    "wavelength,efl,distance,radius,new_waist_distance,geometric_focus,focal_shift,distance_from_efl,"
    "new_waist_radius";

std::string csvFaultColumns(const CaseInputs& inputs) {
    const BeamParameters& beam = inputs.beam;
    const std::array<float, csvInputCount> values{beam.wavelength, beam.efl, beam.waistDistance,
                                                  beam.waistRadius};
    std::string columns;
    for (std::size_t i = 0; i < csvInputCount; ++i) {
        if (i > 0) columns += ',';
        if (inputs.stored[i]) columns += shortestSingleText(values[i]);
    }
    return columns + std::string(csvResultCount, ',');
}

std::vector<const char*> caseOptions(const std::string& subcommand) {
    BeamParameters beam;
    SweepRange range;
    if (subcommand == "point") return optionsOf(pointInputs(beam));
    if (subcommand == "distance-table") return optionsOf(tableInputs(distanceSweep, beam, range));
    if (subcommand == "efl-table") return optionsOf(tableInputs(eflSweep, beam, range));
    return {};
}

void runCase(const std::string& subcommand, const std::map<std::string, std::string>& values,
             const RowFrame& frame, CaseInputs& inputs, ScriptOutput& out) {
    if (subcommand == "point")
        runPoint(values, frame, inputs, out);
    else if (subcommand == "distance-table")
        runTable(values, distanceSweep, frame, inputs, out);
    else
        runTable(values, eflSweep, frame, inputs, out);
}

ScriptOutcome runSubcommand(const std::vector<std::string>& arguments, ScriptOutput& out) {
    ScriptOutcome outcome;
    const std::string& name = arguments.at(0);
    const std::vector<const char*> options = caseOptions(name);
    if (options.empty())
        return {exitStatus::usage, std::string(programName) + ": unknown subcommand '" + shownArgument(name) +
                                       "'; try '" + programName + " --help'"};
    try {
        try {
            const Subcommand command = readOptions(arguments, options);
            RowFrame frame;
            frame.format = command.format;
            frame.lineEnd = command.crlf ? "\r\n" : "\n";  // RFC 4180 asks for CR LF; the shell tools for LF
            if (command.help)
                out.write(subcommandUsage(name));
            else if (command.input) {
                if (runBatch(name, *command.input, frame, out)) outcome.status = exitStatus::calculation;
            } else {
                CaseInputs inputs;
                runCase(name, command.values, frame, inputs, out);
            }
            out.flush();
        } catch (const Refusal& refusal) {
            out.flush();
            outcome = {exitStatus::usage, std::string(programName) + " " + name + ": " + refusal.what +
                                              "; try '" + programName + " " + name + " --help'"};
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
    } catch (const std::bad_alloc&) {
        // The rows made before stand: the block of them goes out whole.
        try {
            out.flush();
        } catch (const OutputClosed&) {
        } catch (const OutputFailed&) {
        }
        outcome = {exitStatus::failure, std::string(programName) + ": out of memory"};
    }
    return outcome;
}

}  // namespace kw
