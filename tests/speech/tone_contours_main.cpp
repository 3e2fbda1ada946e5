// The pitch curves of ma1 ma2 ma3 ma4 (妈 麻 马 骂) as the voice says them,
// espeak-ng's own PinYin voice beside the programs' learner voice, drawn as a
// picture for the manual:
//   tone_contours docs/screenshots/tone-contours.png
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/internal/font8x8.h"
#include "platform/storage/png.h"
#include "tests/speech/pitch_track.h"

namespace {

// The picture comes to 880 by 380 pixels.
constexpr int PANEL_W = 420, PANEL_H = 300, MARGIN = 40;
constexpr int WIDTH = 2 * PANEL_W + MARGIN, HEIGHT = PANEL_H + 2 * MARGIN;
constexpr double LOW_HZ = 70, HIGH_HZ = 300, LONGEST_MS = 300;
constexpr uint32_t TONE_COLOURS[4] = {0x1f5fbf, 0x2f9f2f, 0xd08000, 0xc02020};

// An RGB canvas that starts out white, three bytes a pixel, rows from the top down.
struct Picture {
  std::vector<uint8_t> rgb = std::vector<uint8_t>(WIDTH * HEIGHT * 3, 255);
  // Points outside the picture are dropped here, so lines and text may run over its edge
  // unchecked.
  void dot(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT)
      return;
    uint8_t* p = &rgb[static_cast<size_t>((y * WIDTH + x) * 3)];
    p[0] = static_cast<uint8_t>(colour >> 16);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour);
  }
  void line(double x1, double y1, double x2, double y2, uint32_t colour, int thick) {
    // One step more than the longer side leaves no gaps, and keeps the division below from being
    // by zero when both ends coincide.
    const int steps = static_cast<int>(std::max(std::fabs(x2 - x1), std::fabs(y2 - y1))) + 1;
    for (int i = 0; i <= steps; ++i) {
      const double x = x1 + (x2 - x1) * i / steps, y = y1 + (y2 - y1) * i / steps;
      for (int dx = 0; dx < thick; ++dx)
        for (int dy = 0; dy < thick; ++dy)
          dot(static_cast<int>(x) + dx, static_cast<int>(y) + dy, colour);
    }
  }
  // Goes byte by byte, so it suits plain ASCII; the high bit of a font row is its leftmost pixel.
  void text(int x, int y, const std::string& s, uint32_t colour) {
    for (size_t k = 0; k < s.size(); ++k)
      for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
          if (platform::FONT_8X8[static_cast<uint8_t>(s[k])][row] & (0x80 >> col))
            dot(x + static_cast<int>(k) * 8 + col, y + row, colour);
  }
};

// Logarithmic, so that equal musical intervals are equally high: 300 Hz lies at 40, 150 Hz at
// about 183, 70 Hz at 340. Pitches beyond these limits are not clamped and land outside the panel.
double yOf(double hz) {
  return MARGIN + PANEL_H * (1.0 - std::log(hz / LOW_HZ) / std::log(HIGH_HZ / LOW_HZ));
}

// Needs setUpVoice to have run. It chooses its voice itself, so the panels can be drawn in either
// order.
void panel(Picture& picture, int left, bool ownVoice, const char* title) {
  speechtest::selectVoice(ownVoice);
  for (double hz : {80.0, 100.0, 150.0, 200.0, 250.0}) {
    picture.line(left, yOf(hz), left + PANEL_W - 10, yOf(hz), 0xdddddd, 1);
    // Three digits take 24 pixels and so end short of the grid line; the 4 centres the text on its
    // height.
    picture.text(left - 32, static_cast<int>(yOf(hz)) - 4, std::to_string(static_cast<int>(hz)),
                 0x606060);
  }
  picture.text(left, MARGIN - 20, title, 0x000000);
  for (int tone = 1; tone <= 4; ++tone) {
    const auto syllables = speechtest::syllablePitches("ma" + std::to_string(tone));
    if (syllables.empty())
      continue;
    const std::vector<double>& hz = syllables[0].hz;
    // 400 pixels for 60 frames of 5 ms, about 6.7 a frame; the 5.0 has to match the tracker's
    // frame step.
    const double scale = (PANEL_W - 20) / (LONGEST_MS / 5.0);
    // Joins each frame to the one before, so fewer than two frames draw no curve.
    for (size_t i = 1; i < hz.size(); ++i)
      picture.line(left + 10 + (i - 1) * scale, yOf(hz[i - 1]), left + 10 + i * scale, yOf(hz[i]),
                   TONE_COLOURS[tone - 1], 3);
    const std::string label = "ma" + std::to_string(tone);
    picture.text(left + PANEL_W - 100, MARGIN + 10 + 12 * tone, label, TONE_COLOURS[tone - 1]);
  }
}

}  // namespace

// Exits with 2 for wrong usage and 1 when the voice or the writing of the picture fails.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tone_contours PICTURE.png\n");
    return 2;
  }
  if (!speechtest::setUpVoice()) {
    std::fprintf(stderr, "tone_contours: espeak-ng or its cmn-latn-pinyin voice is missing\n");
    return 1;
  }
  Picture picture;
  panel(picture, MARGIN, true, "before: the voice's own (Hz, 5 ms steps)");
  // Starts at 460 and ends at the picture's right edge, 880.
  panel(picture, MARGIN + PANEL_W, false, "the learner voice");
  picture.text(MARGIN, HEIGHT - 18, "the rime of each syllable, 300 ms across", 0x606060);
  std::string error;
  if (!platform::writePngFile(argv[1], platform::encodePng(WIDTH, HEIGHT, picture.rgb, 3), error)) {
    std::fprintf(stderr, "tone_contours: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
