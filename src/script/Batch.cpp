#include "script/Batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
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
    CsvReader reader(input.fd());
    std::vector<std::string> fields;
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
    const std::vector<std::string> header = fields;
    std::vector<std::size_t> columnOf(options.size(), header.size());
    std::vector<std::size_t> passThrough;
    for (std::size_t j = 0; j < header.size(); ++j) {
        std::size_t k = 0;
        while (k < options.size() && header[j] != options[k] + 2) ++k;
        if (k == options.size()) {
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
    if (frame.format == Format::csv) {
        std::string line;
        for (const std::size_t j : passThrough) line += csvField(header[j]) + ",";
        out.write(line + csvHeader(true) + frame.lineEnd);
    }
    CsvRows faultRows(caseFrame, out);

    bool faulted = false;
    bool first = true;
    std::map<std::string, std::string> values;
    while (nextRecord()) {
        const long line = reader.line();
        if (fields.size() != header.size())
            throw problemAt(line, std::to_string(fields.size()) +
                                      (fields.size() == 1 ? " field" : " fields") + " where the header has " +
                                      std::to_string(header.size()));
        for (std::size_t k = 0; k < options.size(); ++k) values[options[k]] = fields[columnOf[k]];
        caseFrame.prefix.clear();
        if (frame.format == Format::csv) {
            for (const std::size_t j : passThrough) caseFrame.prefix += csvField(fields[j]) + ",";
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
        FocusRow row;
        try {
            runCase(calculation, values, caseFrame, row, out);
        } catch (const Refusal& refusal) {
            throw problemAt(line, refusal.what);
        } catch (const Failure& failure) {
            faulted = true;
            row.setFault(failure);
            if (frame.format == Format::csv)
                faultRows.row(row);
            else
                out.write(faultText(failure.errorNumber(), failure.location()) + "\n");
        }
    }
    return faulted;
}

}  // namespace kw
