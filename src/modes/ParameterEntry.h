// SPDX-License-Identifier: MIT
#pragma once
#include "modes/PromptTable.h"
#include "modes/Session.h"

namespace kw {

// Asks for one field with its kept value in brackets; an empty reply keeps
// the value. A guarded field is asked again until it is not 0.
void enterParameter(Session& session, const PromptSpec& prompt, float& field);

// The warning on row 23 for a zero in a guarded field (locations 4000, 4010).
void zeroGuard(Session& session);

// The hardcopy question on row 17; sets the hardcopy flag to "Y" or "N".
void askHardcopy(Session& session, int questionLocation, int answerLocation);

inline bool hardcopyWanted(const Session& session) { return session.hardcopyFlag == "Y"; }

// The title line that every mode screen starts with.
void showModeTitle(Session& session);

}  // namespace kw
