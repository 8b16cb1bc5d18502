#pragma once
#include <string>
#include <string_view>

#include "model/Caustic.h"
#include "model/OutputBeam.h"
#include "model/Table.h"

namespace kw {

// What the subcommands show of the beam beyond its waist: the output beam
// after a point's five results and in every CSV row, and the caustic's rows.
// The screens and the hardcopy show none of it.

// The CSV columns of the output beam, each after a comma: they follow
// new_waist_radius and come before a batch's error columns.
inline constexpr std::string_view outputBeamColumns =
    ",m2,new_rayleigh_range,depth_of_focus,divergence,radius_at_lens,paraxial";
inline constexpr std::size_t outputBeamColumnCount = 6;

// The output beam's CSV texts, each after a comma: M² and the four stored
// values as their shortest texts, then true or false.
void appendOutputBeamCsv(float m2, const OutputBeam& beam, std::string& row);
// The same columns for a case that faulted: M² where it was stored, the
// rest empty.
void appendFaultedOutputBeamCsv(const float* m2, std::string& row);

// Point's text lines after its five results, labelled and padded as they
// are; where the paraxial model fails, a line that names the waist too
// small and the bound.
std::string outputBeamText(float wavelength, float m2, const OutputBeam& beam);

// A point's result line: the label, the value at the result screen's value
// column in the free format, no trailing blanks.
std::string resultLine(const char* label, const Extended& value);

// A table's step must point from its first value towards its last; equal
// first and last values take any step. Empty when it does: else what is
// wrong, naming the options as the caller names them.
std::string stepDirectionProblem(const SweepRange& range, const std::string& from, const std::string& to,
                                 const std::string& step);

// The caustic: its CSV columns, inputs first as every row has them, its
// text headings and row mask (an 80-column row, as the tables' rows).
inline constexpr std::string_view causticCsvColumns =
    "wavelength,efl,distance,radius,m2,position,beam_radius,curvature_radius";
extern const char* const causticHeadings[2];
extern const char* const causticRowMask;

}  // namespace kw
