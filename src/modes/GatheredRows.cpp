// SPDX-License-Identifier: MIT
#include "modes/GatheredRows.h"

#include "base/JoinedCopy.h"

namespace kw {

void GatheredRows::gather(Pieces pieces, float sweepValue, const FocusResult& focus) {
    std::array<std::size_t, 6> lengths{};
    JoinedCopy copy(characters_);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        copy.append(pieces[i].data(), pieces[i].size());
        lengths[i] = pieces[i].size();
    }
    copy.finish();
    lengths_.push_back(lengths);
    values_.push_back({sweepValue, focus});
}

void GatheredRows::show(Screen& screen, std::size_t count) {
    pieces_.clear();
    const char* next = characters_.data();
    for (std::size_t row = 0; row < count && row < lengths_.size(); ++row) {
        for (const std::size_t length : lengths_[row]) {
            pieces_.emplace_back(next, length);
            next += length;
        }
    }
    screen.printLines(pieces_, 6);
}

void GatheredRows::clear() {
    pieces_.clear();
    characters_.clear();
    lengths_.clear();
    values_.clear();
}

}  // namespace kw
