// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <vector>

namespace kw {

// Appends runs of characters to a kept buffer; runs that follow each other
// in memory, as the pieces of a formatted row do, go in one copy.
class JoinedCopy {
   public:
    explicit JoinedCopy(std::vector<char>& out) : out_(out) {}
    void append(const char* data, std::size_t length) {
        if (data != end_) {
            finish();
            start_ = data;
        }
        end_ = data + length;
    }
    // Copies what is still pending: after the last run.
    void finish() {
        if (start_ != end_) out_.insert(out_.end(), start_, end_);
        start_ = end_;
    }

   private:
    std::vector<char>& out_;
    const char* start_ = nullptr;
    const char* end_ = nullptr;
};

}  // namespace kw
