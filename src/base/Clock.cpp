// SPDX-License-Identifier: MIT
#include "base/Clock.h"

#include <cstdio>

namespace kw {

// Month and day are zero-padded to two digits, the year to four: month 3, day 5, year 2024 gives
// 03-05-2024.
Text dateText(Clock& clock) {
    const CalendarDate date = clock.today();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", date.month, date.day, date.year);
    return buffer;
}

}  // namespace kw
