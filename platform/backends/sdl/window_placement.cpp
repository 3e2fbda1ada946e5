/*
 * Turns the remembered settings and the displays' usable areas into one opening size and place.
 * The steps build on each other: the display is chosen first, its area then limits the size, and
 * the final size with its frame decides whether the remembered place still holds. Nothing is kept
 * between calls.
 */
#include "platform/backends/sdl/window_placement.h"

#include <algorithm>
#include <cstdint>

#include "platform/backend/screen_geometry.h"

namespace platform {

namespace {

// Right and bottom edges are excluded, so a point on the border of two adjoining areas belongs to
// one only.
bool contains(const ScreenArea& area, int x, int y) {
  return x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
}

WindowFrame frameOf(const WindowSettings& settings) {
  const WindowFrame& f = settings.frame;
  return f.left || f.top || f.right || f.bottom ? f : TYPICAL_FRAME;
}

}  // namespace

// When not even scale 1 fits, its size is still what the caller gets.
void defaultWindowSize(const ScreenArea& usable, const WindowFrame& frame, int& width,
                       int& height) {
  for (int scale = 3; scale >= 1; --scale) {
    const ScreenSize size = defaultShownSize(scale);
    width = size.w;
    height = size.h;
    if (width + frame.left + frame.right <= usable.w &&
        height + frame.top + frame.bottom <= usable.h)
      return;
  }
}

WindowPlacement placeWindow(const WindowSettings& settings, const std::vector<ScreenArea>& usable) {
  const WindowFrame frame = frameOf(settings);
  WindowPlacement placement;
  ScreenArea area{0, 0, 1024, 768};
  for (size_t i = 0; i < usable.size(); ++i) {
    if (settings.havePosition && contains(usable[i], settings.x, settings.y)) {
      placement.display = static_cast<int>(i);
      break;
    }
  }
  if (!usable.empty())
    area = usable[static_cast<size_t>(placement.display)];

  int w = settings.width, h = settings.height;
  if (w <= 0 || h <= 0)
    defaultWindowSize(area, frame, w, h);
  // Shrunk as a whole, so that the shape the user gave stays.
  const int roomW = std::max(area.w - frame.left - frame.right, MIN_WINDOW_WIDTH);
  const int roomH = std::max(area.h - frame.top - frame.bottom, MIN_WINDOW_HEIGHT);
  if (w > roomW || h > roomH) {
    const int64_t wide = w, high = h;
    // Cross-multiplied to compare w/roomW with h/roomH without rounding, in 64 bits against
    // overflow. 1600 x 1200 in a room of 1016 x 734: 1174400 is below 1219200, so the height
    // rules, giving 978 x 734.
    if (wide * roomH > high * roomW) {  // the width is what does not fit
      w = roomW;
      h = static_cast<int>(high * roomW / wide);
    } else {
      h = roomH;
      w = static_cast<int>(wide * roomH / high);
    }
    // A very long or flat shape can scale below the minimum on one side; here the minimum wins
    // over the shape.
    w = std::clamp(w, MIN_WINDOW_WIDTH, roomW);
    h = std::clamp(h, MIN_WINDOW_HEIGHT, roomH);
  }
  placement.width = w;
  placement.height = h;

  const int outerW = w + frame.left + frame.right, outerH = h + frame.top + frame.bottom;
  const bool fits = settings.havePosition && settings.x >= area.x && settings.y >= area.y &&
                    settings.x + outerW <= area.x + area.w &&
                    settings.y + outerH <= area.y + area.h;
  if (fits) {
    placement.x = settings.x;
    placement.y = settings.y;
  } else {
    // The inside centred, as SDL centres, so that the place does not depend on
    // how well the frame is known; then moved as far as the frame needs.
    placement.x =
        std::clamp(area.x + (area.w - w) / 2, area.x, std::max(area.x, area.x + area.w - outerW));
    // The inner max keeps the clamp's bounds in order when the frame is taller than the area; the
    // top edge then stays visible.
    placement.y =
        std::clamp(area.y + (area.h - h) / 2, area.y, std::max(area.y, area.y + area.h - outerH));
    placement.byWindowManager = !settings.havePosition;
  }
  return placement;
}

}  // namespace platform
