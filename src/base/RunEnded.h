// SPDX-License-Identifier: MIT
#pragma once

namespace kw {

// The run ends at once: a signal that ends the program, or the terminal
// gone (the platform throws it, in the main flow, never in a handler). Not
// a Failure: the error trap lets it pass, and whatever is under way when it
// comes ends on its way out (a hardcopy is finished, not withdrawn).
class RunEnded {
   public:
    explicit RunEnded(int signal) : signal_(signal) {}
    int signal() const { return signal_; }
    int exitStatus() const { return 128 + signal_; }

   private:
    int signal_;
};

}  // namespace kw
