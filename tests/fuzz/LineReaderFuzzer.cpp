// SPDX-License-Identifier: MIT
// The reply reader under random key streams: control codes, Esc, Backspace
// and Left at row boundaries, overlong replies. Checks the reply against a
// plain model of the editing keys and the screen's invariants after every key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "console/LineInput.h"
#include "console/Screen.h"

namespace {

[[noreturn]] void propertyFailed(const char* what) {
    std::fprintf(stderr, "PROPERTY FAILED: %s\n", what);
    std::abort();
}

// Keys from the fuzzer's bytes: 0xF0 then a byte b is the Left key when b is
// even and code b otherwise; any other byte is its own code. Enter ends it.
class FuzzKeys : public kw::KeySource {
   public:
    FuzzKeys(const std::uint8_t* data, std::size_t size, int startRow)
        : data_(data), size_(size), startRow_(startRow) {}

    kw::Key readKey(kw::Screen& screen) override {
        checkScreen(screen);
        kw::Key key;
        if (position_ >= size_) {
            key.code = kw::keycode::enter;
        } else if (data_[position_] == 0xF0 && position_ + 1 < size_) {
            const std::uint8_t next = data_[position_ + 1];
            position_ += 2;
            if (next % 2 == 0) {
                key.left = true;
            } else {
                key.code = next;
            }
        } else {
            key.code = data_[position_++];
        }
        apply(key);
        return key;
    }

    const std::string& expected() const { return model_; }

   private:
    void checkScreen(const kw::Screen& screen) {
        if (screen.cursorRow() < 1 || screen.cursorRow() > kw::Screen::rows)
            propertyFailed("cursor row off screen");
        if (screen.cursorColumn() < 1 || screen.cursorColumn() > kw::Screen::columns)
            propertyFailed("cursor column off screen");
        if (!screen.cursorVisible()) propertyFailed("cursor hidden while reading");
        if (startRow_ != kw::Screen::rows && screen.trimmedRowText(kw::Screen::rows) != "bottom row")
            propertyFailed("row 25 changed by an echo that started above it");
    }

    // The editing rules, written plainly.
    void apply(const kw::Key& key) {
        if (key.left || key.code == kw::keycode::backspace) {
            if (!model_.empty()) model_.pop_back();
        } else if (key.code == kw::keycode::escape) {
            model_.clear();
        } else if (key.code != kw::keycode::enter && model_.size() < kw::LineReader::maxReplyLength) {
            model_ += static_cast<char>(key.code);
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    int startRow_;
    std::size_t position_ = 0;
    std::string model_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int row = 1 + data[0] % kw::Screen::rows;
    const int column = 1 + data[1] % kw::Screen::columns;
    kw::Screen screen;
    screen.locate(kw::Screen::rows, 1);
    screen.printText("bottom row");
    screen.locate(row, column);
    FuzzKeys keys(data + 2, size - 2, row);
    kw::LineReader reader(screen, keys);
    const std::string reply = reader.lineInput();
    if (reply.size() > kw::LineReader::maxReplyLength) propertyFailed("reply longer than 255");
    if (reply != keys.expected()) propertyFailed("reply differs from the editing rules");
    if (screen.cursorColumn() != 1) propertyFailed("the reply did not end the line");
    if (screen.cursorRow() < 1 || screen.cursorRow() > kw::Screen::rows)
        propertyFailed("cursor row off screen");
    return 0;
}
