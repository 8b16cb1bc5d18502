// The layer check's own test: includes that point down pass.
#include "modes/Sweep.h"
#include "console/Screen.h"
