// Draws the programs' icons from TIBREN's emblem at build time: the hicolor
// PNGs and SVG of the desktop menu, and the small icons the windows show.
//   emblem_icons OUTPUT_FOLDER
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/title_screens.h"
#include "platform/output_files.h"

namespace {

// Each program's icon in one of the suite's colour schemes (CGA colours).
struct Program {
  const char* name;  // as the window library knows it
  const char* id;    // the desktop and AppStream id
  // Both colours are 0xRRGGBB: drawIcon takes red from bits 16 to 23 and blue from the lowest
  // eight, and hexColour prints the same value for the SVG.
  uint32_t background, letters;
};
const Program PROGRAMS[] = {
    {"TIBREN", "org.flashcards.tibren", 0x0000AA, 0xFFFF55},  // gold on blue
    {"MELDOR", "org.flashcards.meldor", 0xAA0000, 0xFFFFFF},  // white on red
    {"FENDU", "org.flashcards.fendu", 0x000000, 0xFFFF55},    // gold on black
};
const int PNG_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int WINDOW_ICON_SIZE = 48;
// The text in drawSvg spells out 256 for the width, the height and the view box, so a change here
// must be made there too.
constexpr int SVG_SIZE = 256;

// The emblem in the icon's own coordinates: centred, 70 % of the width, its
// pixels 1.2 times as tall as wide as on the screen.
struct Geometry {
  // All in pixels of the icon. halfWidth is half the thickness of a letter's stroke: drawIcon
  // compares distances with it, and drawSvg doubles it into the stroke width.
  double size, margin, radius, halfWidth;
  std::vector<std::array<double, 4>> lines;
};

Geometry geometry(int size) {
  Geometry g;
  g.size = size;
  g.margin = size / 16.0;
  g.radius = size * 0.18;
  // The floor matters for the smallest icon: at 16 pixels 0.035 of the size would be 0.56, so 0.65
  // is used, while 22 pixels already give 0.77.
  g.halfWidth = std::max(0.65, size * 0.035);
  // 71 units of the emblem become 70 % of the icon: at 256 pixels a unit is about 2.52 pixels, so
  // a point 35.5 units right of the centre 145.5 lands at 128 + 89.6 = 217.6.
  const double scale = size * 0.70 / 71.0;
  for (const common::EmblemLine& l : common::emblemLines()) {
    auto place = [&](int x, int y, double& px, double& py) {
      px = size / 2.0 + (x - 145.5) * scale;
      py = size / 2.0 + (y - 85.0) * scale * 1.2;
    };
    std::array<double, 4> line{};
    place(l.x1, l.y1, line[0], line[1]);
    place(l.x2, l.y2, line[2], line[3]);
    g.lines.push_back(line);
  }
  return g;
}

double distanceToLine(double px, double py, const std::array<double, 4>& l) {
  const double dx = l[2] - l[0], dy = l[3] - l[1];
  const double length2 = dx * dx + dy * dy;
  // t is the place along the line nearest to the sample, 0 at its start and 1 at its end. Clamping
  // it measures from an end beyond the line, which gives the same round ends as the line caps in
  // drawSvg. A line of no length would divide by zero, so it counts as a point.
  double t = length2 > 0 ? ((px - l[0]) * dx + (py - l[1]) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (l[0] + t * dx), py - (l[1] + t * dy));
}

bool insideRoundedSquare(const Geometry& g, double px, double py) {
  const double low = g.margin + g.radius, high = g.size - g.margin - g.radius;
  // The nearest point of an inner square whose corners are the centres of the rounding; inside
  // that square the distance is 0. low stays below high, as std::clamp needs, since margin and
  // radius together are 0.2425 of the size.
  const double cx = std::clamp(px, low, high), cy = std::clamp(py, low, high);
  return std::hypot(px - cx, py - cy) <= g.radius;
}

// 4 x 4 samples a pixel.
std::vector<uint8_t> drawIcon(const Program& program, int size) {
  const Geometry g = geometry(size);
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double r = 0, gr = 0, b = 0, covered = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
          if (!insideRoundedSquare(g, px, py))
            continue;
          bool letter = false;
          for (const auto& l : g.lines) letter = letter || distanceToLine(px, py, l) <= g.halfWidth;
          const uint32_t c = letter ? program.letters : program.background;
          r += c >> 16 & 0xFF;
          gr += c >> 8 & 0xFF;
          b += c & 0xFF;
          covered += 1;
        }
      }
      uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      // The colour is the mean of the covered samples alone, and the coverage goes into the alpha:
      // with 8 of 16 samples inside, alpha is 128 and the colour is not darkened at the edge. With
      // none covered the pixel keeps its zeros, fully transparent, and nothing is divided by zero.
      if (covered > 0) {
        p[0] = static_cast<uint8_t>(std::lround(r / covered));
        p[1] = static_cast<uint8_t>(std::lround(gr / covered));
        p[2] = static_cast<uint8_t>(std::lround(b / covered));
        p[3] = static_cast<uint8_t>(std::lround(covered * 255 / 16));
      }
    }
  }
  return rgba;
}

