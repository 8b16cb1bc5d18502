// SPDX-License-Identifier: MIT
#include "high/High.h"

int main() { return highValue() == 2 ? 0 : 1; }
