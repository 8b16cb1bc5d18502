// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

namespace kw::test {

// A small table of one mode with hardcopy: the keys that run it from the
// main menu to its closing prompt, and the exact bytes the printer must get
// (dated 21 December 1987, the headless program's clock).
struct HardcopySample {
    const char* name;
    std::string keys;
    std::string bytes;
};

HardcopySample distanceHardcopySample();
HardcopySample eflHardcopySample();

}  // namespace kw::test
