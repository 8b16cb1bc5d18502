#include "script/Subcommands.h"

#include <signal.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>

#include "numbers/ExactText.h"
#include "base/Failure.h"
#include "numbers/FreeFormat.h"
#include "numbers/NumberParse.h"
#include "printer/Printer.h"
#include "base/ProgramText.h"
#include "model/Beam.h"
#include "model/BeamQuality.h"
#include "model/Caustic.h"
#include "model/OutputBeam.h"
#include "model/SingleStore.h"
#include "model/Table.h"
#include "model/BeamSteps.h"
#include "modes/ModeSteps.h"
#include "modes/PromptTable.h"
#include "modes/SinglePoint.h"
#include "modes/SweepMode.h"
#include "script/Batch.h"
#include "script/BeamOutput.h"
#include "script/Cases.h"
#include "script/Usage.h"

namespace kw {

using modeSteps::step;

template <int Number>
void modelStep() {
    beamSteps::step<Number>();
}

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

Subcommand readOptions(const std::vector<std::string>& arguments, const std::vector<const char*>& known,
                       const std::vector<const char*>& optional) {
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
        for (const char* k : optional)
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
        for (const auto* list : {&known, &optional})
            for (const char* option : *list)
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

// The beam quality factor, where given: stored as the values are, at its
// own step, and refused below 1 (a beam cannot be better than Gaussian).
void storeQuality(const std::map<std::string, std::string>& values, const RowFrame& frame,
                  CaseInputs& state) {
    const auto given = values.find("--m2");
    if (given == values.end()) {
        state.m2Stored = true;  // 1, as for every case without it
        return;
    }
    const std::string name = frame.valuesFromColumns ? "m2" : "--m2";
    const ParsedNumber number = wholeNumber(name, given->second);
    modelStep<985>();
    state.m2 = storeSingle(number);
    state.m2Stored = true;
    if (!(state.m2 >= 1)) refuse(name + " must be at least 1");
}

// A table's range: its step towards its last value.
void checkDirection(const SweepRange& range, const RowFrame& frame) {
    const auto named = [&](const char* option) {
        return std::string(frame.valuesFromColumns ? option + 2 : option);
    };
    const std::string problem = stepDirectionProblem(range, named("--from"), named("--to"), named("--step"));
    if (!problem.empty()) refuse(problem);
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
                            std::span<const CsvValue, csvResultCount> values, float m2,
                            const OutputBeam& output) {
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
        appendOutputBeamCsv(m2, output, row_);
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

void writeCsvHeader(const std::string& subcommand, const RowFrame& frame, ScriptOutput& out) {
    if (frame.header) out.write(csvColumns(subcommand) + frame.lineEnd);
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
    storeQuality(values, frame, state);
    step<270>();
    const FocusResult focus = computeFocus(beam, state.m2, programPi);
    const OutputBeam output = computeOutputBeam(beam, state.m2, focus, programPi);
    const auto results = singlePointResults(focus, beam.efl);
    if (frame.format == Format::text) {
        std::string text;
        for (std::size_t i = 0; i < results.size(); ++i) text += resultLine(resultLabels[i], results[i]);
        out.write(text + outputBeamText(beam.wavelength, state.m2, output));
    } else {
        writeCsvHeader("point", frame, out);
        const std::array<CsvValue, csvResultCount> columns{{{true, results[0]},
                                                            {true, results[1]},
                                                            {false, results[2]},
                                                            {false, results[3]},
                                                            {true, results[4]}}};
        CsvRowText row;
        out.write(row.make(frame, beam, columns, state.m2, output));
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

// A batch's text table is headed by its parameters as the hardcopy prints
// them, with the beam quality factor below them where it is not 1.
void printParameterLines(PrinterChannel& printer, std::span<const char* const> labels,
                         std::span<const float> values, float m2) {
    for (std::size_t i = 0; i < labels.size(); ++i) {
        printer.printerTab(20);
        printer.printerText(labels[i]);
        printer.printerNumber(values[i]);
        printer.printerNewLine();
    }
    if (m2 != 1) {
        std::string label = "Beam Quality M2:";
        label.resize(std::string_view(labels[0]).size(), ' ');
        printer.printerTab(20);
        printer.printerText(label);
        printer.printerNumber(m2);
        printer.printerNewLine();
    }
    printer.printerNewLine();
}

void runTable(const std::map<std::string, std::string>& values, const SweepMode& mode, const RowFrame& frame,
              CaseInputs& state, ScriptOutput& out) {
    BeamParameters& beam = state.beam;
    SweepRange range;
    const std::vector<Input> inputs = tableInputs(mode, beam, range);
    storeInputs(values, inputs, frame, state);
    storeQuality(values, frame, state);
    checkDirection(range, frame);
    // The swept column shows where the sweep is, should it fault.
    beam.*mode.sweepVariable = range.initial;
    state.stored.fill(true);
    // The rows run on the embedded Gaussian; the columns show the
    // wavelength as given.
    BeamParameters embedded = beam;
    embedded.wavelength = embeddedWavelength(beam.wavelength, state.m2);

    LineFeedPort port(out);
    PrinterChannel printer(port);
    if (frame.format == Format::text) {
        if (frame.parameterLines) {
            std::array<float, 3> fixed{};
            for (std::size_t i = 0; i < fixed.size(); ++i) fixed[i] = beam.*mode.fixedFields[i];
            printParameterLines(printer, mode.printerLabels, fixed, state.m2);
        }
        for (const char* heading : mode.printerHeadings) {
            printer.printerText(heading);
            printer.printerNewLine();
        }
    } else {
        writeCsvHeader(&mode == &distanceSweep ? "distance-table" : "efl-table", frame, out);
    }
    FocusResult focus;
    SweepRowFormatter formatter(mode.rowMask);
    float& variable = beam.*mode.sweepVariable;
    const float& embeddedVariable = embedded.*mode.sweepVariable;
    CsvRowText csv;
    TableRows rows = tableRows(mode, embedded, range, programPi, focus);
    try {
        while (rows.next()) {
            variable = embeddedVariable;
            const auto row = sweepRowValues(variable, focus, beam.efl);
            if (frame.format == Format::text) {
                printer.printerRow(formatter.format(row));
            } else {
                // The swept value is among the inputs.
                const std::array<CsvValue, csvResultCount> columns{
                    {{true, row[1]}, {true, row[2]}, {false, row[3]}, {false, row[4]}, {true, row[5]}}};
                const OutputBeam output = computeOutputBeam(beam, state.m2, focus, programPi);
                out.write(csv.make(frame, beam, columns, state.m2, output));
            }
        }
    } catch (const Failure&) {
        variable = embeddedVariable;
        throw;
    }
}

// The caustic's positions, stored at their own steps; the interval as the
// tables' interval is, not 0.
inline constexpr PromptSpec causticFirst{0, 1900, 0, 0, ""};
inline constexpr PromptSpec causticLast{0, 1910, 0, 0, ""};
inline constexpr PromptSpec causticInterval{0, 1920, 1925, 0, ""};
static_assert(declares(beamSteps::numbers, 1900) && declares(beamSteps::numbers, 1910) &&
              declares(beamSteps::numbers, 1920) && declares(beamSteps::numbers, 1925));

std::vector<Input> causticInputs(BeamParameters& beam, SweepRange& range) {
    std::vector<Input> inputs = pointInputs(beam);
    inputs.push_back({"--from", causticFirst, &range.initial});
    inputs.push_back({"--to", causticLast, &range.final});
    inputs.push_back({"--step", causticInterval, &range.interval});
    return inputs;
}

// The caustic's CSV row: the inputs, M², the position and its two values.
class CausticRowText {
   public:
    const std::string& make(const RowFrame& frame, const BeamParameters& beam, float m2, float position,
                            const CausticPoint& point) {
        row_.assign(frame.prefix);
        for (const float value : {beam.wavelength, beam.efl, beam.waistDistance, beam.waistRadius, m2,
                                  position, point.beamRadius}) {
            appendShortestSingleText(value, row_);
            row_ += ',';
        }
        appendShortestSingleText(point.curvatureRadius, row_);
        row_ += frame.suffix;
        row_ += frame.lineEnd;
        return row_;
    }

   private:
    std::string row_;
};

void runCaustic(const std::map<std::string, std::string>& values, const RowFrame& frame, CaseInputs& state,
                ScriptOutput& out) {
    BeamParameters& beam = state.beam;
    SweepRange range;
    const std::vector<Input> inputs = causticInputs(beam, range);
    storeInputs(values, inputs, frame, state);
    storeQuality(values, frame, state);
    const auto named = [&](const char* option) {
        return std::string(frame.valuesFromColumns ? option + 2 : option);
    };
    // Positions are behind the lens; the caustic in front of it is the
    // incoming beam's.
    if (range.initial < 0) refuse(named("--from") + " cannot be negative");
    if (range.final < 0) refuse(named("--to") + " cannot be negative");
    checkDirection(range, frame);
    // The set-up's faults are the focusing steps' own, reported as a point
    // reports them; the caustic itself cannot fault.
    computeFocus(beam, state.m2, programPi);
    const CausticBeam caustic = causticBeam(beam, state.m2, programPi);

    LineFeedPort port(out);
    PrinterChannel printer(port);
    if (frame.format == Format::text) {
        if (frame.parameterLines) {
            // The labels of the hardcopy's tables, the distance's as the
            // EFL table prints it.
            const std::array<const char*, 4> labels{
                "Wavelength:                   ", "EFL of lens:                  ",
                "Distance to Laser Beam Waist: ", "Laser Beam Waist Radius:      "};
            const std::array<float, 4> fixed{beam.wavelength, beam.efl, beam.waistDistance, beam.waistRadius};
            printParameterLines(printer, labels, fixed, state.m2);
        }
        for (const char* heading : causticHeadings) {
            printer.printerText(heading);
            printer.printerNewLine();
        }
    } else {
        writeCsvHeader("caustic", frame, out);
    }
    float position = 0;
    CausticPoint point;
    CausticRows rows(caustic, range, position, point);
    FieldMask mask;
    const Text rowMask = causticRowMask;
    CausticRowText csv;
    while (rows.next()) {
        if (frame.format == Format::text) {
            mask.useMask(rowMask);
            const std::array<Text, 3> pieces{mask.formatField(position), mask.formatField(point.beamRadius),
                                             mask.formatField(point.curvatureRadius)};
            const std::array<std::string_view, 3> texts{pieces[0], pieces[1], pieces[2]};
            printer.printerRow(texts);
        } else {
            out.write(csv.make(frame, beam, state.m2, position, point));
        }
    }
}

}  // namespace

std::string csvColumns(const std::string& subcommand) {
    if (subcommand == "caustic") return std::string(causticCsvColumns);
    return std::string(
               "wavelength,efl,distance,radius,new_waist_distance,geometric_focus,focal_shift,distance_from_"
               "efl,"
               "new_waist_radius") +
           std::string(outputBeamColumns);
}

std::string csvFaultColumns(const std::string& subcommand, const CaseInputs& inputs) {
    const BeamParameters& beam = inputs.beam;
    const std::array<float, csvInputCount> values{beam.wavelength, beam.efl, beam.waistDistance,
                                                  beam.waistRadius};
    std::string columns;
    for (std::size_t i = 0; i < csvInputCount; ++i) {
        if (i > 0) columns += ',';
        if (inputs.stored[i]) columns += shortestSingleText(values[i]);
    }
    const float* m2 = inputs.m2Stored ? &inputs.m2 : nullptr;
    if (subcommand == "caustic") {
        columns += ',';
        if (m2 != nullptr) columns += shortestSingleText(*m2);
        return columns + ",,,";
    }
    columns += std::string(csvResultCount, ',');
    appendFaultedOutputBeamCsv(m2, columns);
    return columns;
}

std::vector<const char*> caseOptions(const std::string& subcommand) {
    BeamParameters beam;
    SweepRange range;
    if (subcommand == "point") return optionsOf(pointInputs(beam));
    if (subcommand == "distance-table") return optionsOf(tableInputs(distanceSweep, beam, range));
    if (subcommand == "efl-table") return optionsOf(tableInputs(eflSweep, beam, range));
    if (subcommand == "caustic") return optionsOf(causticInputs(beam, range));
    return {};
}

std::vector<const char*> caseOptionalOptions(const std::string&) { return {"--m2"}; }

void runCase(const std::string& subcommand, const std::map<std::string, std::string>& values,
             const RowFrame& frame, CaseInputs& inputs, ScriptOutput& out) {
    if (subcommand == "point")
        runPoint(values, frame, inputs, out);
    else if (subcommand == "distance-table")
        runTable(values, distanceSweep, frame, inputs, out);
    else if (subcommand == "efl-table")
        runTable(values, eflSweep, frame, inputs, out);
    else
        runCaustic(values, frame, inputs, out);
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
            const Subcommand command = readOptions(arguments, options, caseOptionalOptions(name));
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
    }
    return outcome;
}

}  // namespace kw
