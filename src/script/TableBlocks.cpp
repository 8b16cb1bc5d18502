// SPDX-License-Identifier: MIT
#include "script/TableBlocks.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "base/Failure.h"
#include "base/OrderedBlocks.h"
#include "base/Steps.h"

namespace kw {

namespace {

// Rows a block holds: enough that handing a block over costs little
// against making it, few enough that the blocks in flight stay small.
constexpr std::size_t rowsPerBlock = 2048;
// Blocks in flight for each thread: one being made, one waiting for it.
constexpr std::size_t blocksPerThread = 2;
// Rows made one by one before any block: a table this short needs none.
constexpr std::size_t leadRows = 512;

// Room for the rows of a block as the tables make them: a block grows only
// for rows longer than these (a batch's long pass-through columns).
constexpr std::size_t charactersPerRow = 256;

struct RowBlock {
    // Made whole at once, so a long table allocates no more than a short one.
    RowBlock() {
        values.reserve(rowsPerBlock);
        text.reserve(rowsPerBlock * charactersPerRow);
        rowEnds.reserve(rowsPerBlock);
    }
    std::vector<float> values;  // the sweep values, in order
    std::string text;           // the rows made, one after the other
    std::vector<std::size_t> rowEnds;
    std::optional<Failure> rowFault;    // of row rowEnds.size(), which has no text
    std::optional<Failure> sweepFault;  // of the sweep after the last value
    FocusResult lastFocus;              // of the last row made
};

}  // namespace

void writeTableRows(TableRows& rows, const BeamParameters& computed, FocusRow& row,
                    float BeamParameters::*sweepVariable, float pi, const TableSteps& steps, RowText& here,
                    const std::function<std::unique_ptr<RowText>()>& makeRowText, ScriptOutput& out) {
    for (std::size_t lead = 0; lead < leadRows; ++lead) {
        if (!rows.nextValue()) return;
        // A fault here leaves the row's value in `computed` for the row.
        row.inputs.*sweepVariable = computed.*sweepVariable;
        row.setResults(tableRowFocus(computed, sweepVariable, computed.*sweepVariable, pi, steps));
        here.write(row);
    }

    // The fixed inputs, as every row has them; the sweep moves the swept
    // input of `computed` ahead of the rows written.
    const BeamParameters fixedInputs = computed;
    const FocusRow fixed = row;
    const unsigned threads = tableThreads();
    // One for each thread, made by the thread at its first row.
    std::vector<std::unique_ptr<RowText>> texts(threads);

    const std::function<bool(RowBlock&)> fill = [&](RowBlock& block) {
        return rows.takeValues(block.values, rowsPerBlock, block.sweepFault);
    };
    const std::function<void(RowBlock&, unsigned)> work = [&](RowBlock& block, unsigned worker) {
        block.text.clear();
        block.rowEnds.clear();
        block.rowFault.reset();
        if (!texts[worker]) texts[worker] = makeRowText();
        RowText& text = *texts[worker];
        FocusRow made = fixed;
        for (const float value : block.values) {
            const std::size_t start = block.text.size();
            try {
                const FocusResult focus = tableRowFocus(fixedInputs, sweepVariable, value, pi, steps);
                made.inputs.*sweepVariable = value;
                made.setResults(focus);
                text.append(made, block.text);
                block.lastFocus = focus;
            } catch (const Failure& failure) {
                // The rows after a fault are never made, nor is the rest
                // of its own.
                block.text.resize(start);
                block.rowFault = failure;
                return;
            }
            block.rowEnds.push_back(block.text.size());
        }
    };
    const std::function<void(RowBlock&)> take = [&](RowBlock& block) {
        if (!block.rowEnds.empty()) {
            out.writeRows(block.text, block.rowEnds);
            row.inputs.*sweepVariable = block.values[block.rowEnds.size() - 1];
            row.setResults(block.lastFocus);
        }
        const std::optional<Failure>& fault = block.rowFault ? block.rowFault : block.sweepFault;
        if (!fault) return;
        row.inputs.*sweepVariable =
            block.rowFault ? block.values[block.rowEnds.size()] : computed.*sweepVariable;
        // The step the fault happened in is the run's current one, as if
        // the row had been computed here.
        setCurrentLocation(fault->location());
        throw *fault;
    };
    runOrderedBlocks<RowBlock>(tableWorkers, static_cast<std::size_t>(threads) * blocksPerThread, fill, work,
                               take);
}

}  // namespace kw
