// The real machine: a window, the keyboard and the speaker, through SDL2.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace platform {

std::unique_ptr<Backend> makeSdlBackend(const MachineOptions& options);

}  // namespace platform
