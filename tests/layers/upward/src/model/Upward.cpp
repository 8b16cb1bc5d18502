// The layer check's own test: a model file that includes the shell.
#include "model/Beam.h"
#include "shell/Locations.h"
