// SPDX-License-Identifier: MIT
#pragma once
#include "base/Failure.h"

namespace kw::test {

// Runs an action and gives the error number its failure carries, 0 for none;
// tests compare it with the numbers the error screen shows (27 out of paper,
// 57 I/O error, 24 time-out, 6 overflow).
int errorOf(auto&& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.errorNumber();
    }
    return 0;
}

}  // namespace kw::test
