#pragma once
#include "console/Failure.h"
#include "modes/Session.h"

namespace kw {

enum class MenuOutcome { continueRunning, endRun };

// One pass of the main menu (locations 100-195): draws it, reads an accepted
// option and runs the chosen mode to its end.
MenuOutcome showMainMenu(Session& session);

// The title page and the description page, once per run.
void showTitlePages(Session& session);

// Reports a failure on the error screen and waits for Enter.
void errorTrap(Session& session, const Failure& failure);

} // namespace kw
