// SPDX-License-Identifier: MIT
#include "script/Batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/Failure.h"
#include "base/ProgramText.h"
#include "model/FocusRow.h"
#include "script/CsvColumns.h"
#include "script/CsvInput.h"
#include "script/CsvOutput.h"

namespace kw {

namespace {

// The input's descriptor, closed at the end unless it is standard input.
class InputFile {
   public:
    explicit InputFile(const std::string& path) {
        if (path == "-") return;
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw Refusal{"cannot read '" + shownArgument(path) + "': " + std::strerror(errno)};
    }
    ~InputFile() {
        if (fd_ != STDIN_FILENO) ::close(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    int fd() const { return fd_; }

   private:
    int fd_ = STDIN_FILENO;
};

}  // namespace

bool runBatch(const Calculation& calculation, const std::string& path, const RowFrame& frame,
              ScriptOutput& out) {
    const std::vector<const char*> options = caseOptions(calculation);
    const std::vector<const char*> optional = caseOptionalOptions(calculation);
    const InputFile input(path);
    // Built piece by piece: GCC 12 at -O3 warns falsely of an overlap in the
    // one-expression form.
    std::string source = "standard input";
    if (path != "-") {
        source = "'";
        source += shownArgument(path);
        source += '\'';
    }
    const auto problemAt = [&](long line, const std::string& what) {
        return Refusal{"line " + std::to_string(line) + " of " + source + ": " + what};
    };
    // Before the batch waits for more cases, its rows so far go out: a
    // co-process that writes a case and reads its row is served.
    CsvReader reader(input.fd(), [&out] { out.flush(); });
    std::vector<std::string_view> fields;
    const auto nextRecord = [&] {
        try {
            return reader.next(fields);
        } catch (const CsvProblem& problem) {
            throw problemAt(problem.line, problem.what);
        } catch (const CsvReadFailed& failed) {
            throw Refusal{"cannot read " + source + ": " + std::strerror(failed.errorCode)};
        }
    };

    if (!nextRecord()) throw Refusal{"no header line in " + source};
    const std::vector<std::string> header(fields.begin(), fields.end());
    // The value columns: the options' own, then those a case may leave out.
    std::vector<const char*> named = options;
    named.insert(named.end(), optional.begin(), optional.end());
    std::vector<std::size_t> columnOf(named.size(), header.size());
    std::vector<std::size_t> passThrough;
    for (std::size_t j = 0; j < header.size(); ++j) {
        std::size_t k = 0;
        while (k < named.size() && header[j] != named[k] + 2) ++k;
        if (k == named.size()) {
            passThrough.push_back(j);
        } else {
            if (columnOf[k] != header.size())
                throw problemAt(1, "column '" + shownArgument(header[j]) + "' is given twice");
            columnOf[k] = j;
        }
    }
    for (std::size_t k = 0; k < options.size(); ++k)
        if (columnOf[k] == header.size())
            throw problemAt(1, std::string("no column '") + (options[k] + 2) + "'");

    RowFrame caseFrame = frame;
    caseFrame.header = false;
    caseFrame.valuesFromColumns = true;
    caseFrame.faultColumns = true;
    caseFrame.parameterLines = true;
    const std::span<const CsvColumn> columns = csvColumnsOf(calculation.caustic);
    if (frame.format == Format::csv) {
        std::string line;
        for (const std::size_t j : passThrough) line += csvField(header[j]) + ",";
        out.write(line + csvHeader(columns, true) + frame.lineEnd);
    }
    CsvRows rows(caseFrame, out, columns);
    // The point's and the tables' rows are those of the common columns.
    if (columns.data() == csvColumns.data()) caseFrame.keptRows = &rows;
    // A fault row's columns that were not stored hold the case's values as
    // given, so that the row read back faults the same way: the value column
    // of each, where the calculation has one and the header names it.
    std::array<const std::string_view*, csvMostColumns> givenOfColumn{};
    struct ValueColumn {
        std::size_t column, value;
    };
    std::vector<ValueColumn> valueColumns;

    bool faulted = false;
    bool first = true;
    // A case's values are its line's fields, where the header names them
    // (a case without one leaves it out), pointed at afresh for each line.
    std::vector<std::optional<std::string_view>> valueOf(named.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
        for (std::size_t k = 0; k < named.size(); ++k)
            if (columnOf[k] != header.size() && columns[i].name == named[k] + 2)
                valueColumns.push_back({i, k});
    // A stored input is written back as given where that is its shortest
    // text: most cases give their values so.
    std::vector<ShortestGiven> shortest(named.size());
    caseFrame.shortestGiven = shortest;
    std::array<CsvRows::GivenText, csvMostColumns> givenText{};
    for (const ValueColumn& at : valueColumns) givenText[at.column].shortest = &shortest[at.value];
    rows.readFrom(std::span(givenText.data(), columns.size()));
    // Empty lines may end the input; one before a case is a fault of its
    // own, known only once that case arrives.
    long emptyLine = 0;
    while (nextRecord()) {
        const long line = reader.line();
        if (reader.blank()) {
            if (emptyLine == 0) emptyLine = line;
            continue;
        }
        if (emptyLine != 0) throw problemAt(emptyLine, "an empty line before the cases that follow it");
        if (fields.size() != header.size())
            throw problemAt(line, std::to_string(fields.size()) +
                                      (fields.size() == 1 ? " field" : " fields") + " where the header has " +
                                      std::to_string(header.size()));
        for (std::size_t k = 0; k < named.size(); ++k)
            if (columnOf[k] != header.size()) valueOf[k] = fields[columnOf[k]];
        for (const ValueColumn& at : valueColumns)
            givenText[at.column].text = givenOfColumn[at.column] = &*valueOf[at.value];
        std::fill(shortest.begin(), shortest.end(), ShortestGiven{});
        caseFrame.prefix.clear();
        if (frame.format == Format::csv) {
            for (const std::size_t j : passThrough) {
                appendCsvField(fields[j], caseFrame.prefix);
                caseFrame.prefix += ',';
            }
        } else {
            // Text: a blank line between cases, the pass-through columns on
            // a line of their own before each.
            std::string heading = first ? "" : "\n";
            for (std::size_t i = 0; i < passThrough.size(); ++i)
                heading += (i ? ", " : "") + shownArgument(header[passThrough[i]]) + ": " +
                           shownArgument(fields[passThrough[i]]) + (i + 1 == passThrough.size() ? "\n" : "");
            out.write(heading);
        }
        first = false;
        FocusRow row = blankRow();
        try {
            runCase(calculation, valueOf, caseFrame, row, out);
        } catch (const Refusal& refusal) {
            throw problemAt(line, refusal.what);
        } catch (const Failure& failure) {
            faulted = true;
            row.setFault(failure);
            if (frame.format == Format::csv) {
                std::array<std::string_view, csvMostColumns> given{};
                for (std::size_t i = 0; i < columns.size(); ++i)
                    if (givenOfColumn[i] != nullptr) given[i] = *givenOfColumn[i];
                rows.row(row, std::span(given.data(), columns.size()));
            } else {
                out.write(faultText(failure.errorNumber(), failure.location()) + "\n");
            }
        }
    }
    return faulted;
}

}  // namespace kw
