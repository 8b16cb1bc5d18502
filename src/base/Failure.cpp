// SPDX-License-Identifier: MIT
#include "base/Failure.h"

namespace kw {

// One run per thread: each thread's run has its own current step.
constinit thread_local int detail::runLocation = 0;

const char* errorName(int errorNumber) {
    for (const error::Name& name : error::names)
        if (name.number == errorNumber) return name.words;
    return "unknown error";
}

std::string faultText(int errorNumber, int location) {
    return "error " + std::to_string(errorNumber) + " at location " + std::to_string(location) + " (" +
           errorName(errorNumber) + ")";
}

void raiseError(int errorNumber) { throw Failure(errorNumber, detail::runLocation); }

}  // namespace kw
