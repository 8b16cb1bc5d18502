#pragma once

int highValue();
int highName();
