// SPDX-License-Identifier: MIT
#include "high/High.h"

#include "low/Low.h"

int highValue() { return lowValue() + 1; }
// Under KW_UPWARD_CALL, lowValue() subtracts 1 from this, giving its usual 1.
int highName() { return 2; }
