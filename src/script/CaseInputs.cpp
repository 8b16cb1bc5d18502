#include "script/CaseInputs.h"

#include <array>

#include "base/ProgramText.h"
#include "base/Steps.h"
#include "numbers/NumberParse.h"

namespace kw {

namespace {

const char* optionFor(float BeamParameters::*field) {
    if (field == &BeamParameters::wavelength) return "--wavelength";
    if (field == &BeamParameters::efl) return "--efl";
    if (field == &BeamParameters::waistDistance) return "--distance";
    return "--radius";
}

}  // namespace

CaseInputList pointInputs(FocusRow& row) {
    BeamParameters& beam = row.inputs;
    CaseInputList inputs;
    inputs.push_back(
        {"--wavelength", &prompts::singleWavelength, &beam.wavelength, &BeamParameters::wavelength});
    inputs.push_back({"--efl", &prompts::singleEfl, &beam.efl, &BeamParameters::efl});
    inputs.push_back(
        {"--distance", &prompts::singleDistance, &beam.waistDistance, &BeamParameters::waistDistance});
    inputs.push_back({"--radius", &prompts::singleRadius, &beam.waistRadius, &BeamParameters::waistRadius});
    return inputs;
}

CaseInputList tableInputs(const SweepMode& mode, FocusRow& row, SweepRange& range) {
    CaseInputList inputs;
    for (std::size_t i = 0; i < mode.fixedPrompts.size(); ++i) {
        const auto field = mode.fixedFields[i];
        inputs.push_back({optionFor(field), &mode.fixedPrompts[i], &(row.inputs.*field), field});
    }
    inputs.push_back({"--from", &mode.rangePrompts[0], &range.initial, nullptr});
    inputs.push_back({"--to", &mode.rangePrompts[1], &range.final, nullptr});
    inputs.push_back({"--step", &mode.rangePrompts[2], &range.interval, nullptr});
    return inputs;
}

void storeInputs(const std::map<std::string, std::string>& values, const CaseInputList& inputs,
                 const RowFrame& frame, FocusRow& row) {
    // A column is named without the dashes of its option; the name is only
    // made for a refusal.
    const auto named = [&](const char* option) {
        return std::string(frame.valuesFromColumns ? option + 2 : option);
    };
    // Every value is read before the first is stored, so a value that is
    // not a number is refused before any fault; kept in place, as a batch
    // reads one case after another.
    std::array<ParsedNumber, CaseInputList::capacity> numbers;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& argument = values.at(inputs[i].option);
        numbers[i] = parseNumber(argument);
        const ParsedNumber& number = numbers[i];
        const bool blank = !argument.empty() && (argument.front() == ' ' || argument.front() == '\t');
        if (argument.empty() || blank || !number.hasDigits || number.stop != argument.size())
            refuse(named(inputs[i].option) + " '" + shownArgument(argument) + "' is not a number");
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const CaseInput& input = inputs[i];
        stepAt(input.prompt->storeLocation);
        *input.field = storeSingle(numbers[i]);
        if (input.prompt->guardLocation != 0) {
            stepAt(input.prompt->guardLocation);
            if (*input.field == 0) refuse(named(input.option) + " cannot be 0");
        }
        if (input.rowInput != nullptr) row.markStored(input.rowInput);
    }
}

}  // namespace kw
