// SPDX-License-Identifier: MIT
#include "platform/SystemClock.h"

#include <ctime>

namespace kw {

CalendarDate SystemClock::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
        // No usable clock: the epoch rather than garbage in the header.
        return CalendarDate{1970, 1, 1};
    }
    return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace kw
