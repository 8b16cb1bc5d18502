#pragma once
#include <map>
#include <string>
#include <vector>

#include "model/FocusRow.h"
#include "model/Table.h"
#include "modes/PromptTable.h"
#include "modes/SweepMode.h"
#include "script/Cases.h"

namespace kw {

// One value of a subcommand: its option, the prompt it stands for, where it
// is stored and, for one of the row's inputs, which.
struct CaseInput {
    const char* option;
    const PromptSpec& prompt;
    float* field;
    float BeamParameters::*rowInput;  // null: a table's range
};

// The values of a point, stored into the row's inputs.
std::vector<CaseInput> pointInputs(FocusRow& row);
// The values of a table: its fixed inputs into the row's, then its range.
std::vector<CaseInput> tableInputs(const SweepMode& mode, FocusRow& row, SweepRange& range);

// Stores the values in the prompts' order, as the prompts store them: the
// overflow error at the store step's location, a zero refused where the
// prompt refuses it. Each of the row's inputs is marked stored as it is.
void storeInputs(const std::map<std::string, std::string>& values, const std::vector<CaseInput>& inputs,
                 const RowFrame& frame, FocusRow& row);

}  // namespace kw
