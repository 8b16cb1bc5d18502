#pragma once
#include "modes/Session.h"

namespace kw {

// One row of the prompt table: where it is asked, its text, and the location
// numbers of its prompt, store and (for guarded fields) zero-guard steps.
struct PromptSpec {
    int promptLocation;
    int storeLocation;
    int guardLocation; // 0: the field may be 0
    int row;
    const char* text;
};

inline constexpr int promptColumn = 10;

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

} // namespace kw
