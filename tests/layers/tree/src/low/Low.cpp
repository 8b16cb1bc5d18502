// SPDX-License-Identifier: MIT
#include "low/Low.h"

#ifdef KW_UPWARD_INCLUDE
#include "high/High.h"
#endif

#ifdef KW_UPWARD_CALL
// Declared by hand, so that only the link can see it points up.
int highName();
int lowValue() { return highName() - 1; }
#else
int lowValue() { return 1; }
#endif
