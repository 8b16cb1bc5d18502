// SPDX-License-Identifier: MIT
#pragma once
#include "modes/Session.h"

namespace kw {

enum class MenuOutcome { continueRunning, endRun };

// One pass of the main menu (locations 100-195): draws it, reads an accepted
// option and runs the chosen mode to its end.
MenuOutcome showMainMenu(Session& session);

}  // namespace kw
