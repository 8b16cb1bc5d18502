// SPDX-License-Identifier: MIT
#pragma once
// Giving the terminal back, however the run ends. Each change made to the
// terminal leaves an entry on the undo list (platform/TerminalUndo.h); the
// list runs on a normal end, at exit, on a crash and on stop. The signals
// that end the process by default are caught: the handlers only do what is
// async-signal-safe, and an ending signal is handed to the main flow through
// a self-pipe, which then unwinds (finishing an open print job on the way)
// and exits 128 + signal.
#include <signal.h>

#include "base/RunEnded.h"  // what throwIfEnding throws

namespace kw {

// Holds back the asynchronous signals whose handlers touch the terminal
// while the main flow writes to it or edits the undo list, so a handler never
// cuts an escape sequence in half or sees a half-made entry.
class SignalBlock {
   public:
    SignalBlock();
    ~SignalBlock();
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

   private:
    sigset_t previous_;
};

// Installs the handlers (a signal the parent set to be ignored stays
// ignored), SIGXFSZ's among them. Throws std::system_error when the
// self-pipe cannot be made.
void startSignalHandling();
// A file-size limit shows as a failed write (EFBIG) rather than a death: the
// kernel's SIGXFSZ is caught and dropped, while one sent with kill still ends
// the run as that signal. Also for the subcommands, which need no other
// handler.
void catchFileSizeSignal();
// Puts every handler back as it was and closes the self-pipe.
void stopSignalHandling();

// The self-pipe's reading end, to wait on beside the keyboard.
int signalWakeDescriptor();

struct SignalEvents {
    bool resized = false;
    bool resumed = false;  // back from a stop: the terminal must be taken over again
};
// Empties the self-pipe.
SignalEvents takeSignalEvents();

// The main flow has seen the terminal go away: the run ends as on SIGHUP.
void requestEnd(int signal);
// Throws RunEnded once an ending signal has arrived (a flag test: cheap
// enough for every output operation).
void throwIfEnding();

}  // namespace kw
