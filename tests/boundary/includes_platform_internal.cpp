// Must not compile: a program reaching into the platform layer's insides.
#include "platform/core/machine_core.h"
#include "platform/internal/system_calls.h"
