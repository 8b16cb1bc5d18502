// SPDX-License-Identifier: MIT
// Includes that the include check refuses however they are spelt; never
// compiled in.
#if 0
#include <high/High.h>
#include "../high/High.h"
#include "/high/High.h"
#include "low/Low.h"
#endif
