// The window's own settings, remembered between runs in a small text file of
// the user's configuration folder (never in ZUZO.SHU, which is the programs'):
// size, position, full screen and scaling.
#pragma once

#include <string>

#include "platform/backend/window_choice.h"

namespace platform {

struct WindowSettings {
  int width = 0, height = 0;  // the window (not full screen); 0: the default size
  bool havePosition = false;
  int x = 0, y = 0;
  bool fullScreen = false;
  Scaling scaling = Scaling::sharp;
};

// Lines "name=value"; a line that is not understood, or a value out of range,
// is passed over and the default stays, so a damaged file never stops a start.
WindowSettings parseWindowSettings(const std::string& text);
std::string formatWindowSettings(const WindowSettings& settings);

WindowSettings applyWindowChoice(WindowSettings settings, const WindowChoice& choice);

// $XDG_CONFIG_HOME/flashcards/window.conf, or ~/.config/...; empty when
// neither variable is set.
std::string windowSettingsPath();
// Missing or unreadable: the defaults.
WindowSettings loadWindowSettings(const std::string& path);
// Written whole beside the old file and renamed over it; false when it cannot.
bool saveWindowSettings(const std::string& path, const WindowSettings& settings);

}  // namespace platform
