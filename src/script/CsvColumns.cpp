// SPDX-License-Identifier: MIT
#include "script/CsvColumns.h"

#include "base/Failure.h"

namespace kw {

namespace csvValue {

// storeQuality clears the flag just before storing, so an M² that overflows leaves the column
// empty, while one refused for being below 1 is already marked stored.
std::optional<float> quality(const FocusRow& row) {
    if (!row.m2Stored) return std::nullopt;
    return row.m2;
}

const char* paraxial(const FocusRow& row) {
    if (!row.outputComputed) return nullptr;
    return row.output.paraxial() ? "true" : "false";
}

std::optional<float> position(const FocusRow& row) {
    if (!row.causticComputed) return std::nullopt;
    return row.position;
}

std::optional<int> errorNumber(const FocusRow& row) {
    if (!row.fault) return std::nullopt;
    return row.fault->errorNumber;
}

std::optional<int> errorLocation(const FocusRow& row) {
    if (!row.fault) return std::nullopt;
    return row.fault->location;
}

const char* errorName(const FocusRow& row) {
    // The qualifier is needed: inside csvValue the plain name finds this function, which takes a
    // row and not a number.
    return row.fault ? kw::errorName(row.fault->errorNumber) : nullptr;
}

}  // namespace csvValue

// The spans view constant arrays at namespace scope, so they stay valid for the whole run.
std::span<const CsvColumn> csvColumnsOf(bool caustic) {
    if (caustic) return causticCsvColumns;
    return csvColumns;
}

// Each name but the first gets a comma before it, so the fault names continue the same line:
// "...,paraxial,error,location,error_name".
std::string csvHeader(std::span<const CsvColumn> columns, bool faultColumns) {
    std::string header;
    const auto add = [&](std::span<const CsvColumn> columns) {
        for (const CsvColumn& column : columns) {
            if (!header.empty()) header += ',';
            header += column.name;
        }
    };
    add(columns);
    if (faultColumns) add(csvFaultColumns);
    return header;
}

}  // namespace kw
