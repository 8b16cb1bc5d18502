// SPDX-License-Identifier: MIT
#include "script/Cases.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Failure.h"
#include "model/Beam.h"
#include "model/BeamQuality.h"
#include "model/Caustic.h"
#include "model/Table.h"
#include "modes/ModeSteps.h"
#include "script/CaseInputs.h"
#include "script/CsvOutput.h"
#include "script/TableBlocks.h"
#include "script/TextOutput.h"

namespace kw {

using modeSteps::step;

namespace {

// A table's rows as text and as CSV: the caller's own writer, or one of
// its own for a table thread.
class TextRow final : public RowText {
   public:
    explicit TextRow(TableText& text) : text_(text) {}
    TextRow(const SweepMode& mode, ScriptOutput& out) : own_(std::in_place, mode, out), text_(*own_) {}
    void append(FocusRow& row, std::string& text) override { text_.append(row, text); }
    void write(FocusRow& row) override { text_.row(row); }

   private:
    // Must stay declared before text_: members are initialized in declaration order, and the
    // second constructor binds text_ to the object held here. With a caller's writer it stays
    // empty.
    std::optional<TableText> own_;
    TableText& text_;
};

class CsvRow final : public RowText {
   public:
    explicit CsvRow(CsvRows& csv) : csv_(csv) {}
    CsvRow(const RowFrame& frame, ScriptOutput& out) : own_(std::in_place, frame, out), csv_(*own_) {}
    void append(FocusRow& row, std::string& text) override {
        // The output beam's CSV columns are empty until it is set, so it is set on each row before
        // the row is written. The text rows skip this step.
        row.setOutputBeam(programPi);
        csv_.append(row, text);
    }
    void write(FocusRow& row) override {
        row.setOutputBeam(programPi);
        csv_.row(row);
    }

