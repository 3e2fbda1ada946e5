#include "tools/stroke_lines.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>

namespace cardtool {

namespace {

constexpr int GRID_LAST = 49;
// Below this deviation (in grid units) a bend is finer than the grid shows:
// the lines a character needs in full detail are counted down to it.
constexpr double FINE_TOLERANCE = 0.25;
// A stroke this near its median both ways is not worth moving points for.
constexpr double GOOD_ENOUGH = 0.75;
// Points of a median nearer than this to the point before are passed over:
// far below what the grid shows, and what keeps a median of a million points
// from costing more than its length on the grid.
constexpr double THIN_STEP = 0.02;
// How far from the point it stands for a grid point may be chosen: an end
// within LARGEST_END_GAP of the median's end, a bend within this.
constexpr double BEND_REACH = 1.5;
// The step at which the choice of grid points measures a line against the
// median (the final figures use MEASURE_STEP).
constexpr double CHOICE_STEP = 0.2;
// The splitting goes no deeper than this: a median of that many bends is far
// beyond what 40 lines draw, and the bound keeps the work linear in its points.
constexpr int DEEPEST_SPLIT = 64;

struct WholePoint {
  int x = 0;
  int y = 0;
  bool operator==(const WholePoint&) const = default;
};
using Polyline = std::vector<WholePoint>;

// Squared distances: the searches compare, they need no roots.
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

double gap(WholePoint a, GridPoint b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

WholePoint onGrid(GridPoint p) {
  // x 0 would mark the line unused.
  return {std::clamp(static_cast<int>(std::lround(p.x)), 1, GRID_LAST),
          std::clamp(static_cast<int>(std::lround(p.y)), 0, GRID_LAST)};
}

// Calls `visit` with points along a to b no farther apart than `step`, both
// ends included.
template <typename Visit>
void alongSegment(GridPoint a, GridPoint b, double step, Visit&& visit) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const int steps = std::max(1, static_cast<int>(std::ceil(length / step)));
  for (int k = 0; k <= steps; ++k) {
    const double t = static_cast<double>(k) / steps;
    visit(GridPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
  }
}

double distanceToPolyline(GridPoint p, const Polyline& line) {
  double best = squaredDistanceToSegment(p, asGridPoint(line[0]), asGridPoint(line[0]));
  for (size_t i = 0; i + 1 < line.size(); ++i)
    best =
        std::min(best, squaredDistanceToSegment(p, asGridPoint(line[i]), asGridPoint(line[i + 1])));
  return std::sqrt(best);
}

// The distance of a point from a median: a look at every segment for a short
// median, for a long one only at those in the grid cells around the point.
class MedianIndex {
 public:
  explicit MedianIndex(const Median& median) : median_(median) {
    segments_ = median.size() < 2 ? 1 : median.size() - 1;
    if (segments_ <= SCAN_ALL)
      return;
    double x0 = 0, y0 = 0, x1 = GRID_LAST + 1, y1 = GRID_LAST + 1;
    for (const GridPoint& p : median) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // Cells of a grid unit, smaller where the median crowds the box: about
    // two units of its length to a cell.
    double length = 0;
    for (size_t s = 0; s + 1 < median.size(); ++s)
      length += std::hypot(median[s + 1].x - median[s].x, median[s + 1].y - median[s].y);
    cell_ = std::clamp(std::sqrt(2 * (x1 - x0) * (y1 - y0) / std::max(length, 1.0)), 0.05, 1.0);
    x0_ = std::floor(x0), y0_ = std::floor(y0);
    columns_ = column(x1) + 1;
    rows_ = row(y1) + 1;
    // Each segment in every cell that it crosses (the cells whose centre lies
    // within half a diagonal of it), counted first, then filed.
    std::vector<uint32_t> count(static_cast<size_t>(columns_) * rows_ + 1, 0);
    auto eachCell = [&](size_t s, auto&& file) {
      const GridPoint a = median_[s], b = median_[s + 1];
      const int c0 = column(std::min(a.x, b.x)), c1 = column(std::max(a.x, b.x));
      const int r0 = row(std::min(a.y, b.y)), r1 = row(std::max(a.y, b.y));
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
          const GridPoint centre{x0_ + (c + 0.5) * cell_, y0_ + (r + 0.5) * cell_};
          if (squaredDistanceToSegment(centre, a, b) <= 0.5 * cell_ * cell_ + 1e-9)
            file(static_cast<size_t>(r) * columns_ + c);
        }
    };
    for (size_t s = 0; s < segments_; ++s) eachCell(s, [&](size_t cell) { ++count[cell + 1]; });
    for (size_t cell = 1; cell < count.size(); ++cell) count[cell] += count[cell - 1];
    start_ = count;
    entries_.resize(count.back());
    for (size_t s = 0; s < segments_; ++s)
      eachCell(s, [&](size_t cell) { entries_[count[cell]++] = static_cast<uint32_t>(s); });
    seen_.assign(segments_, 0);
  }

  double distance(GridPoint p) const {
    double best = std::numeric_limits<double>::max();
    if (segments_ <= SCAN_ALL) {
      for (size_t s = 0; s < segments_; ++s) best = std::min(best, squaredToSegment(p, s));
      return std::sqrt(best);
    }
    ++stamp_;
    const int c = std::clamp(column(p.x), 0, columns_ - 1);
    const int r = std::clamp(row(p.y), 0, rows_ - 1);
    for (int k = 0;; ++k) {
      for (int rr = r - k; rr <= r + k; ++rr) {
        if (rr < 0 || rr >= rows_)
          continue;
        const bool edgeRow = rr == r - k || rr == r + k;
        for (int cc = c - k; cc <= c + k; cc += edgeRow ? 1 : 2 * std::max(k, 1)) {
          if (cc < 0 || cc >= columns_)
            continue;
          const size_t cell = static_cast<size_t>(rr) * columns_ + cc;
          for (uint32_t e = start_[cell]; e < start_[cell + 1]; ++e) {
            const uint32_t s = entries_[e];
            if (seen_[s] == stamp_)
              continue;
            seen_[s] = stamp_;
            best = std::min(best, squaredToSegment(p, s));
          }
        }
      }
      // Every segment not seen yet lies wholly outside the cells looked at.
      const bool all = c - k <= 0 && r - k <= 0 && c + k >= columns_ - 1 && r + k >= rows_ - 1;
      const double inf = std::numeric_limits<double>::max();
      const double left = c - k <= 0 ? inf : p.x - (x0_ + (c - k) * cell_);
      const double right = c + k >= columns_ - 1 ? inf : x0_ + (c + k + 1) * cell_ - p.x;
      const double top = r - k <= 0 ? inf : p.y - (y0_ + (r - k) * cell_);
      const double bottom = r + k >= rows_ - 1 ? inf : y0_ + (r + k + 1) * cell_ - p.y;
      const double clear = std::max(0.0, std::min({left, right, top, bottom}));
      if (all || best <= clear * clear)
        return std::sqrt(best);
    }
  }

 private:
  static constexpr size_t SCAN_ALL = 48;
  int column(double x) const { return static_cast<int>(std::floor((x - x0_) / cell_)); }
  int row(double y) const { return static_cast<int>(std::floor((y - y0_) / cell_)); }
  double squaredToSegment(GridPoint p, size_t s) const {
    return median_.size() < 2 ? squaredDistanceToSegment(p, median_[0], median_[0])
                              : squaredDistanceToSegment(p, median_[s], median_[s + 1]);
  }

  const Median& median_;
  size_t segments_ = 0;
  double x0_ = 0, y0_ = 0, cell_ = 1;
  int columns_ = 0, rows_ = 0;
  std::vector<uint32_t> start_, entries_;
  mutable std::vector<uint32_t> seen_;
  mutable uint32_t stamp_ = 0;
};

// A median without the points that lie within THIN_STEP of the point kept
// before them; its first and last points always stay.
Median thinned(const Median& median) {
  Median kept;
  for (size_t i = 0; i < median.size(); ++i) {
    const GridPoint& p = median[i];
    if (i == 0 || std::hypot(p.x - kept.back().x, p.y - kept.back().y) >= THIN_STEP) {
      kept.push_back(p);
    } else if (i + 1 == median.size()) {
      if (kept.size() > 1)
        kept.back() = p;
      else
        kept.push_back(p);
    }
  }
  return kept;
}

// Douglas-Peucker in the order of the largest deviation first, over all the
// strokes of a character at once: the points in the order in which a falling
// tolerance keeps them, each with the tolerance at which it comes in.
struct Split {
  double deviation;
  size_t stroke, first, last, at;
  int depth;
  bool operator<(const Split& other) const { return deviation < other.deviation; }
};

Split farthestPoint(const Median& median, size_t stroke, size_t first, size_t last, int depth) {
  Split split{-1, stroke, first, last, first, depth};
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

// The lines of a stroke drawn through the points kept, each rounded to the
// nearest grid point: one for each change of grid point, one for a dot.
class LineCount {
 public:
  explicit LineCount(const Median& median) : median_(median) {
    changes_ = differ(0, median.size() - 1) ? 1 : 0;
  }
  // Point `at` comes in between its kept neighbours `first` and `last`.
  void keep(size_t first, size_t at, size_t last) {
    changes_ += differ(first, at) + differ(at, last) - differ(first, last);
  }
  int lines() const { return std::max(1, changes_); }

 private:
  int differ(size_t a, size_t b) const { return onGrid(median_[a]) == onGrid(median_[b]) ? 0 : 1; }
  const Median& median_;
  int changes_ = 0;
};

// The points of a stroke's drawing: for each run of kept points that round to
// the same grid point one (the median's end for the last run), which the
// choice below moves to a grid point near it.
std::vector<size_t> drawnPoints(const Median& median, const std::vector<bool>& kept) {
  std::vector<size_t> index;
  for (size_t i = 0; i < median.size(); ++i) {
    if (kept[i] && (index.empty() || !(onGrid(median[index.back()]) == onGrid(median[i]))))
      index.push_back(i);
  }
  if (index.size() > 1)
    index.back() = median.size() - 1;
  return index;
}

// The grid points within `reach` of p (x 1..49, y 0..49), the nearest first;
// the nearest grid point when none is.
std::vector<WholePoint> candidatesNear(GridPoint p, double reach, const GridPoint* alsoNear) {
  std::vector<std::pair<double, WholePoint>> found;
  const int r = static_cast<int>(std::ceil(reach));
  const WholePoint centre = onGrid(p);
  for (int dy = -r - 1; dy <= r + 1; ++dy)
    for (int dx = -r - 1; dx <= r + 1; ++dx) {
      const WholePoint g{centre.x + dx, centre.y + dy};
      if (g.x < 1 || g.x > GRID_LAST || g.y < 0 || g.y > GRID_LAST)
        continue;
      const double d = gap(g, p);
      if (d <= reach + 1e-9 && (alsoNear == nullptr || gap(g, *alsoNear) <= reach + 1e-9))
        found.push_back({d, g});
    }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first
               ? a.first < b.first
               : std::pair{a.second.y, a.second.x} < std::pair{b.second.y, b.second.x};
  });
  std::vector<WholePoint> points;
  for (const auto& [d, g] : found) points.push_back(g);
  if (std::find(points.begin(), points.end(), centre) == points.end())
    points.insert(points.begin(), centre);
  return points;
}

// How far the line a-b lies from the part `from`..`to` of the median (that
// part to the line; the distance from a line grows or shrinks steadily along
// a straight piece, so the median's points tell it) and from the whole median
// (the line to it, at CHOICE_STEP), or more than `bound` as soon as it is.
double lineCost(const Median& median, const MedianIndex& index, size_t from, size_t to,
                WholePoint a, WholePoint b, double bound) {
  const GridPoint ga = asGridPoint(a), gb = asGridPoint(b);
  const double boundSquared = bound * bound;
  double worst = 0;
  for (size_t i = from; i <= to; ++i) {
    worst = std::max(worst, squaredDistanceToSegment(median[i], ga, gb));
    if (worst > boundSquared)
      return std::sqrt(worst);
  }
  worst = std::sqrt(worst);
  const double length = std::hypot(gb.x - ga.x, gb.y - ga.y);
  const int steps = std::max(1, static_cast<int>(std::ceil(length / CHOICE_STEP)));
  for (int k = 0; k <= steps; ++k) {
    const double t = static_cast<double>(k) / steps;
    worst = std::max(worst, index.distance({ga.x + t * (gb.x - ga.x), ga.y + t * (gb.y - ga.y)}));
    if (worst > bound)
      return worst;
  }
  return worst;
}

// The drawing through grid points near the points of the stroke that brings
// its lines nearest the median both ways: each point's grid point chosen among
// those near it, all at once, for the smallest largest distance of a line,
// then the smallest sum of them.
Polyline chosenPoints(const Median& median, const MedianIndex& index,
                      const std::vector<size_t>& at) {
  const size_t count = at.size();
  std::vector<std::vector<WholePoint>> candidates(count);
  for (size_t v = 0; v < count; ++v) {
    const bool end = v == 0 || v + 1 == count;
    const GridPoint& p = v + 1 == count && count > 1 ? median.back() : median[at[v]];
    candidates[v] = candidatesNear(p, end ? LARGEST_END_GAP : BEND_REACH,
                                   count == 1 ? &median.back() : nullptr);
  }
  if (count == 1) {
    // A dot: the grid point nearest all of its median.
    WholePoint best = candidates[0][0];
    double bestCost = std::numeric_limits<double>::max();
    for (const WholePoint& g : candidates[0]) {
      const double cost = lineCost(median, index, 0, median.size() - 1, g, g, bestCost);
      if (cost < bestCost - 1e-9) {
        bestCost = cost;
        best = g;
      }
    }
    return {best};
  }
  struct Best {
    double largest = std::numeric_limits<double>::max();
    double sum = 0;
    size_t from = 0;
  };
  std::vector<std::vector<Best>> best(count);
  best[0].assign(candidates[0].size(), Best{0, 0, 0});
  for (size_t v = 1; v < count; ++v) {
    best[v].assign(candidates[v].size(), Best{});
    for (size_t c = 0; c < candidates[v].size(); ++c) {
      Best& here = best[v][c];
      for (size_t p = 0; p < candidates[v - 1].size(); ++p) {
        const Best& before = best[v - 1][p];
        if (before.largest > here.largest + 1e-9)
          continue;
        const double cost = lineCost(median, index, at[v - 1], at[v], candidates[v - 1][p],
                                     candidates[v][c], here.largest + 1e-9);
        const double largest = std::max(before.largest, cost);
        const double sum = before.sum + cost;
        if (largest < here.largest - 1e-9 || (largest <= here.largest + 1e-9 && sum < here.sum)) {
          here = {largest, sum, p};
        }
      }
    }
  }
  size_t c = 0;
  for (size_t k = 1; k < best[count - 1].size(); ++k) {
    const Best& a = best[count - 1][k];
    const Best& b = best[count - 1][c];
    if (a.largest < b.largest - 1e-9 || (a.largest <= b.largest + 1e-9 && a.sum < b.sum))
      c = k;
  }
  Polyline points(count);
  for (size_t v = count; v-- > 0;) {
    points[v] = candidates[v][c];
    c = best[v][c].from;
  }
  return points;
}

// A polyline without repeated neighbours; a dot keeps its point twice.
Polyline withoutRepeats(const Polyline& points) {
  Polyline line;
  for (const WholePoint& p : points)
    if (line.empty() || !(line.back() == p))
      line.push_back(p);
  if (line.size() == 1)
    line.push_back(line.front());
  return line;
}

std::vector<common::StrokeLine> linesOf(const Polyline& line) {
  std::vector<common::StrokeLine> lines;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const bool last = i + 2 == line.size();
    lines.push_back({static_cast<uint8_t>(last ? 0 : 1), static_cast<uint8_t>(line[i].x),
                     static_cast<uint8_t>(line[i].y), static_cast<uint8_t>(line[i + 1].x),
                     static_cast<uint8_t>(line[i + 1].y)});
  }
  return lines;
}

