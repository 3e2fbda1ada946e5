// What the command line asks of a window (--fullscreen, --window, --scaling),
// parsed by the platform's options for every backend; the window backend
// applies it to the settings it remembers (backends/sdl/window_settings.h).
#pragma once

#include <optional>
#include <string>

namespace platform {

// sharp: whole multiples with hard edges, then a smooth remainder; integer: the
// largest whole multiple, black bars; smooth: linear all the way.
enum class Scaling { sharp, integer, smooth };

bool parseScaling(const std::string& text, Scaling& scaling);
const char* scalingName(Scaling scaling);

// What the command line asks for; each one given is also remembered.
struct WindowChoice {
  std::optional<bool> fullScreen;
  int width = 0, height = 0;  // 0: not given
  std::optional<Scaling> scaling;
};

// The sizes a window may have.
constexpr int MIN_WINDOW_WIDTH = 320, MIN_WINDOW_HEIGHT = 240, MAX_WINDOW_SIDE = 16384;

// "960x720" and the like; false for anything else or a size out of reason.
bool parseWindowSize(const std::string& text, int& width, int& height);

// A whole number, optionally negative, of at most 7 characters that fits in
// [low, high]; false (value untouched) otherwise.
bool parseBoundedNumber(const std::string& text, int low, int high, int& value);

}  // namespace platform
