// SPDX-License-Identifier: MIT
#pragma once
#include "base/Clock.h"

namespace kw {

// Today's date in the local time zone, for the hardcopy header.
class SystemClock : public Clock {
   public:
    CalendarDate today() override;
};

}  // namespace kw