StrokeDistances measured(const Median& median, const MedianIndex& index, const Polyline& line) {
  StrokeDistances d;
  for (size_t i = 0; i + 1 < median.size(); ++i)
    alongSegment(median[i], median[i + 1], MEASURE_STEP, [&](GridPoint p) {
      d.medianToLines = std::max(d.medianToLines, distanceToPolyline(p, line));
    });
  d.medianToLines = std::max(d.medianToLines, distanceToPolyline(median.back(), line));
  for (size_t i = 0; i + 1 < line.size(); ++i)
    alongSegment(asGridPoint(line[i]), asGridPoint(line[i + 1]), MEASURE_STEP, [&](GridPoint p) {
      d.linesToMedian = std::max(d.linesToMedian, index.distance(p));
    });
  d.endGap = std::max(gap(line.front(), median.front()), gap(line.back(), median.back()));
  return d;
}

// A stroke's drawing: the kept points rounded to the nearest grid points, or,
// when that lies farther from the median than GOOD_ENOUGH, the chosen ones
// where they lie nearer.
Polyline strokeDrawing(const Median& median, const std::vector<bool>& kept,
                       StrokeDistances& distances) {
  const MedianIndex index(median);
  const std::vector<size_t> at = drawnPoints(median, kept);
  Polyline nearest;
  for (size_t i : at) nearest.push_back(onGrid(median[i]));
  nearest = withoutRepeats(nearest);
  distances = measured(median, index, nearest);
  if (distances.larger() <= GOOD_ENOUGH)
    return nearest;
  const Polyline chosen = withoutRepeats(chosenPoints(median, index, at));
  const StrokeDistances d = measured(median, index, chosen);
  if (d.larger() >= distances.larger())
    return nearest;
  distances = d;
  return chosen;
}

}  // namespace