   private:
    std::optional<CsvRows> own_;
    CsvRows& csv_;
};

// Keeps the order of the inputs, which callers rely on to match values to options by index.
std::vector<const char*> optionsOf(const CaseInputList& inputs) {
    std::vector<const char*> options;
    for (const CaseInput& input : inputs) options.push_back(input.option);
    return options;
}

// Stores the four inputs, then M², then computes; a refusal or fault on the way leaves the row
// with what was stored so far and nothing written here.
void runPoint(CaseValues values, const RowFrame& frame, FocusRow& row, ScriptOutput& out) {
    const CaseInputList inputs = pointInputs(row);
    storeInputs(values, inputs, frame, row);
    // The optional M² comes right after the required values, so its index is their count:
    // values[4] for a point. The span must therefore hold one entry more than the inputs, even
    // where M² was not given.
    storeQuality(values[inputs.size()], frame, row);
    step<270>();
    row.setResults(computeFocus(row.inputs, row.m2, programPi));
    row.setOutputBeam(programPi);
    const auto writeCsv = [&row](CsvRows& csv) {
        csv.header();
        csv.row(row);
    };
    if (frame.format == Format::text) {
        writePointText(row, out);
    } else if (frame.keptRows != nullptr) {
        writeCsv(*frame.keptRows);
    } else {
        // Made only where no rows are kept: a batch's case makes none.
        CsvRows own(frame, out);
        writeCsv(own);
    }
}

// Reads the fixed inputs and the range, checks the step's direction, then writes the table in the
// frame's format. The input list points into row and range, so both must outlive it, and range
// holds usable numbers only after storeInputs.
void runTable(CaseValues values, const SweepMode& mode, const RowFrame& frame, FocusRow& row,
              ScriptOutput& out) {
    SweepRange range;
    const CaseInputList inputs = tableInputs(mode, row, range);
    storeInputs(values, inputs, frame, row);
    storeQuality(values[inputs.size()], frame, row);
    checkDirection(range, frame);
    // The swept column shows where the sweep is, should it fault.
    row.inputs.*mode.sweepVariable = range.initial;
    // storeInputs marks only the fixed inputs, as the range entries carry no input bit. Without
    // this the swept column would stay empty in CSV rows.
    row.markAllStored();
    // The rows run on the embedded Gaussian; the row keeps the wavelength
    // as given.
    BeamParameters embedded = row.inputs;
    // Only this copy gets the changed wavelength. Changing row.inputs instead would put the
    // embedded wavelength in the wavelength column.
    embedded.wavelength = embeddedWavelength(row.inputs.wavelength, row.m2);

    // The rows are computed once the heading is out: a range that cannot be
    // stored faults after it.
    const auto writeRows = [&](RowText& here, const std::function<std::unique_ptr<RowText>()>& makeRowText) {
        // Declared before rows, so it is destroyed after them.
        FocusResult focus;
        TableRows rows = tableRows(mode, embedded, range, programPi, focus);
        writeTableRows(rows, embedded, row, mode.sweepVariable, programPi, tableSteps(mode), here,
                       makeRowText, out);
    };
    if (frame.format == Format::text) {
        TableText text(mode, out);
        if (frame.parameterLines) text.parameterLines(row);
        text.headings();
        TextRow here(text);
        // The factory builds a row writer that owns its TableText, so a table thread does not
        // share the one used here.
        writeRows(here, [&] { return std::make_unique<TextRow>(mode, out); });
    } else {
        // Declared outside the choice below so that a writer made there lives until the last row;
        // it stays empty when the batch's kept rows are used.
        std::optional<CsvRows> own;
        CsvRows& csv = frame.keptRows != nullptr ? *frame.keptRows : own.emplace(frame, out);
        csv.header();
        CsvRow here(csv);
        writeRows(here, [&] { return std::make_unique<CsvRow>(frame, out); });
    }
}

// Takes a point's inputs plus a range of positions, and refuses bad positions or a wrong step
// direction before anything is computed or written. The focus result is discarded, since only its
// faults matter here.
void runCaustic(CaseValues values, const RowFrame& frame, FocusRow& row, ScriptOutput& out) {
    SweepRange range;
    const CaseInputList inputs = causticInputs(row, range);
    storeInputs(values, inputs, frame, row);
    storeQuality(values[inputs.size()], frame, row);
    checkPositions(range, frame);
    checkDirection(range, frame);
    // The set-up's faults are the focusing steps', as a point reports them;
    // the caustic itself cannot fault.
    computeFocus(row.inputs, row.m2, programPi);
    const CausticBeam beam = causticBeam(row.inputs, row.m2, programPi);

    // Walks the positions once for either format. The loop variables are handed to CausticRows,
    // and each successful next() leaves the current position and beam in them; setCaustic then
    // puts these into the row, which is reused for every position.
    const auto eachRow = [&](auto&& write) {
        float position = 0;
        CausticPoint point;
        CausticRows rows(beam, range, position, point);
        while (rows.next()) {
            row.setCaustic(position, point);
            write(row);
        }
    };
    if (frame.format == Format::text) {
        CausticText text(out);
        if (frame.parameterLines) text.parameterLines(row);
        text.headings();
        eachRow([&](const FocusRow& computed) { text.row(computed); });
    } else {
        // Makes its own writer even when the frame has kept rows, because those are set up for the
        // common columns and not the caustic's.
        CsvRows csv(frame, out, causticCsvColumns);
        csv.header();
        eachRow([&](const FocusRow& computed) { csv.row(computed); });
    }
}

}  // namespace

// The row and range here are scratch: the lists need addresses to point at, but only the option
// names are taken from them. The names are string literals, so they remain valid after both are
// gone.
std::vector<const char*> caseOptions(const Calculation& calculation) {
    FocusRow row;
    SweepRange range;
    if (calculation.caustic) return optionsOf(causticInputs(row, range));
    if (calculation.sweep == nullptr) return optionsOf(pointInputs(row));
    return optionsOf(tableInputs(*calculation.sweep, row, range));
}

std::vector<const char*> caseOptionalOptions(const Calculation&) { return {"--m2"}; }

// Lines the given texts up with the required options, then the optional ones, which is the order
// the run functions index by. For a point without M² that is four texts and an empty fifth entry.
// The results are views into byOption's strings, so the map must outlive them and stay unchanged.
// An absent required option also becomes an empty entry, and storeInputs dereferences those, so
// callers must make sure they are present.
std::vector<std::optional<std::string_view>> caseValues(const Calculation& calculation,
                                                        const std::map<std::string, std::string>& byOption) {
    std::vector<const char*> options = caseOptions(calculation);
    const std::vector<const char*> optional = caseOptionalOptions(calculation);
    options.insert(options.end(), optional.begin(), optional.end());
    std::vector<std::optional<std::string_view>> values;
    for (const char* option : options) {
        const auto given = byOption.find(option);
        if (given == byOption.end())
            values.emplace_back();
        else
            values.emplace_back(given->second);
    }
    return values;
}

// The caustic flag is tested first, in the same order as in caseOptions; the two must agree, or
// values would be read under the wrong options. A null sweep means a point, so the dereference for
// a table comes last.
void runCase(const Calculation& calculation, CaseValues values, const RowFrame& frame, FocusRow& row,
             ScriptOutput& out) {
    if (calculation.caustic)
        runCaustic(values, frame, row, out);
    else if (calculation.sweep == nullptr)
        runPoint(values, frame, row, out);
    else
        runTable(values, *calculation.sweep, frame, row, out);
}

}  // namespace kw
