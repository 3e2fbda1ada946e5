#include "tools/stroke_lines.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace cardtool {

namespace {

constexpr int GRID_LAST = 49;
// Below this deviation (in grid units) a bend is finer than the grid shows:
// the lines a character needs in full detail are counted down to it.
constexpr double FINE_TOLERANCE = 0.25;
// A stroke this near its median is not worth moving points for.
constexpr double GOOD_ENOUGH = 0.5;
// Points of each median segment at which the distance is measured, besides its ends.
constexpr int SAMPLES_PER_SEGMENT = 4;

struct WholePoint {
  int x = 0;
  int y = 0;
  bool operator==(const WholePoint&) const = default;
};
using Polyline = std::vector<WholePoint>;

// Squared distances: the search compares, it needs no roots.
double squaredDistanceToSegment(GridPoint p, GridPoint a, GridPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = 0;
  if (lengthSquared > 0)
    t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
  const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
  return ex * ex + ey * ey;
}

GridPoint asGridPoint(WholePoint p) {
  return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

WholePoint onGrid(GridPoint p) {
  // x 0 would mark the line unused.
  return {std::clamp(static_cast<int>(std::lround(p.x)), 1, GRID_LAST),
          std::clamp(static_cast<int>(std::lround(p.y)), 0, GRID_LAST)};
}

// Douglas-Peucker in the order of the largest deviation first, over all the
// strokes of a character at once: the points in the order in which a falling
// tolerance keeps them, each with the tolerance at which it comes in.
struct Split {
  double deviation;
  size_t stroke, first, last, at;
  bool operator<(const Split& other) const { return deviation < other.deviation; }
};

Split farthestPoint(const Median& median, size_t stroke, size_t first, size_t last) {
  Split split{-1, stroke, first, last, first};
  for (size_t i = first + 1; i < last; ++i) {
    const double d = squaredDistanceToSegment(median[i], median[first], median[last]);
    if (d > split.deviation) {
      split.deviation = d;
      split.at = i;
    }
  }
  split.deviation = split.deviation < 0 ? -1 : std::sqrt(split.deviation);
  return split;
}

// A stroke's drawing from the points kept: rounded to the grid, no two
// neighbours alike, at least two points (a dot repeats its point).
Polyline roundedPolyline(const Median& median, const std::vector<bool>& kept) {
  Polyline points;
  for (size_t i = 0; i < median.size(); ++i) {
    if (!kept[i])
      continue;
    const WholePoint p = onGrid(median[i]);
    if (points.empty() || !(points.back() == p))
      points.push_back(p);
  }
  if (points.size() == 1)
    points.push_back(points.front());
  return points;
}

int linesOf(const Median& median, const std::vector<bool>& kept) {
  return static_cast<int>(roundedPolyline(median, kept).size()) - 1;
}

double distanceToPolyline(GridPoint p, const Polyline& line) {
  double best = 1e18;
  for (size_t i = 0; i + 1 < line.size(); ++i)
    best =
        std::min(best, squaredDistanceToSegment(p, asGridPoint(line[i]), asGridPoint(line[i + 1])));
  return std::sqrt(best);
}

double largestDistance(const Median& median, const Polyline& line) {
  double largest = 0;
  for (size_t i = 0; i < median.size(); ++i) {
    largest = std::max(largest, distanceToPolyline(median[i], line));
    if (i + 1 == median.size())
      break;
    for (int k = 1; k < SAMPLES_PER_SEGMENT; ++k) {
      const double t = static_cast<double>(k) / SAMPLES_PER_SEGMENT;
      const GridPoint p{median[i].x + t * (median[i + 1].x - median[i].x),
                        median[i].y + t * (median[i + 1].y - median[i].y)};
      largest = std::max(largest, distanceToPolyline(p, line));
    }
  }
  return largest;
}

// Moves each inner point and end of a stroke to the neighbouring grid point
// that brings the lines nearest to the median between its neighbours.
void improveRounding(const Median& median, const std::vector<bool>& kept, Polyline& points) {
  std::vector<size_t> index;  // the median point of each polyline point
  for (size_t i = 0; i < median.size(); ++i) {
    if (kept[i] && (index.empty() || !(onGrid(median[index.back()]) == onGrid(median[i]))))
      index.push_back(i);
  }
  if (index.size() != points.size())
    return;  // a dot
  double whole = largestDistance(median, points);
  if (whole <= GOOD_ENOUGH)
    return;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t v = 0; v < points.size(); ++v) {
      const size_t from = index[v == 0 ? 0 : v - 1];
      const size_t to = index[v + 1 == points.size() ? v : v + 1];
      auto worst = [&](WholePoint candidate) {
        double largest = 0;
        for (size_t i = from; i <= to; ++i) {
          for (int k = 0; k < SAMPLES_PER_SEGMENT && (k == 0 || i < to); ++k) {
            const double t = static_cast<double>(k) / SAMPLES_PER_SEGMENT;
            const GridPoint p = k == 0
                                    ? median[i]
                                    : GridPoint{median[i].x + t * (median[i + 1].x - median[i].x),
                                                median[i].y + t * (median[i + 1].y - median[i].y)};
            double best = 1e18;
            if (v > 0)
              best = std::min(best, squaredDistanceToSegment(p, asGridPoint(points[v - 1]),
                                                             asGridPoint(candidate)));
            if (v + 1 < points.size())
              best = std::min(best, squaredDistanceToSegment(p, asGridPoint(candidate),
                                                             asGridPoint(points[v + 1])));
            largest = std::max(largest, best);
          }
        }
        return largest;
      };
      WholePoint best = points[v];
      double bestError = worst(best);
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          const WholePoint candidate{std::clamp(points[v].x + dx, 1, GRID_LAST),
                                     std::clamp(points[v].y + dy, 0, GRID_LAST)};
          if ((v > 0 && candidate == points[v - 1]) ||
              (v + 1 < points.size() && candidate == points[v + 1]))
            continue;
          const double error = worst(candidate);
          if (error < bestError - 1e-9) {
            bestError = error;
            best = candidate;
          }
        }
      }
      if (best == points[v])
        continue;
      // A move that helps between the neighbours may still take a line away
      // from another part of the stroke: it stays only when the whole
      // stroke is no farther from its median.
      const WholePoint old = points[v];
      points[v] = best;
      const double moved = largestDistance(median, points);
      if (moved > whole)
        points[v] = old;
      else
        whole = moved;
    }
  }
}

}  // namespace

