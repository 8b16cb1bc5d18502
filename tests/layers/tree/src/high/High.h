// SPDX-License-Identifier: MIT
#pragma once

int highValue();
int highName();
