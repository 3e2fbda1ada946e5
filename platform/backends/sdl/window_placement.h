// Where and how large the window opens, worked out from the remembered
// settings and the displays' usable areas (the screen less panels and docks)
// before SDL is asked for the window; kept free of SDL so that it can be tested
// over any set of displays.
#pragma once

#include <vector>

#include "platform/backends/sdl/window_settings.h"

namespace platform {

struct ScreenArea {
  int x = 0, y = 0, w = 0, h = 0;
};

struct WindowPlacement {
  int width = 0, height = 0;  // the inside
  int x = 0, y = 0;           // the frame's outer top-left corner
  int display = 0;            // the index of the display it opens on
  // No place kept: where the window manager puts a new window (x and y are
  // then the centre, where it opens when no window manager places it).
  bool byWindowManager = false;
};

// The frame that a window manager typically draws (a title bar and thin
// edges), assumed until one has been seen.
constexpr WindowFrame TYPICAL_FRAME{4, 30, 4, 4};

// The remembered size (the default when there is none), made smaller, with its
// shape kept, until it fits with its frame inside the usable area of the
// display that holds the remembered place (the first display otherwise); the
// remembered place when the whole frame then lies inside that area, else the
// inside centred on it (moved as far as its frame needs to stay inside). No
// place remembered: the window manager's choice, the centre where there is
// none. No display known: as for a display of 1024 x 768.
WindowPlacement placeWindow(const WindowSettings& settings, const std::vector<ScreenArea>& usable);

// The default size: the largest of 960 x 720, 640 x 480 and 320 x 240 that
// fits, frame included, in the usable area.
void defaultWindowSize(const ScreenArea& usable, const WindowFrame& frame, int& width, int& height);

}  // namespace platform
