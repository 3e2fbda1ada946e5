// Must not compile: a program reaching into the platform layer's insides.
#include "platform/internal/machine_core.h"
