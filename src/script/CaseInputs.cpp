#include "script/CaseInputs.h"

#include "base/ProgramText.h"
#include "base/Steps.h"
#include "numbers/NumberParse.h"

namespace kw {

namespace {

// A number that the prompts would read from the whole argument: nothing
// before or after it.
ParsedNumber wholeNumber(const std::string& option, const std::string& argument) {
    const ParsedNumber number = parseNumber(argument);
    const bool blank = !argument.empty() && (argument.front() == ' ' || argument.front() == '\t');
    if (argument.empty() || blank || !number.hasDigits || number.stop != argument.size())
        refuse(option + " '" + shownArgument(argument) + "' is not a number");
    return number;
}

const char* optionFor(float BeamParameters::*field) {
    if (field == &BeamParameters::wavelength) return "--wavelength";
    if (field == &BeamParameters::efl) return "--efl";
    if (field == &BeamParameters::waistDistance) return "--distance";
    return "--radius";
}

}  // namespace

std::vector<CaseInput> pointInputs(FocusRow& row) {
    BeamParameters& beam = row.inputs;
    return {{"--wavelength", prompts::singleWavelength, &beam.wavelength, &BeamParameters::wavelength},
            {"--efl", prompts::singleEfl, &beam.efl, &BeamParameters::efl},
            {"--distance", prompts::singleDistance, &beam.waistDistance, &BeamParameters::waistDistance},
            {"--radius", prompts::singleRadius, &beam.waistRadius, &BeamParameters::waistRadius}};
}

std::vector<CaseInput> tableInputs(const SweepMode& mode, FocusRow& row, SweepRange& range) {
    std::vector<CaseInput> inputs;
    for (std::size_t i = 0; i < mode.fixedPrompts.size(); ++i) {
        const auto field = mode.fixedFields[i];
        inputs.push_back({optionFor(field), mode.fixedPrompts[i], &(row.inputs.*field), field});
    }
    inputs.push_back({"--from", mode.rangePrompts[0], &range.initial, nullptr});
    inputs.push_back({"--to", mode.rangePrompts[1], &range.final, nullptr});
    inputs.push_back({"--step", mode.rangePrompts[2], &range.interval, nullptr});
    return inputs;
}

void storeInputs(const std::map<std::string, std::string>& values, const std::vector<CaseInput>& inputs,
                 const RowFrame& frame, FocusRow& row) {
    // A column is named without the dashes of its option.
    const auto named = [&](const char* option) {
        return std::string(frame.valuesFromColumns ? option + 2 : option);
    };
    std::vector<ParsedNumber> numbers;
    for (const CaseInput& input : inputs)
        numbers.push_back(wholeNumber(named(input.option), values.at(input.option)));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const CaseInput& input = inputs[i];
        stepAt(input.prompt.storeLocation);
        *input.field = storeSingle(numbers[i]);
        if (input.prompt.guardLocation != 0) {
            stepAt(input.prompt.guardLocation);
            if (*input.field == 0) refuse(named(input.option) + " cannot be 0");
        }
        if (input.rowInput != nullptr) row.markStored(input.rowInput);
    }
}

}  // namespace kw
