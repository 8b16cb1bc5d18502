// SPDX-License-Identifier: MIT
#include "platform/TerminalUndo.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Signals.h"

namespace kw {

namespace {

// Entries are plain data undone with write(2) and tcsetattr(3) alone: both
// are async-signal-safe.
constexpr int maxUndoEntries = 8;
UndoEntry undoEntries[maxUndoEntries];
// Entries below this count are live; runUndoList reads it from signal handlers, hence the type.
volatile sig_atomic_t undoCount = 0;

}  // namespace

void runUndoList() noexcept {
    // The count stays as it is, so a second run repeats the same undo steps.
    for (int i = undoCount - 1; i >= 0; --i) {
        const UndoEntry& entry = undoEntries[i];
        if (entry.restoresModes)
            ::tcsetattr(entry.fd, TCSANOW, &entry.modes);
        else
            writeAll(entry.fd, entry.bytes, entry.length);
    }
}

UndoEntry modesEntry(int fd, const termios& modes) {
    UndoEntry entry;
    entry.restoresModes = true;
    entry.fd = fd;
    entry.modes = modes;
    return entry;
}

UndoEntry bytesEntry(int fd, const std::string& bytes) {
    UndoEntry entry;
    entry.fd = fd;
    // Keeps length within the array: a string of 600 bytes is cut to its first 512.
    entry.length = std::min(bytes.size(), sizeof entry.bytes);
    std::memcpy(entry.bytes, bytes.data(), entry.length);
    return entry;
}

void pushUndo(const UndoEntry& entry) {
    SignalBlock block;
    if (undoCount >= maxUndoEntries) return;
    // Filled before it is counted, so the count does not take in a slot still being written.
    undoEntries[undoCount] = entry;
    undoCount = undoCount + 1;
}

void popUndo() {
    SignalBlock block;
    // The old entry stays in its slot until the next push overwrites it.
    if (undoCount > 0) undoCount = undoCount - 1;
}

void undoEverything() {
    SignalBlock block;
    runUndoList();
    // Emptied only after the run, so a later runUndoList finds nothing left to undo.
    undoCount = 0;
}

void writeAll(int fd, const char* data, std::size_t length) noexcept {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A write may take only part: 200 of 512 bytes leaves 312 for the next pass.
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

}  // namespace kw