std::string hexColour(uint32_t c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", c & 0xFFFFFF);
  return text;
}

std::string drawSvg(const Program& program) {
  const Geometry g = geometry(SVG_SIZE);
  char number[32];
  auto fixed = [&number](double v) {
    std::snprintf(number, sizeof number, "%.2f", v);
    return std::string(number);
  };
  std::string path;
  for (const auto& l : g.lines)
    path += "M" + fixed(l[0]) + " " + fixed(l[1]) + "L" + fixed(l[2]) + " " + fixed(l[3]);
  const std::string side = fixed(g.size - 2 * g.margin);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
         "viewBox=\"0 0 256 256\">\n"
         "  <rect x=\"" +
         fixed(g.margin) + "\" y=\"" + fixed(g.margin) + "\" width=\"" + side + "\" height=\"" +
         side + "\" rx=\"" + fixed(g.radius) + "\" fill=\"" + hexColour(program.background) +
         "\"/>\n  <path d=\"" + path + "\" fill=\"none\" stroke=\"" + hexColour(program.letters) +
         "\" stroke-width=\"" + fixed(2 * g.halfWidth) +
         "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n</svg>\n";
}

// The windows' icons as 0xAARRGGBB words, for the window library to include.
std::string windowIcons() {
  std::string text =
      "// Drawn by emblem_icons at build time: the icon each program's window shows.\n"
      "#pragma once\n#include <cstdint>\n\nnamespace platform {\n\n"
      "constexpr int WINDOW_ICON_SIZE = " +
      std::to_string(WINDOW_ICON_SIZE) +
      ";\nstruct WindowIcon {\n  const char* program;\n  uint32_t pixels[" +
      std::to_string(WINDOW_ICON_SIZE * WINDOW_ICON_SIZE) +
      "];\n};\nconst WindowIcon WINDOW_ICONS[] = {\n";
  for (const Program& program : PROGRAMS) {
    text += "    {\"" + std::string(program.name) + "\", {";
    const std::vector<uint8_t> rgba = drawIcon(program, WINDOW_ICON_SIZE);
    for (size_t i = 0; i < rgba.size(); i += 4) {
      char word[16];
      // Turns the R, G, B, A bytes of drawIcon into one word: an opaque pixel of TIBREN's
      // background becomes 0xFF0000AA. The casts come before the shifts because a byte would
      // otherwise widen to a signed int, which a shift by 24 can overflow.
      const uint32_t value = static_cast<uint32_t>(rgba[i + 3]) << 24 |
                             static_cast<uint32_t>(rgba[i]) << 16 |
                             static_cast<uint32_t>(rgba[i + 1]) << 8 | rgba[i + 2];
      // i moves four bytes a pixel, so a new line starts at every eighth word.
      std::snprintf(word, sizeof word, "%s0x%08X", i % 32 == 0 ? "\n" : "", value);
      text += word;
      text += ",";
    }
    text += "}},\n";
  }
  return text + "};\n\n}  // namespace platform\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: emblem_icons OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string hicolor = std::string(argv[1]) + "/icons/hicolor/";
  std::string error;
  bool written = true;
  for (const Program& program : PROGRAMS) {
    const std::string name = std::string("/apps/") + program.id;
    for (int size : PNG_SIZES) {
      const std::string folder = hicolor + std::to_string(size) + "x" + std::to_string(size);
      // After the first failure written stays false and nothing further is drawn or written, so
      // error still holds the message of the file that failed.
      written = written && platform::writeRgbaPng(folder + name + ".png", size, size,
                                                  drawIcon(program, size), error);
    }
    written = written && platform::writeTextFile(hicolor + "scalable" + name + ".svg",
                                                 drawSvg(program), error);
  }
  written = written &&
            platform::writeTextFile(std::string(argv[1]) + "/window_icons.h", windowIcons(), error);
  if (!written) {
    std::fprintf(stderr, "emblem_icons: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
