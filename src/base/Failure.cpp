// SPDX-License-Identifier: MIT
#include "base/Failure.h"

namespace kw {

namespace {
// One run per thread: each thread's run has its own current step.
thread_local int thisThreadsRunLocation = 0;
}  // namespace

int currentLocation() noexcept { return thisThreadsRunLocation; }
void setCurrentLocation(int location) noexcept { thisThreadsRunLocation = location; }

const char* errorName(int errorNumber) {
    for (const error::Name& name : error::names)
        if (name.number == errorNumber) return name.words;
    return "unknown error";
}

std::string faultText(int errorNumber, int location) {
    return "error " + std::to_string(errorNumber) + " at location " + std::to_string(location) + " (" +
           errorName(errorNumber) + ")";
}

void raiseError(int errorNumber) { throw Failure(errorNumber, thisThreadsRunLocation); }

}  // namespace kw
