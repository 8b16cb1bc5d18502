// SPDX-License-Identifier: MIT
#pragma once

#include "base/Text.h"

namespace kw {

// The system date.
struct CalendarDate {
    int year;
    int month;
    int day;
};

class Clock {
   public:
    virtual ~Clock() = default;
    virtual CalendarDate today() = 0;
};

// mm-dd-yyyy
Text dateText(Clock& clock);

}  // namespace kw
