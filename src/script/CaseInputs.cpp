// SPDX-License-Identifier: MIT
#include "script/CaseInputs.h"

#include <array>
#include <bit>
#include <cstdint>
#include <new>

#include "base/ProgramText.h"
#include "base/Steps.h"
#include "model/BeamSteps.h"
#include "numbers/ExactText.h"
#include "numbers/KnownShortest.h"
#include "numbers/NumberParse.h"
#include "numbers/PlainDecimal.h"

namespace kw {

namespace {

// A number that the prompts would read from the whole argument: nothing
// before or after it. `plain`: read as a plain decimal.
bool readWholeNumber(std::string_view argument, ParsedNumber& number, bool& plain) {
    // Most values are plain decimals, read without the other forms.
    plain = readPlainDecimal(argument, number);
    if (plain) return true;
    number = parseNumber(Text(argument));
    const bool blank = !argument.empty() && (argument.front() == ' ' || argument.front() == '\t');
    return !argument.empty() && !blank && number.hasDigits && number.stop == argument.size();
}

// The same, refused by the option's name.
ParsedNumber wholeNumber(const std::string& option, std::string_view argument) {
    ParsedNumber number;
    bool plain = false;
    if (!readWholeNumber(argument, number, plain))
        refuse(option + " '" + shownArgument(argument) + "' is not a number");
    return number;
}

const char* optionFor(float BeamParameters::*field) {
    if (field == &BeamParameters::wavelength) return "--wavelength";
    if (field == &BeamParameters::efl) return "--efl";
    if (field == &BeamParameters::waistDistance) return "--distance";
    return "--radius";
}

// A column is named without the dashes of its option.
std::string named(const RowFrame& frame, const char* option) {
    return std::string(frame.valuesFromColumns ? option + 2 : option);
}

// The caustic's positions, stored at their own steps; the interval, as a
// table's, not 0.
constexpr PromptSpec causticFirst{0, 1900, 0, 0, ""};
constexpr PromptSpec causticLast{0, 1910, 0, 0, ""};
constexpr PromptSpec causticInterval{0, 1920, 1925, 0, ""};
static_assert(declares(beamSteps::numbers, 1900) && declares(beamSteps::numbers, 1910) &&
              declares(beamSteps::numbers, 1920) && declares(beamSteps::numbers, 1925));

}  // namespace

CaseInputList pointInputs(FocusRow& row) {
    BeamParameters& beam = row.inputs;
    CaseInputList inputs;
    inputs.push_back({"--wavelength", &prompts::singleWavelength, &beam.wavelength,
                      FocusRow::inputBit(&BeamParameters::wavelength)});
    inputs.push_back({"--efl", &prompts::singleEfl, &beam.efl, FocusRow::inputBit(&BeamParameters::efl)});
    inputs.push_back({"--distance", &prompts::singleDistance, &beam.waistDistance,
                      FocusRow::inputBit(&BeamParameters::waistDistance)});
    inputs.push_back({"--radius", &prompts::singleRadius, &beam.waistRadius,
                      FocusRow::inputBit(&BeamParameters::waistRadius)});
    return inputs;
}

CaseInputList tableInputs(const SweepMode& mode, FocusRow& row, SweepRange& range) {
    CaseInputList inputs;
    for (std::size_t i = 0; i < mode.fixedPrompts.size(); ++i) {
        const auto field = mode.fixedFields[i];
        inputs.push_back(
            {optionFor(field), &mode.fixedPrompts[i], &(row.inputs.*field), FocusRow::inputBit(field)});
    }
    inputs.push_back({"--from", &mode.rangePrompts[0], &range.initial, 0});
    inputs.push_back({"--to", &mode.rangePrompts[1], &range.final, 0});
    inputs.push_back({"--step", &mode.rangePrompts[2], &range.interval, 0});
    return inputs;
}

void storeInputs(CaseValues values, const CaseInputList& inputs, const RowFrame& frame, FocusRow& row) {
    const auto named = [&](const char* option) { return kw::named(frame, option); };
    // Every value is read before the first is stored, so a value that is
    // not a number is refused before any fault; kept in place, as a batch
    // reads one case after another.
    // Each made only as it is read, not the whole array for every case.
    union Read {
        Read() {}
        ParsedNumber number;
    };
    std::array<Read, CaseInputList::capacity> numbers;
    std::array<bool, CaseInputList::capacity> plain;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string_view argument = *values[i];
        if (!readWholeNumber(argument, *new (&numbers[i].number) ParsedNumber, plain[i]))
            refuse(named(inputs[i].option) + " '" + shownArgument(argument) + "' is not a number");
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const CaseInput& input = inputs[i];
        step(input.prompt->storeLocation);
        *input.field = storeDecimal(numbers[i].number);
        if (i < frame.shortestGiven.size() && plain[i])
            frame.shortestGiven[i] = {isShortestSingleText(*values[i], numbers[i].number, *input.field),
                                      std::bit_cast<std::uint32_t>(*input.field)};
        if (input.prompt->guardLocation != 0) {
            step(input.prompt->guardLocation);
            if (*input.field == 0) refuse(named(input.option) + " cannot be 0");
        }
        row.markStoredBits(input.rowInput);
    }
}

CaseInputList causticInputs(FocusRow& row, SweepRange& range) {
    CaseInputList inputs = pointInputs(row);
    inputs.push_back({"--from", &causticFirst, &range.initial, 0});
    inputs.push_back({"--to", &causticLast, &range.final, 0});
    inputs.push_back({"--step", &causticInterval, &range.interval, 0});
    return inputs;
}

void storeQuality(const std::optional<std::string_view>& given, const RowFrame& frame, FocusRow& row) {
    row.m2Stored = true;
    if (!given) return;
    const std::string name = named(frame, "--m2");
    const ParsedNumber number = wholeNumber(name, *given);
    row.m2Stored = false;
    beamSteps::step<985>();
    row.m2 = storeDecimal(number);
    row.m2Stored = true;
    // A beam cannot be better than the Gaussian.
    if (!(row.m2 >= 1)) refuse(name + " must be at least 1");
}

void checkPositions(const SweepRange& range, const RowFrame& frame) {
    if (range.initial < 0) refuse(named(frame, "--from") + " cannot be negative");
    if (range.final < 0) refuse(named(frame, "--to") + " cannot be negative");
}

void checkDirection(const SweepRange& range, const RowFrame& frame) {
    const bool towards = range.final > range.initial   ? range.interval > 0
                         : range.final < range.initial ? range.interval < 0
                                                       : true;
    if (towards) return;
    const std::string step = named(frame, "--step"), from = named(frame, "--from"), to = named(frame, "--to");
    refuse(step + " " + shortestSingleText(range.interval) + " points away from " + to + " (" + from + " " +
           shortestSingleText(range.initial) + ", " + to + " " + shortestSingleText(range.final) + ")");
}

}  // namespace kw
