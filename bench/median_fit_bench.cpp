// The import's work on one stroke file whose only median has very many points:
// the text read as the import reads it, the median fitted to lines. The time
// per point must stay flat from 10^4 to 10^6 points, for a curve written with
// a fine pen (most points close together) and for a scribble (every point
// kept, the pen never resting).
//
//   bench_median_fit
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "tools/character_import.h"
#include "tools/stroke_lines.h"

namespace {

// A stroke file in the data's own units (1024 box, y upwards).
std::string strokeFile(const std::vector<std::pair<int, int>>& points) {
  std::string text = "{\"strokes\": [\"M 0 0 Z\"], \"medians\": [[";
  text.reserve(points.size() * 12 + 64);
  for (size_t i = 0; i < points.size(); ++i) {
    if (i > 0)
      text += ',';
    text += '[' + std::to_string(points[i].first) + ',' + std::to_string(points[i].second) + ']';
  }
  return text + "]]}";
}

// A long curve across the box: neighbours a fraction of a data unit apart.
std::string fineCurve(int count) {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / count;
    points.push_back(
        {static_cast<int>(80 + 860 * t), static_cast<int>(380 + 320 * std::sin(6 * t))});
  }
  return strokeFile(points);
}

// A pen wandering at random, 8 data units a step, held inside the box.
std::string scribble(int count) {
  std::mt19937 random(26);
  std::uniform_real_distribution<double> turn(-0.6, 0.6);
  std::vector<std::pair<int, int>> points;
  double x = 512, y = 388, heading = 0;
  for (int i = 0; i < count; ++i) {
    heading += turn(random);
    x += 8 * std::cos(heading), y += 8 * std::sin(heading);
    if (x < 20 || x > 1000)
      heading = M_PI - heading, x = std::clamp(x, 20.0, 1000.0);
    if (y < -100 || y > 880)
      heading = -heading, y = std::clamp(y, -100.0, 880.0);
    points.push_back({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
  }
  return strokeFile(points);
}

// The best of a few runs, in nanoseconds per point.
double nanosPerPoint(const std::string& text, int count, double& largestDistance) {
  std::vector<double> runs;
  for (int run = 0; run < (count >= 1000000 ? 1 : 3); ++run) {
    const auto start = bench::Clock::now();
    std::vector<cardtool::Median> medians;
    std::string why;
    if (!cardtool::mediansOfText(text, medians, why)) {
      std::fprintf(stderr, "bench_median_fit: %s\n", why.c_str());
      std::exit(1);
    }
    const cardtool::LineFit fit = cardtool::fitMedians(medians);
    runs.push_back(bench::millisBetween(start, bench::Clock::now()) * 1e6 / count);
    largestDistance = fit.largestDistance;
  }
  return *std::min_element(runs.begin(), runs.end());
}

}  // namespace

int main() {
  for (const auto& [name, make] :
       {std::pair{"a fine curve", &fineCurve}, std::pair{"a scribble", &scribble}}) {
    std::vector<double> perPoint;
    for (int count : {10000, 100000, 1000000}) {
      double distance = 0;
      perPoint.push_back(nanosPerPoint(make(count), count, distance));
      bench::row("8",
                 std::string("import of one median of ") + std::to_string(count) + " points, " +
                     name + ": read and fitted, per point",
                 bench::format("%.0f ns", perPoint.back()) +
                     bench::format(" (%.1f ms in all", perPoint.back() * count / 1e6) +
                     bench::format(", fit %.2f units)", distance),
                 "-", "-");
    }
    const double ratio = perPoint.back() / perPoint.front();
    bench::row("8", std::string("  time per point, 10^6 against 10^4 points, ") + name,
               bench::format("%.2f times", ratio), "<= 2 times (flat)", bench::verdict(ratio <= 2));
  }
  return 0;
}
