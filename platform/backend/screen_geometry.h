// How a backend shows the 320 x 200 screen: at 4:3 (a pixel is 1.2 times as
// tall as wide), as large as fits and centred, with crisp pixels; and the
// colours of its pixels. Shared by the window and the page.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/screen_size.h"

namespace platform {

constexpr int ASPECT_W = 4;
constexpr int ASPECT_H = 3;

// A screenshot's pixel is a block of 5 x 6 square pixels: 1600 x 1200, the
// smallest whole multiples of the screen that make 4:3.
constexpr int SCREENSHOT_SCALE_X = 5;
constexpr int SCREENSHOT_SCALE_Y = 6;
static_assert(SCREEN_WIDTH * SCREENSHOT_SCALE_X * ASPECT_H ==
              SCREEN_HEIGHT * SCREENSHOT_SCALE_Y * ASPECT_W);

struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The largest 4:3 rectangle in an area of outW x outH, centred: bars on the
// other sides.
constexpr ScreenRect aspectRect(int outW, int outH) {
  ScreenRect r;
  if (outW * ASPECT_H >= outH * ASPECT_W) {
    r.h = outH;
    r.w = (outH * ASPECT_W + ASPECT_H / 2) / ASPECT_H;
  } else {
    r.w = outW;
    r.h = (outW * ASPECT_H + ASPECT_W / 2) / ASPECT_W;
  }
  r.x = (outW - r.w) / 2;
  r.y = (outH - r.h) / 2;
  return r;
}

// The screen pixel under a point (px, py) of an output area in which the
// picture is shown at `fit`, and whether the point lies on the picture; off
// it, the nearest pixel of its edge.
struct ScreenPoint {
  int x = 0, y = 0;
  bool inside = false;
};
inline ScreenPoint screenPointAt(const ScreenRect& fit, double px, double py) {
  ScreenPoint p;
  if (fit.w <= 0 || fit.h <= 0)
    return p;
  const double sx = (px - fit.x) * SCREEN_WIDTH / fit.w;
  const double sy = (py - fit.y) * SCREEN_HEIGHT / fit.h;
  p.inside = sx >= 0 && sy >= 0 && sx < SCREEN_WIDTH && sy < SCREEN_HEIGHT;
  p.x = std::clamp(static_cast<int>(std::floor(sx)), 0, SCREEN_WIDTH - 1);
  p.y = std::clamp(static_cast<int>(std::floor(sy)), 0, SCREEN_HEIGHT - 1);
  return p;
}

// Integer scaling: within the 4:3 rectangle, the largest whole multiple of the
// screen in each direction, centred; the pixel's shape comes near 1.2 at the
// sizes where the multiples allow it, and every pixel is the same block.
constexpr ScreenRect integerRect(int outW, int outH) {
  ScreenRect r = aspectRect(outW, outH);
  r.w = std::max(1, r.w / SCREEN_WIDTH) * SCREEN_WIDTH;
  r.h = std::max(1, r.h / SCREEN_HEIGHT) * SCREEN_HEIGHT;
  r.x = (outW - r.w) / 2;
  r.y = (outH - r.h) / 2;
  return r;
}

// Sharp scaling to w x h: the screen is first blown up by whole factors with
// hard edges to this size, and only the remaining fraction is scaled smoothly,
// so an edge blurs by one pixel at most. Equal to (w, h) for whole multiples.
struct ScreenSize {
  int w = 0, h = 0;
};
constexpr ScreenSize sharpIntermediate(int w, int h) {
  return {std::max(1, w / SCREEN_WIDTH) * SCREEN_WIDTH,
          std::max(1, h / SCREEN_HEIGHT) * SCREEN_HEIGHT};
}

// The window sizes a backend starts with, largest first, for scales 3, 2, 1:
// 960 x 720, 640 x 480, 320 x 240.
constexpr ScreenSize defaultShownSize(int scale) {
  return {SCREEN_WIDTH * scale, SCREEN_WIDTH * scale * ASPECT_H / ASPECT_W};
}

// The four colours of the current mode and background, 0xRRGGBB.
inline std::array<uint32_t, 4> currentPalette(uint32_t (*shown)(uint8_t)) {
  std::array<uint32_t, 4> colours{};
  for (uint8_t v = 0; v < 4; ++v) colours[v] = shown(v);
  return colours;
}

// The screen as opaque 32-bit pixels: 0xAARRGGBB words (rgbaBytes false) or,
// for a little-endian byte order R, G, B, A, 0xAABBGGRR words.
inline void shownPixels(const std::vector<uint8_t>& pixels, const std::array<uint32_t, 4>& palette,
                        bool rgbaBytes, std::vector<uint32_t>& out) {
  std::array<uint32_t, 4> words{};
  for (size_t v = 0; v < 4; ++v) {
    const uint32_t c = palette[v];
    words[v] = rgbaBytes ? 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF)
                         : 0xFF000000u | c;
  }
  out.resize(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) out[i] = words[pixels[i] & 3];
}

}  // namespace platform
