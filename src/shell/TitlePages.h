// SPDX-License-Identifier: MIT
#pragma once
#include "modes/Session.h"

namespace kw {

// The title page and the description page, once per run.
void showTitlePages(Session& session);

}  // namespace kw
