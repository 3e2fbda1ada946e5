// The real machine: a window, the keyboard and the speaker, through SDL2.
#pragma once

#include <memory>

#include "platform/backend/machine.h"
#include "platform/backends/sdl/window_settings.h"

namespace platform {

// `window`: the remembered settings with the command line's choice applied.
std::unique_ptr<Backend> makeSdlBackend(const MachineOptions& options,
                                        const WindowSettings& window = {});

}  // namespace platform