GridPoint gridPointOfData(double x, double y) {
  const double unitsPerCell = DATA_BOX_UNITS / (GRID_LAST - 1);
  return {1 + x / unitsPerCell, 1 + (DATA_BOX_TOP - y) / unitsPerCell};
}

LineFit fitMedians(const std::vector<Median>& strokes) {
  LineFit fit;
  std::vector<const Median*> medians;
  for (const Median& median : strokes)
    if (!median.empty())
      medians.push_back(&median);
  // Every stroke starts as one line from its first point to its last.
  std::vector<std::vector<bool>> kept;
  std::vector<int> lines;
  std::priority_queue<Split> splits;
  int count = 0;
  for (size_t s = 0; s < medians.size(); ++s) {
    const Median& median = *medians[s];
    kept.emplace_back(median.size(), false);
    kept.back().front() = kept.back().back() = true;
    lines.push_back(linesOf(median, kept.back()));
    count += lines.back();
    const Split split = farthestPoint(median, s, 0, median.size() - 1);
    if (split.deviation > 0)
      splits.push(split);
  }
  // The points in the order in which a falling tolerance takes them: up to
  // the record's lines for the drawing, on to the fine tolerance for the count
  // that the full detail would need.
  std::vector<std::vector<bool>> drawn;
  bool full = count > common::STROKE_LINE_COUNT;
  if (full) {
    fit.allStrokes = false;
    drawn = kept;
    fit.tolerance = splits.empty() ? 0 : splits.top().deviation;
  }
  int wanted = -1;
  while (!splits.empty()) {
    if (wanted < 0 && splits.top().deviation <= FINE_TOLERANCE)
      wanted = count;
    if (full && wanted >= 0)
      break;
    const Split split = splits.top();
    splits.pop();
    const Median& median = *medians[split.stroke];
    kept[split.stroke][split.at] = true;
    const int now = linesOf(median, kept[split.stroke]);
    count += now - lines[split.stroke];
    lines[split.stroke] = now;
    if (!full && count > common::STROKE_LINE_COUNT) {
      // The smallest tolerance that fits is the one this point came in at.
      full = true;
      drawn = kept;
      drawn[split.stroke][split.at] = false;
      fit.tolerance = split.deviation;
    }
    for (const auto& [first, last] : {std::pair{split.first, split.at}, {split.at, split.last}}) {
      const Split next = farthestPoint(median, split.stroke, first, last);
      if (next.deviation > 0)
        splits.push(next);
    }
  }
  fit.linesWanted = wanted >= 0 ? wanted : count;
  if (!full)
    drawn = kept;
  for (size_t s = 0; s < medians.size(); ++s) {
    Polyline points = roundedPolyline(*medians[s], drawn[s]);
    improveRounding(*medians[s], drawn[s], points);
    const size_t strokeLines = points.size() - 1;
    if (fit.lineCount + static_cast<int>(strokeLines) > common::STROKE_LINE_COUNT)
      break;
    for (size_t i = 0; i < strokeLines; ++i) {
      const bool last = i + 1 == strokeLines;
      fit.lines[static_cast<size_t>(fit.lineCount++)] = {
          static_cast<uint8_t>(last ? 0 : 1), static_cast<uint8_t>(points[i].x),
          static_cast<uint8_t>(points[i].y), static_cast<uint8_t>(points[i + 1].x),
          static_cast<uint8_t>(points[i + 1].y)};
    }
    fit.largestDistance = std::max(fit.largestDistance, largestDistance(*medians[s], points));
  }
  return fit;
}

}  // namespace cardtool
