// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kw {

// Where a subcommand writes its results. Buffered: nothing is promised to
// have left until flush().
class ScriptOutput {
   public:
    virtual ~ScriptOutput() = default;
    virtual void write(std::string_view text) = 0;
    // Rows one after the other in `text`, row i ending at rowEnds[i]: as
    // write() of each row, which it is unless the output can take them
    // whole.
    virtual void writeRows(std::string_view text, std::span<const std::size_t> rowEnds);
    virtual void flush() {}
};

// The reader has gone (a closed pipe): the run ends quietly.
struct OutputClosed {};

// Any other write failure, with its errno.
struct OutputFailed {
    int errorCode;
};

// A file descriptor (standard output), written with write(2) in large
// blocks, so a long table streams in constant memory. A block holds whole
// texts (rows) only; into a pipe, a block is at most what the pipe takes
// in one piece, so a reader, or a signal that ends the program, never sees
// part of a row. Into a regular file under a file-size limit, a text that
// would end past the limit is refused (OutputFailed with EFBIG) after the
// texts before it are written, so the file ends at a whole row.
class DescriptorOutput final : public ScriptOutput {
   public:
    explicit DescriptorOutput(int fd);
    void write(std::string_view text) override;
    void writeRows(std::string_view text, std::span<const std::size_t> rowEnds) override;
    void flush() override;

   private:
    void writeAll(const char* data, std::size_t length);

    int fd_;
    std::size_t capacity_;
    std::string buffer_;
    bool limited_ = false;
    std::uint64_t room_ = 0;  // what the limit leaves after the written texts
};

}  // namespace kw
