#include "script/Cases.h"

#include "model/Beam.h"
#include "model/Table.h"
#include "modes/ModeSteps.h"
#include "script/CaseInputs.h"
#include "script/CsvOutput.h"
#include "script/TextOutput.h"

namespace kw {

using modeSteps::step;

namespace {

std::vector<const char*> optionsOf(const std::vector<CaseInput>& inputs) {
    std::vector<const char*> options;
    for (const CaseInput& input : inputs) options.push_back(input.option);
    return options;
}

void runPoint(const std::map<std::string, std::string>& values, const RowFrame& frame, FocusRow& row,
              ScriptOutput& out) {
    storeInputs(values, pointInputs(row), frame, row);
    step<270>();
    row.setResults(computeFocus(row.inputs, programPi));
    if (frame.format == Format::text) {
        writePointText(row, out);
    } else {
        CsvRows csv(frame, out);
        csv.header();
        csv.row(row);
    }
}

void runTable(const std::map<std::string, std::string>& values, const SweepMode& mode, const RowFrame& frame,
              FocusRow& row, ScriptOutput& out) {
    SweepRange range;
    storeInputs(values, tableInputs(mode, row, range), frame, row);
    // The swept column shows where the sweep is, should it fault.
    row.inputs.*mode.sweepVariable = range.initial;
    row.markAllStored();

    // The rows are computed once the heading is out: a range that cannot be
    // stored faults after it.
    const auto eachRow = [&](auto&& write) {
        FocusResult focus;
        TableRows rows = tableRows(mode, row.inputs, range, programPi, focus);
        while (rows.next()) {
            row.setResults(focus);
            write(row);
        }
    };
    if (frame.format == Format::text) {
        TableText text(mode, out);
        text.headings();
        eachRow([&](const FocusRow& computed) { text.row(computed); });
    } else {
        CsvRows csv(frame, out);
        csv.header();
        eachRow([&](const FocusRow& computed) { csv.row(computed); });
    }
}

}  // namespace

std::vector<const char*> caseOptions(const Calculation& calculation) {
    FocusRow row;
    SweepRange range;
    if (calculation.sweep == nullptr) return optionsOf(pointInputs(row));
    return optionsOf(tableInputs(*calculation.sweep, row, range));
}

void runCase(const Calculation& calculation, const std::map<std::string, std::string>& values,
             const RowFrame& frame, FocusRow& row, ScriptOutput& out) {
    if (calculation.sweep == nullptr)
        runPoint(values, frame, row, out);
    else
        runTable(values, *calculation.sweep, frame, row, out);
}

}  // namespace kw
