// SPDX-License-Identifier: MIT
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "model/Beam.h"
#include "model/FocusRow.h"
#include "model/Table.h"
#include "script/ScriptOutput.h"

namespace kw {

// The text of a table's rows, made on any thread: each thread has its own.
class RowText {
   public:
    virtual ~RowText() = default;
    // Appends the row's text; what the text needs besides the results (the
    // output beam of a CSV row) it may add to the row.
    virtual void append(FocusRow& row, std::string& text) = 0;
    // The same text, written to the output.
    virtual void write(FocusRow& row) = 0;
};

// The rows of a table to `out`, as one thread writes them: each row
// computed and its text appended, then written. The values come one after
// the other from `rows`, which sweeps `computed`, the inputs the rows are
// computed from; the rows are computed and their texts made in blocks on
// the table threads, and written in order, so the output is the same
// whatever their number. The first rows are made and written one by one
// with `here`, the caller's own writer, so that a short table, such as the
// tables of a batch, allocates nothing and starts no thread. `row` holds
// the inputs the rows show; its swept input and results end as the last
// row written left them, and a fault at a row leaves the rows before it
// written and the swept input as that row had it, and raises the row's
// fault.
void writeTableRows(TableRows& rows, const BeamParameters& computed, FocusRow& row,
                    float BeamParameters::*sweepVariable, float pi, const TableSteps& steps, RowText& here,
                    const std::function<std::unique_ptr<RowText>()>& makeRowText, ScriptOutput& out);

}  // namespace kw
