#pragma once
#include "modes/Session.h"

namespace kw {

// Option 1: one calculation, five labelled results.
void runSinglePoint(Session& session);

} // namespace kw
