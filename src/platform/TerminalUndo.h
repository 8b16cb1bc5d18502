// SPDX-License-Identifier: MIT
#pragma once
// The terminal undo list: each change made to the terminal leaves an entry
// here, and the list gives the terminal back however the run ends (the
// signal handlers of platform/Signals.h run it too).
#include <termios.h>

#include <cstddef>
#include <string>

namespace kw {

// How to undo one change: terminal modes to set again, or bytes to write.
struct UndoEntry {
    bool restoresModes = false;
    int fd = -1;
    termios modes{};
    char bytes[512]{};
    std::size_t length = 0;
};

UndoEntry modesEntry(int fd, const termios& modes);
UndoEntry bytesEntry(int fd, const std::string& bytes);
void pushUndo(const UndoEntry& entry);
void popUndo();
// Runs the whole list, last entry first, and empties it.
void undoEverything();
// Runs the list as it stands and leaves it: async-signal-safe, for the
// signal handlers and exit.
void runUndoList() noexcept;

// Writes everything, retrying after signals; a terminal that is gone takes
// nothing more, and that is not an error here.
void writeAll(int fd, const char* data, std::size_t length) noexcept;

}  // namespace kw
