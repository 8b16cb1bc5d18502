// SPDX-License-Identifier: MIT
#pragma once
#include "modes/Session.h"
#include "modes/SweepMode.h"

namespace kw {

void runSweep(Session& session, const SweepMode& mode);

// Option 2 and option 3.
inline void runDistanceSweep(Session& session) { runSweep(session, distanceSweep); }
inline void runEflSweep(Session& session) { runSweep(session, eflSweep); }

}  // namespace kw
