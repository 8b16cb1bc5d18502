// SPDX-License-Identifier: MIT
// The key sequences read from the terminal description's key capabilities
// are the ones the terminal library itself binds to key codes: the library's
// own table, probed code by code, is the oracle.
#include <curses.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "platform/TerminalDescription.h"

namespace {

using Named = std::tuple<std::string, int, bool>;  // bytes, key code, Left

std::set<Named> asSet(const std::vector<kw::NamedSequence>& sequences) {
    std::set<Named> out;
    for (const kw::NamedSequence& s : sequences) out.emplace(s.bytes, s.key.code, s.key.left);
    return out;
}

// Every code the library knows, asked for each sequence bound to it.
std::set<Named> boundByTheLibrary() {
    std::set<Named> out;
    for (int code = KEY_MIN; code <= KEY_MAX + 2048; ++code) {
        if (code == KEY_MOUSE) continue;
        const int keyCode = code == KEY_BACKSPACE ? kw::keycode::backspace
                            : code == KEY_ENTER   ? kw::keycode::enter
                                                  : 0;
        for (int count = 0;; ++count) {
            const std::unique_ptr<char, decltype(&std::free)> bound(keybound(code, count), &std::free);
            if (!bound) break;
            out.emplace(bound.get(), keyCode, code == KEY_LEFT);
        }
    }
    return out;
}

class KeySequences : public testing::TestWithParam<const char*> {};

TEST_P(KeySequences, AreTheOnesTheTerminalLibraryBinds) {
    // A screen on plain files: nothing is drawn, the description is read.
    FILE* out = std::tmpfile();
    FILE* in = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    SCREEN* screen = newterm(GetParam(), out, in);
    ASSERT_NE(screen, nullptr) << "no description of " << GetParam();
    set_term(screen);
    keypad(stdscr, TRUE);  // makes the library build its key table
    const std::set<Named> expected = boundByTheLibrary();
    const std::vector<kw::NamedSequence> read = kw::namedKeySequences();
    endwin();
    delscreen(screen);
    std::fclose(out);
    std::fclose(in);

    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(asSet(read), expected);
    // Each capability once: no sequence is listed twice for the same key.
    EXPECT_EQ(asSet(read).size(), read.size());
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, KeySequences,
                         testing::Values("xterm-256color", "xterm", "screen", "screen-256color", "linux",
                                         "vt100", "vt220", "rxvt-unicode", "tmux-256color"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
