// The window's own settings, remembered between runs in a small text file of
// the user's configuration folder, one for each program (never in ZUZO.SHU,
// which is the programs'): size, position, maximized, full screen and scaling.
#pragma once

#include <string>

#include "platform/backend/window_choice.h"

namespace platform {

// The edges that the window manager draws around the window's inside.
struct WindowFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct WindowSettings {
  // The normal window (neither maximized nor full screen): the size of its
  // inside (0: the default size) and the place of its frame's outer top-left
  // corner, which is where a window manager puts a window asked for there.
  int width = 0, height = 0;
  bool havePosition = false;
  int x = 0, y = 0;
  bool maximized = false;  // the normal size and place above are kept beside it
  bool fullScreen = false;
  Scaling scaling = Scaling::sharp;
  WindowFrame frame;  // as last seen; all 0: not known
};

// Lines "name=value"; a line that is not understood, or a value out of range,
// is passed over and the default stays, so a damaged file never stops a start.
WindowSettings parseWindowSettings(const std::string& text);
std::string formatWindowSettings(const WindowSettings& settings);

WindowSettings applyWindowChoice(WindowSettings settings, const WindowChoice& choice);

// $XDG_CONFIG_HOME/flashcards/PROGRAM.conf (the program's name in lower case,
// "tibren.conf"), or ~/.config/...; empty when neither variable is set.
std::string windowSettingsPath(const std::string& programName);
// Missing, unreadable or not a regular file (a folder, a FIFO, a device): the
// defaults. A symbolic link to a regular file is read.
WindowSettings loadWindowSettings(const std::string& path);
// The settings of the program `programName` from its own file; where it has
// none yet, the size and scaling of the window.conf that the three programs
// once shared (not its place, which was the inside's, nor full screen).
WindowSettings loadProgramWindowSettings(const std::string& programName);
// Written whole beside the file and renamed over it; where the path is a
// symbolic link, the file it leads to is the one replaced, and the link stays.
// False when it cannot.
bool saveWindowSettings(const std::string& path, const WindowSettings& settings);

}  // namespace platform
