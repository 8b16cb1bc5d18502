// SPDX-License-Identifier: MIT
#pragma once
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/FocusRow.h"

namespace kw {

// How a column writes its value.
enum class CsvForm {
    single,    // a stored single: the shortest decimal that reads back (strtof) to the same bits
    extended,  // a derived value: the decimal that reads back (strtold) to the same extended value
    number,    // a whole number in decimal
    words,     // a text as it is, without a comma or a quote
};

// One column of the CSV rows: its name in the header, its value in a row,
// and the text form of that value. A row without the value (a faulted case:
// the inputs it did not store, its results; a case without a fault: the
// fault's columns) leaves the column empty. The value function of the form
// is the one set.
struct CsvColumn {
    std::string_view name;
    CsvForm form;
    std::optional<float> (*single)(const FocusRow&) = nullptr;
    std::optional<Extended> (*extended)(const FocusRow&) = nullptr;
    std::optional<int> (*number)(const FocusRow&) = nullptr;
    const char* (*words)(const FocusRow&) = nullptr;  // null: none
};

constexpr CsvColumn storedColumn(std::string_view name, std::optional<float> (*value)(const FocusRow&)) {
    return {name, CsvForm::single, value};
}
constexpr CsvColumn derivedColumn(std::string_view name, std::optional<Extended> (*value)(const FocusRow&)) {
    return {name, CsvForm::extended, nullptr, value};
}
constexpr CsvColumn numberColumn(std::string_view name, std::optional<int> (*value)(const FocusRow&)) {
    return {name, CsvForm::number, nullptr, nullptr, value};
}
constexpr CsvColumn wordsColumn(std::string_view name, const char* (*value)(const FocusRow&)) {
    return {name, CsvForm::words, nullptr, nullptr, nullptr, value};
}

// The values of a row, by where the row keeps them.
namespace csvValue {

template <float BeamParameters::*Input>
std::optional<float> input(const FocusRow& row) {
    if (!row.isStored(Input)) return std::nullopt;
    return row.inputs.*Input;
}

template <float FocusResult::*Result>
std::optional<float> result(const FocusRow& row) {
    if (!row.computed) return std::nullopt;
    return row.results.*Result;
}

template <Extended FocusRow::*Derived>
std::optional<Extended> derived(const FocusRow& row) {
    if (!row.computed) return std::nullopt;
    return row.*Derived;
}

// M² once its case stored it.
std::optional<float> quality(const FocusRow& row);

template <float OutputBeam::*Value>
std::optional<float> outputBeam(const FocusRow& row) {
    if (!row.outputComputed) return std::nullopt;
    return row.output.*Value;
}
const char* paraxial(const FocusRow& row);  // "true" or "false"

std::optional<float> position(const FocusRow& row);
template <float CausticPoint::*Value>
std::optional<float> caustic(const FocusRow& row) {
    if (!row.causticComputed) return std::nullopt;
    return row.caustic.*Value;
}

std::optional<int> errorNumber(const FocusRow& row);
std::optional<int> errorLocation(const FocusRow& row);
const char* errorName(const FocusRow& row);

}  // namespace csvValue

// The columns of every row, inputs first: the same for every subcommand, so
// that their rows can be put together. A new column is one line here.
// clang-format off
inline constexpr std::array csvColumns{
    storedColumn("wavelength",          csvValue::input<&BeamParameters::wavelength>),
    storedColumn("efl",                 csvValue::input<&BeamParameters::efl>),
    storedColumn("distance",            csvValue::input<&BeamParameters::waistDistance>),
    storedColumn("radius",              csvValue::input<&BeamParameters::waistRadius>),
    storedColumn("new_waist_distance",  csvValue::result<&FocusResult::newWaistDistance>),
    storedColumn("geometric_focus",     csvValue::result<&FocusResult::geometricFocus>),
    derivedColumn("focal_shift",        csvValue::derived<&FocusRow::focalShift>),
    derivedColumn("distance_from_efl",  csvValue::derived<&FocusRow::distanceFromEfl>),
    storedColumn("new_waist_radius",    csvValue::result<&FocusResult::newWaistRadius>),
    storedColumn("m2",                  csvValue::quality),
    storedColumn("new_rayleigh_range",  csvValue::outputBeam<&OutputBeam::newRayleighRange>),
    storedColumn("depth_of_focus",      csvValue::outputBeam<&OutputBeam::depthOfFocus>),
    storedColumn("divergence",          csvValue::outputBeam<&OutputBeam::divergence>),
    storedColumn("radius_at_lens",      csvValue::outputBeam<&OutputBeam::radiusAtLens>),
    wordsColumn("paraxial",             csvValue::paraxial),
};

// The caustic's columns: the inputs first, as in every row, then the
// position and the beam there.
inline constexpr std::array causticCsvColumns{
    storedColumn("wavelength",          csvValue::input<&BeamParameters::wavelength>),
    storedColumn("efl",                 csvValue::input<&BeamParameters::efl>),
    storedColumn("distance",            csvValue::input<&BeamParameters::waistDistance>),
    storedColumn("radius",              csvValue::input<&BeamParameters::waistRadius>),
    storedColumn("m2",                  csvValue::quality),
    storedColumn("position",            csvValue::position),
    storedColumn("beam_radius",         csvValue::caustic<&CausticPoint::beamRadius>),
    storedColumn("curvature_radius",    csvValue::caustic<&CausticPoint::curvatureRadius>),
};

// The columns a batch's rows end with: the fault of their case.
inline constexpr std::array csvFaultColumns{
    numberColumn("error",               csvValue::errorNumber),
    numberColumn("location",            csvValue::errorLocation),
    wordsColumn("error_name",           csvValue::errorName),
};
// clang-format on

// The most columns a row has, the fault columns included.
inline constexpr std::size_t csvMostColumns =
    std::max(csvColumns.size(), causticCsvColumns.size()) + csvFaultColumns.size();

// The columns of a calculation's rows: the caustic's own, every other's
// the same.
std::span<const CsvColumn> csvColumnsOf(bool caustic);

// The header: the columns' names, comma-separated, the fault columns'
// after them when asked for; without a line end.
std::string csvHeader(std::span<const CsvColumn> columns, bool faultColumns);
inline std::string csvHeader(bool faultColumns) { return csvHeader(csvColumns, faultColumns); }

}  // namespace kw
