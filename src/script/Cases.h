// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/FocusRow.h"
#include "modes/Calculations.h"
#include "script/ScriptOutput.h"

namespace kw {

class CsvRows;

// What the subcommands share with their batches: one case from its values,
// each row framed by the batch's own columns.

enum class Format { text, csv };

// A refused command line or case: what is wrong, without the program's
// prefix and hint. Exit status 2.
struct Refusal {
    std::string what;
};
[[noreturn]] inline void refuse(const std::string& what) { throw Refusal{what}; }

// That a case's value was given as the shortest text of the single stored
// from it, that single's bits: a row can write the text as given.
struct ShortestGiven {
    bool proved = false;
    std::uint32_t bits = 0;
};

// How the rows of one case are written. A CSV row is prefix, the row's
// columns, the fault columns of a batch, line end, in one write; a text row
// as the case gives it.
struct RowFrame {
    Format format = Format::text;
    const char* lineEnd = "\n";
    std::string prefix;              // the batch's pass-through columns, each with its comma
    bool faultColumns = false;       // a batch's rows end with their case's fault
    bool header = true;              // the CSV header before the first row
    bool valuesFromColumns = false;  // refusals name "distance", not "--distance"
    bool parameterLines = false;     // a text table headed by its parameters, as the hardcopy is
    // A batch's rows of the common columns, kept from case to case (null:
    // each case its own), so a row reuses the texts of the values it shares
    // with the row before.
    CsvRows* keptRows = nullptr;
    // Where the case marks, by value as CaseValues has them, the texts
    // proved to be the shortest texts of the inputs stored from them
    // (empty: none kept). Whoever keeps them clears them before each case.
    std::span<ShortestGiven> shortestGiven;
};

// The value options of a calculation ("--wavelength", ...), in the prompts'
// order.
std::vector<const char*> caseOptions(const Calculation& calculation);
// The value options a case may leave out: "--m2", 1 where it is absent.
std::vector<const char*> caseOptionalOptions(const Calculation& calculation);

// The values of one case as given, by option: caseOptions' order, then
// caseOptionalOptions'; none for one not given. A batch's are views of the
// fields of its line, so that a case is read without copying them.
using CaseValues = std::span<const std::optional<std::string_view>>;

// The values of a command line, by option as CaseValues has them.
std::vector<std::optional<std::string_view>> caseValues(const Calculation& calculation,
                                                        const std::map<std::string, std::string>& byOption);

// Runs one case of a calculation from its values by option, as given.
// Throws Refusal for a value that cannot be used, Failure for a calculation
// fault; `row` then holds the inputs stored before it.
void runCase(const Calculation& calculation, CaseValues values, const RowFrame& frame, FocusRow& row,
             ScriptOutput& out);

}  // namespace kw
