// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// A field or record that is not CSV: where and what.
struct CsvProblem {
    long line;
    std::string what;
};

// The input could not be read, with its errno.
struct CsvReadFailed {
    int errorCode;
};

// Records of RFC 4180 CSV from a file descriptor, one at a time, so that any
// length of input reads in constant memory. Records end in LF or CR LF; a
// field in double quotes may hold commas, line ends and doubled quotes. A
// byte order mark before the first record is dropped, however the reads cut
// it. A record is at most maxRecordBytes long, its quoted line ends
// included, so an endless line is a fault rather than a growing field.
class CsvReader {
   public:
    static constexpr std::size_t maxRecordBytes = std::size_t{1} << 20;

    // `beforeWait` runs before a read that would wait for input (a pipe or
    // terminal with nothing in it yet), never before one that can be served
    // at once: a filter's reader gets every row made so far, while a file
    // reads at full speed.
    explicit CsvReader(int fd, std::function<void()> beforeWait = {})
        : fd_(fd), beforeWait_(std::move(beforeWait)) {}
    // The next record's fields, valid until the next call; false at the end
    // of the input. Throws CsvProblem and CsvReadFailed, and whatever
    // beforeWait throws.
    bool next(std::vector<std::string_view>& fields);
    // The line the last record began on, from 1.
    long line() const { return recordLine_; }
    // The last record was an empty line (not a quoted empty field).
    bool blank() const { return blank_; }

   private:
    // A record wholly in the buffer, without quotes: its fields are views
    // of the buffer itself. False, having read nothing, for any other.
    bool readInPlace(std::vector<std::string_view>& fields);
    // Any record, its fields copied as they are read, across reads.
    void readPiecewise(std::vector<std::string_view>& fields);
    bool more();
    void start();
    [[noreturn]] void tooLong() const;

    int fd_;
    std::function<void()> beforeWait_;
    char buffer_[1 << 16];
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool ended_ = false;
    bool started_ = false;
    bool blank_ = false;
    long physicalLine_ = 1;
    long recordLine_ = 0;
    std::size_t recordBytes_ = 0;
    std::vector<std::string> copied_;  // the fields of a record read piecewise
};

// A field as CSV writes it: in double quotes, its quotes doubled, when it
// holds a comma, a quote or a line end; else as it is.
std::string csvField(const std::string& text);
// The same, appended to `out`.
void appendCsvField(std::string_view text, std::string& out);

}  // namespace kw
