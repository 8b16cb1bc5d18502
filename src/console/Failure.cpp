/*
 * Keeps the latest location in one variable shared by all callers; raiseError puts it into the
 * Failure.
 */
#include "console/Failure.h"

namespace kw {

namespace {
int lastStartedLocation = 0;
}

int currentLocation() noexcept { return lastStartedLocation; }
void setCurrentLocation(int location) noexcept { lastStartedLocation = location; }

void raiseError(int errorNumber) { throw Failure(errorNumber, lastStartedLocation); }

} // namespace kw
