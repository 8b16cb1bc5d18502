// SPDX-License-Identifier: MIT
#include "modes/GatheredRows.h"

#include <algorithm>

#include "base/JoinedCopy.h"
#include "printer/Printer.h"

namespace kw {

namespace {

std::size_t rowLength(const std::array<std::size_t, 6>& lengths) {
    std::size_t length = 0;
    for (const std::size_t piece : lengths) length += piece;
    return length;
}

}  // namespace

void GatheredRows::gather(Pieces pieces, float sweepValue, const FocusResult& focus) {
    keep();
    ++ownRows_;
    std::array<std::size_t, 6> lengths{};
    JoinedCopy copy(characters_);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        copy.append(pieces[i].data(), pieces[i].size());
        lengths[i] = pieces[i].size();
    }
    copy.finish();
    lengths_.push_back(lengths);
    rowLengths_.push_back(rowLength(lengths));
    values_.push_back({sweepValue, focus});
}

void GatheredRows::gatherRows(std::string_view characters,
                              std::span<const std::array<std::size_t, 6>> lengths,
                              std::span<const float> sweepValues, std::span<const FocusResult> focus) {
    if (referenced_.data() + referenced_.size() != characters.data()) keep();
    if (referenced_.empty())
        referenced_ = characters;
    else
        referenced_ = std::string_view(referenced_.data(), referenced_.size() + characters.size());
    lengths_.insert(lengths_.end(), lengths.begin(), lengths.end());
    for (const auto& row : lengths) rowLengths_.push_back(rowLength(row));
    for (std::size_t row = 0; row < lengths.size(); ++row) values_.push_back({sweepValues[row], focus[row]});
}

void GatheredRows::keep() {
    if (!referenced_.empty()) {
        // Rows of at most one of the printer's sends are left to keep:
        // room for them at once, so a long table allocates no more than a
        // short one.
        characters_.reserve(2 * PrinterChannel::gatherCapacity);
    }
    characters_.insert(characters_.end(), referenced_.begin(), referenced_.end());
    referenced_ = {};
    ownRows_ = lengths_.size();
}

void GatheredRows::show(Screen& screen, std::size_t count) {
    count = std::min(count, lengths_.size());
    // Only the rows that can still be seen once all are shown are given
    // to the screen; it counts the others.
    const std::size_t counted = screen.linesOnlyCounted(std::span(rowLengths_).first(count));
    screen.countLines(counted);
    pieces_.clear();
    const char* next = characters_.data();
    for (std::size_t row = 0; row < count; ++row) {
        if (row == ownRows_) next = referenced_.data();
        if (row < counted) {
            next += rowLengths_[row];
            continue;
        }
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
    ownRows_ = 0;
    referenced_ = {};
    lengths_.clear();
    rowLengths_.clear();
    values_.clear();
}

}  // namespace kw
