// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "console/Keys.h"
#include "console/Screen.h"
#include "platform/Signals.h"  // RunEnded, which readKey and afterOutput throw

namespace kw {

// How one attribute byte looks on a terminal with colourCount colours:
// foreground and background as terminal colour numbers (ANSI order), and the
// emphasis that stands in for what the colours cannot show.
struct TerminalLook {
    int foreground = 7;
    int background = 0;
    bool bold = false;  // bright foreground on an 8-colour terminal
    bool blink = false;
    friend bool operator==(const TerminalLook&, const TerminalLook&) = default;
};

// colourCount 0 means no colours at all (the look then only carries blink).
TerminalLook terminalLook(std::uint8_t attribute, int colourCount);

class TerminalError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
};

// The user's terminal as the program's console: mirrors the screen model at
// the top-left of the terminal and delivers keys. Takes the terminal on
// standard input and output over when constructed; every change it makes is
// undone when the run ends, however it ends (normal end, any ending signal, a
// crash; see Signals.h). An ending signal, or the terminal going away, makes
// readKey and afterOutput throw RunEnded. One Terminal at a time.
class Terminal final : public KeySource, public OutputListener {
   public:
    Terminal();  // throws TerminalError when the terminal cannot be used
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    Key readKey(Screen& screen) override;
    void afterOutput(Screen& screen) override;

    // The normal end of the run: the terminal is given back in its modes as
    // before, with the last screen left in view and the cursor where the
    // program left it, so the shell prompt follows below the text.
    void finish(const Screen& screen);
    // Gives the terminal back without leaving the screen in view (a run that
    // ends with a message on standard error).
    void restore();

   private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kw
