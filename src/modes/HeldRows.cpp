/*
 * Holds table rows as one run of characters plus six piece lengths a row, which show later walks
 * in step to cut the text back into its pieces.
 */
#include "modes/HeldRows.h"

namespace kw {

void HeldRows::hold(Pieces pieces, float sweepValue, const FocusResult& focus) {
    std::array<std::size_t, 6> lengths{};
    // Pieces that follow each other in memory, as a formatted row's do, are
    // copied in one go.
    const char* runStart = pieces[0].data();
    const char* runEnd = runStart;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // The first piece starts at runEnd, so it causes no copy here. Pieces at 100 to 110 and
        // 110 to 115 join into one 15-character copy, made once a piece starts elsewhere or the
        // loop ends.
        if (pieces[i].data() != runEnd) {
            characters_.insert(characters_.end(), runStart, runEnd);
            runStart = pieces[i].data();
        }
        runEnd = pieces[i].data() + pieces[i].size();
        lengths[i] = pieces[i].size();
    }
    characters_.insert(characters_.end(), runStart, runEnd);
    lengths_.push_back(lengths);
    values_.push_back({sweepValue, focus});
}

void HeldRows::show(Screen& screen, std::size_t count) const {
    const char* next = characters_.data();
    for (std::size_t row = 0; row < count && row < lengths_.size(); ++row) {
        for (const std::size_t length : lengths_[row]) {
            screen.printText(std::string_view(next, length));
            next += length;
        }
        screen.newLine();
    }
}

void HeldRows::clear() {
    characters_.clear();
    lengths_.clear();
    values_.clear();
}

} // namespace kw
