// makeSdlBackend: the window library (see window_host.h) is loaded from the
// executable's own folder when a window is wanted, so that SDL is mapped only
// then. When it cannot be loaded the window cannot open, and opening it
// reports why, as a failing SDL would.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/backends/sdl/install_paths.h"
#include "platform/backends/sdl/sdl_backend.h"
#include "platform/backends/sdl/window_host.h"
#include "platform/backends/sdl/window_settings.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace platform {

namespace {

// Stands in for the window when its library is missing or does not fit: the
// display fails to open with the reason; until then time and pauses work.
class NoWindowBackend : public Backend {
 public:
  explicit NoWindowBackend(std::string reason)
      : reason_(std::move(reason)), start_(std::chrono::steady_clock::now()) {}
  int openDisplay(const std::string&, std::string& message) override {
    message = reason_;
    return -1;
  }
  void closeDisplay() override {}
  void screenChanged() override {}
  bool waitKey(uint8_t&, int& exitCode) override {
    exitCode = 99;  // no window, no keyboard
    return false;
  }
  bool waitUntil(uint64_t deadline_ms, int&) override {
    std::this_thread::sleep_until(start_ + std::chrono::milliseconds(deadline_ms));
    return true;
  }
  uint64_t now_ms() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start_)
                                     .count());
  }
  void tone(int) override {}

 private:
  std::string reason_;
  std::chrono::steady_clock::time_point start_;
};

// The program's own settings file, named once its name is known.
std::string& settingsPath() {
  static std::string path;
  return path;
}

const WindowHost& host() {
  static const WindowHost table = [] {
    WindowHost t;
    t.framebuffer = &framebuffer;
    t.shownColour = &shownColour;
    t.consoleLine = &consoleLine;
    t.writeScreenPng = &writeScreenPng;
    t.saveWindowSettings = [](const WindowSettings& settings) {
      saveWindowSettings(settingsPath(), settings);
    };
    return t;
  }();
  return table;
}

}  // namespace

std::unique_ptr<Backend> makeSdlBackend(const MachineOptions& options,
                                        const WindowSettings& window) {
  settingsPath() = windowSettingsPath(options.programName);
  // Beside the executable (the build), else in the installed library folder.
  std::string path, error;
  void* library = nullptr;
  for (const std::string& candidate : windowLibraryCandidates(WINDOW_LIBRARY_NAME)) {
    path = candidate;
    // Never closed: the backend's code lives in it to the end of the process.
    library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr)
      break;
    const char* message = ::dlerror();
    if (error.empty() || ::access(path.c_str(), F_OK) == 0)
      error = message ? message : path;  // a library that is there but fails says more
  }
  if (library == nullptr)
    return std::make_unique<NoWindowBackend>("the window library cannot be loaded: " + error);
  auto entry = reinterpret_cast<WindowEntry>(::dlsym(library, WINDOW_ENTRY));
  Backend* backend = entry ? entry(&host(), &options, &window) : nullptr;
  if (backend == nullptr) {
    return std::make_unique<NoWindowBackend>("the window library " + path +
                                             " does not fit this program");
  }
  return std::unique_ptr<Backend>(backend);
}

}  // namespace platform
