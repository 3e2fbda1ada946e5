// Between a program and its window library. The SDL backend is built as a
// library of its own that the program loads only when it opens a window, so
// that a headless run never maps SDL and the fifty libraries under it. The
// library gets the few services of the program's platform layer that it needs
// through this table, and exports one function.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/machine.h"
#include "platform/backends/sdl/window_settings.h"

namespace platform {

// Raised whenever the table or the entry changes: a library built for another
// version is refused, not called.
constexpr int WINDOW_HOST_VERSION = 6;

struct WindowHost {
  int version = WINDOW_HOST_VERSION;
  const std::vector<uint8_t>& (*framebuffer)() = nullptr;
  uint32_t (*shownColour)(uint8_t pixelValue) = nullptr;
  void (*consoleLine)(const std::string& text) = nullptr;
  bool (*writeScreenPng)(const std::string& path, std::string& error) = nullptr;
  // The window as it is left, remembered for the next start.
  void (*saveWindowSettings)(const WindowSettings& settings) = nullptr;
};

// The name of the library's entry, and its type: a new SDL backend, or
// nullptr when the host's version is not the library's.
constexpr const char* WINDOW_ENTRY = "platformWindowBackend";
using WindowEntry = Backend* (*)(const WindowHost* host, const MachineOptions* options,
                                 const WindowSettings* window);

}  // namespace platform
