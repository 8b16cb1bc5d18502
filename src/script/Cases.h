#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/Beam.h"
#include "script/ScriptOutput.h"

namespace kw {

// What the subcommands share with their batches: one case from its values,
// each row framed by the batch's own columns.

enum class Format { text, csv };

// A refused command line or case: what is wrong, without the program's
// prefix and hint. Exit status 2.
struct Refusal {
    std::string what;
};

// How the rows of one case are written. A CSV row is prefix, the case's
// columns, suffix, line end, in one write; a text row as the case gives it.
struct RowFrame {
    Format format = Format::text;
    const char* lineEnd = "\n";
    std::string prefix;              // the batch's pass-through columns, each with its comma
    std::string_view suffix;         // the batch's error columns, each after a comma
    bool header = true;              // the CSV header before the first row
    bool valuesFromColumns = false;  // refusals name "distance", not "--distance"
    bool parameterLines = false;     // a text table headed by its parameters, as the hardcopy is
};

// The four inputs of a case as far as they were stored, for a row that
// reports a fault.
struct CaseInputs {
    BeamParameters beam;
    std::array<bool, 4> stored{};  // wavelength, efl, distance, radius
    float m2 = 1;                  // the beam quality factor, 1 unless given
    bool m2Stored = false;
};

// The value options of a subcommand ("--wavelength", ...), in the prompts'
// order; empty for a name that is none.
std::vector<const char*> caseOptions(const std::string& subcommand);
// The value options a case may leave out ("--m2").
std::vector<const char*> caseOptionalOptions(const std::string& subcommand);

// Runs one case of a subcommand from its values by option, as given. Throws
// Refusal for a value that cannot be used, Failure for a calculation fault;
// `inputs` then holds what was stored.
void runCase(const std::string& subcommand, const std::map<std::string, std::string>& values,
             const RowFrame& frame, CaseInputs& inputs, ScriptOutput& out);

// The CSV columns every row of a subcommand carries, inputs first,
// comma-separated.
std::string csvColumns(const std::string& subcommand);

// The columns of a row whose case faulted: the stored inputs, empty where
// none was stored; the results left empty. Comma-separated, without a line
// end.
std::string csvFaultColumns(const std::string& subcommand, const CaseInputs& inputs);

}  // namespace kw
