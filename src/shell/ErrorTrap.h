// SPDX-License-Identifier: MIT
#pragma once
#include "base/Failure.h"
#include "modes/Session.h"

namespace kw {

// Reports a failure on the error screen and waits for Enter.
void errorTrap(Session& session, const Failure& failure);

}  // namespace kw
