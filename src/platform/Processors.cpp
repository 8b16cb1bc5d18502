// SPDX-License-Identifier: MIT
#include "platform/Processors.h"

#include <sched.h>

namespace kw {

// Counts the CPUs in the calling thread's affinity mask; a failed query, as when the kernel's mask
// outgrows cpu_set_t, gives 1.
unsigned processorsAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count < 1 ? 1 : static_cast<unsigned>(count);
}

}  // namespace kw
