#pragma once
#include <cstddef>
#include <string>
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
// byte order mark before the first record is dropped.
class CsvReader {
   public:
    explicit CsvReader(int fd) : fd_(fd) {}
    // The next record's fields; false at the end of the input. Throws
    // CsvProblem and CsvReadFailed.
    bool next(std::vector<std::string>& fields);
    // The line the last record began on, from 1.
    long line() const { return recordLine_; }

   private:
    int get();
    int peek();
    void fill();

    int fd_;
    char buffer_[1 << 16];
    std::size_t position_ = 0;
    std::size_t length_ = 0;
    bool ended_ = false;
    bool started_ = false;
    long physicalLine_ = 1;
    long recordLine_ = 0;
};

// A field as CSV writes it: in double quotes, its quotes doubled, when it
// holds a comma, a quote or a line end; else as it is.
std::string csvField(const std::string& text);

}  // namespace kw
