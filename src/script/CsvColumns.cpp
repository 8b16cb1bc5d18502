#include "script/CsvColumns.h"

#include "base/Failure.h"

namespace kw {

namespace csvValue {

std::optional<int> errorNumber(const FocusRow& row) {
    if (!row.fault) return std::nullopt;
    return row.fault->errorNumber;
}

std::optional<int> errorLocation(const FocusRow& row) {
    if (!row.fault) return std::nullopt;
    return row.fault->location;
}

const char* errorName(const FocusRow& row) {
    return row.fault ? kw::errorName(row.fault->errorNumber) : nullptr;
}

}  // namespace csvValue

std::string csvHeader(bool faultColumns) {
    std::string header;
    const auto add = [&](std::span<const CsvColumn> columns) {
        for (const CsvColumn& column : columns) {
            if (!header.empty()) header += ',';
            header += column.name;
        }
    };
    add(csvColumns);
    if (faultColumns) add(csvFaultColumns);
    return header;
}

}  // namespace kw