bool insideDataBox(double x, double y) {
  return x >= 0 && x <= DATA_BOX_UNITS && y >= DATA_BOX_BOTTOM && y <= DATA_BOX_TOP;
}

GridPoint gridPointOfData(double x, double y) {
  const double gridPerData = GRID_BOX_UNITS / DATA_BOX_UNITS;
  return {GRID_BOX_FIRST + x * gridPerData, GRID_BOX_FIRST + (DATA_BOX_TOP - y) * gridPerData};
}

StrokeDistances strokeDistances(const Median& median,
                                const std::vector<common::StrokeLine>& lines) {
  if (median.empty() || lines.empty())
    return {};
  Polyline line{{lines.front().x1, lines.front().y1}};
  for (const common::StrokeLine& l : lines) line.push_back({l.x2, l.y2});
  return measured(median, MedianIndex(median), line);
}

LineFit fitMedians(const std::vector<Median>& strokes) {
  LineFit fit;
  std::vector<Median> medians;
  for (const Median& median : strokes)
    if (!median.empty())
      medians.push_back(thinned(median));
  // Every stroke starts as one line from its first point to its last.
  std::vector<std::vector<bool>> kept;
  std::vector<LineCount> lines;
  std::priority_queue<Split> splits;
  int count = 0;
  for (size_t s = 0; s < medians.size(); ++s) {
    const Median& median = medians[s];
    kept.emplace_back(median.size(), false);
    kept.back().front() = kept.back().back() = true;
    lines.emplace_back(median);
    count += lines.back().lines();
    const Split split = farthestPoint(median, s, 0, median.size() - 1, 0);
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
    const Median& median = medians[split.stroke];
    kept[split.stroke][split.at] = true;
    const int before = lines[split.stroke].lines();
    lines[split.stroke].keep(split.first, split.at, split.last);
    count += lines[split.stroke].lines() - before;
    if (!full && count > common::STROKE_LINE_COUNT) {
      // The smallest tolerance that fits is the one this point came in at.
      full = true;
      drawn = kept;
      drawn[split.stroke][split.at] = false;
      fit.tolerance = split.deviation;
    }
    if (split.depth + 1 >= DEEPEST_SPLIT)
      continue;
    for (const auto& [first, last] : {std::pair{split.first, split.at}, {split.at, split.last}}) {
      const Split next = farthestPoint(median, split.stroke, first, last, split.depth + 1);
      if (next.deviation > 0)
        splits.push(next);
    }
  }
  fit.linesWanted = wanted >= 0 ? wanted : count;
  if (!full)
    drawn = std::move(kept);
  for (size_t s = 0; s < medians.size(); ++s) {
    StrokeDistances distances;
    const std::vector<common::StrokeLine> strokeLines =
        linesOf(strokeDrawing(medians[s], drawn[s], distances));
    if (fit.lineCount + static_cast<int>(strokeLines.size()) > common::STROKE_LINE_COUNT)
      break;
    for (const common::StrokeLine& line : strokeLines)
      fit.lines[static_cast<size_t>(fit.lineCount++)] = line;
    fit.medianToLines = std::max(fit.medianToLines, distances.medianToLines);
    fit.linesToMedian = std::max(fit.linesToMedian, distances.linesToMedian);
    fit.endGap = std::max(fit.endGap, distances.endGap);
  }
  fit.largestDistance = std::max(fit.medianToLines, fit.linesToMedian);
  return fit;
}

}  // namespace cardtool
