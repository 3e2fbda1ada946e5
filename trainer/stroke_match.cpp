/*
 * Judges a hand-drawn path against a recorded stroke, and grades a written word from its misses
 * and time. matchStroke asks judge about the expected stroke first and, only when that matches,
 * about the strokes after it, to see whether one lies nearer. judge brings both paths to the same
 * number of points and runs its tests in a fixed order, returning at the first that fails, so a
 * verdict names the earliest failure and not all of them. recordStrokes builds paths of the kind
 * matchStroke expects. No state is kept between calls.
 */
#include "trainer/stroke_match.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace trainer {

namespace {

// Tolerances in grid units (the grid is 50 wide), at leniency 1.
constexpr double MIN_STROKE_LENGTH = 1.5;
constexpr double END_TOLERANCE = 9;
constexpr double MEAN_DISTANCE_TOLERANCE = 4;
constexpr double SHAPE_TOLERANCE = 0.7;  // of the normalized paths (mean radius 1)
constexpr double SHAPE_FROM_LENGTH = 6;  // shorter strokes (dots) are not judged by shape
// A cosine of 0.2 is an angle of about 78 degrees, so on the whole the pieces may stray far but
// not run across or against the stroke.
constexpr double MIN_WAY_COSINE = 0.2;   // the mean cosine of the pieces' directions
constexpr double SHORTEST_PART = 0.4, LONGEST_MULTIPLE = 2.5, LENGTH_ALLOWANCE = 4;
// Both paths get this many points, which wayCosine needs to pair their pieces by index.
constexpr int RESAMPLED = 24;
// The widest turn, 0.26, is about 15 degrees to either side.
constexpr double TURNS[] = {0, 0.13, -0.13, 0.26, -0.26};  // radians: a small turn of the hand

double distance(const GridPoint& a, const GridPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

double pathLength(const StrokePath& path) {
  double length = 0;
  for (size_t i = 1; i < path.size(); ++i) length += distance(path[i - 1], path[i]);
  return length;
}

// `count` points evenly spaced along the path, its ends included.
StrokePath resampled(const StrokePath& path, int count) {
  StrokePath out;
  const double total = pathLength(path);
  if (path.size() < 2 || total <= 0) {
    // A path without length cannot be divided into steps; copies of one point still give the
    // caller the size it counts on.
    out.assign(static_cast<size_t>(count), path.empty() ? GridPoint{} : path.front());
    return out;
  }
  // `count` must be at least 2. For (0,0), (10,0), (10,10) and a count of 5 the step is 5; the
  // point at 15 lies halfway down the second piece, at (10,5).
  const double step = total / (count - 1);
  out.push_back(path.front());
  size_t i = 1;
  double walked = 0;  // along the path up to path[i - 1]
  for (int k = 1; k < count - 1; ++k) {
    const double at = step * k;
    // i and walked carry over from point to point, as the targets only grow. Stopping at the last
    // piece keeps path[i] valid when rounding puts a target slightly past the end.
    while (i < path.size() - 1 && walked + distance(path[i - 1], path[i]) < at) {
      walked += distance(path[i - 1], path[i]);
      ++i;
    }
    const double piece = distance(path[i - 1], path[i]);
    const double t = piece > 0 ? std::clamp((at - walked) / piece, 0.0, 1.0) : 0;
    out.push_back({path[i - 1].x + t * (path[i].x - path[i - 1].x),
                   path[i - 1].y + t * (path[i].y - path[i - 1].y)});
  }
  // Copied, not computed, so that the test of the ends sees the exact last point.
  out.push_back(path.back());
  return out;
}

double distanceToSegment(const GridPoint& p, const GridPoint& a, const GridPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double squared = dx * dx + dy * dy;
  // The place of p's projection along the segment, held to 0..1 so that a point beyond an end is
  // measured to that end; a segment without length counts as the point a.
  const double t =
      squared > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / squared, 0.0, 1.0) : 0;
  return distance(p, {a.x + t * dx, a.y + t * dy});
}

double distanceToPath(const GridPoint& p, const StrokePath& path) {
  // A single point has no segments, and the loop below would return the largest double.
  if (path.size() == 1)
    return distance(p, path.front());
  double nearest = std::numeric_limits<double>::max();
  for (size_t i = 1; i < path.size(); ++i)
    nearest = std::min(nearest, distanceToSegment(p, path[i - 1], path[i]));
  return nearest;
}

// The mean distance of each path's points from the other path, the larger way.
double meanDistance(const StrokePath& a, const StrokePath& b) {
  auto oneWay = [](const StrokePath& from, const StrokePath& to) {
    double sum = 0;
    for (const GridPoint& p : from) sum += distanceToPath(p, to);
    return sum / static_cast<double>(from.size());
  };
  // One way is not enough: a path along only the first half of a straight stroke 20 long is at
  // distance 0 from it everywhere, while the stroke's points are about 2.6 from the path on
  // average.
  return std::max(oneWay(a, b), oneWay(b, a));
}

// Moved so that its mean is at 0 and scaled so that its points lie at a mean
// distance 1 from there.
StrokePath normalized(const StrokePath& path) {
  GridPoint mean;
  for (const GridPoint& p : path) mean.x += p.x, mean.y += p.y;
  mean.x /= static_cast<double>(path.size());
  mean.y /= static_cast<double>(path.size());
  double radius = 0;
  for (const GridPoint& p : path) radius += distance(p, mean);
  radius /= static_cast<double>(path.size());
  // When all points coincide, dividing by 1 leaves them at 0 instead of dividing by zero.
  if (radius <= 0)
    radius = 1;
  StrokePath out;
  for (const GridPoint& p : path) out.push_back({(p.x - mean.x) / radius, (p.y - mean.y) / radius});
  return out;
}

// Turns about the origin, which is the path's own centre once it is normalized.
StrokePath turned(const StrokePath& path, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  StrokePath out;
  for (const GridPoint& p : path) out.push_back({c * p.x - s * p.y, s * p.x + c * p.y});
  return out;
}

// The discrete Frechet distance: the least leash that lets two walkers go
// along the two paths, each only forwards.
double frechet(const StrokePath& a, const StrokePath& b) {
  const size_t n = a.size(), m = b.size();
  // Two rows are enough, since a cell needs only its left neighbour and the row before. Each cell
  // holds the least possible value of the largest squared distance met on the way to it. For
  // (0,0), (1,0) against (0,1), (1,1) the last cell is max(min(2, 1, 2), 1) = 1.
  std::vector<double> row(m), previous(m);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < m; ++j) {
      const double dx = a[i].x - b[j].x, dy = a[i].y - b[j].y;
      const double d = dx * dx + dy * dy;  // squared: the order is the same
      if (i == 0 && j == 0)
        row[j] = d;
      else if (i == 0)
        row[j] = std::max(row[j - 1], d);
      else if (j == 0)
        row[j] = std::max(previous[j], d);
      else
        row[j] = std::max(std::min({previous[j], previous[j - 1], row[j - 1]}), d);
    }
    // After the swap the finished row is in `previous`, also after the last round, which is why
    // the result is read from there.
    std::swap(row, previous);
  }
  return std::sqrt(previous[m - 1]);
}

// Place and size drop out here, so this test cannot replace those of the ends, the mean distance
// and the length. Only the drawn path is turned, and its best turn counts.
double shapeDistance(const StrokePath& drawn, const StrokePath& stroke) {
  const StrokePath a = normalized(drawn), b = normalized(stroke);
  double best = std::numeric_limits<double>::max();
  for (double angle : TURNS) best = std::min(best, frechet(turned(a, angle), b));
  return best;
}

// The mean cosine between the pieces of the two paths taken in step; the
// paths have the same number of points.
double wayCosine(const StrokePath& a, const StrokePath& b) {
  double sum = 0;
  int pieces = 0;
  for (size_t i = 1; i < a.size(); ++i) {
    const double ax = a[i].x - a[i - 1].x, ay = a[i].y - a[i - 1].y;
    const double bx = b[i].x - b[i - 1].x, by = b[i].y - b[i - 1].y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    // A piece without length has no direction and would divide by zero. When no pair is left the
    // result is 1, so the direction test passes.
    if (la <= 0 || lb <= 0)
      continue;
    sum += (ax * bx + ay * by) / (la * lb);
    ++pieces;
  }
  return pieces == 0 ? 1 : sum / pieces;
}

// Every rule but the strokes' order.
StrokeMatch judge(const StrokePath& drawn, const StrokePath& stroke, double leniency) {
  StrokeMatch match;
  const double drawnLength = pathLength(drawn);
  // Tested before resampling, so the drawn path has a real length in all that follows.
  if (drawn.size() < 2 || drawnLength < MIN_STROKE_LENGTH) {
    match.verdict = StrokeVerdict::tooShort;
    return match;
  }
  const StrokePath a = resampled(drawn, RESAMPLED), b = resampled(stroke, RESAMPLED);
  // Set before the tests that can reject, because matchStroke compares this value between strokes.
  match.meanDistance = meanDistance(a, b);
  const double strokeLength = pathLength(stroke);
  const double ends = END_TOLERANCE * leniency;
  const bool startNear = distance(a.front(), b.front()) <= ends;
  const bool endNear = distance(a.back(), b.back()) <= ends;
  if (!startNear || !endNear) {
    // Reached only when an end is out of place. A stroke 6 long drawn from its end has both ends
    // within 9 at leniency 1, so it passes here and comes out as wrongWay by its cosine of -1.
    const bool reversed =
        distance(a.front(), b.back()) <= ends && distance(a.back(), b.front()) <= ends;
    match.verdict = reversed && strokeLength >= MIN_STROKE_LENGTH ? StrokeVerdict::backwards
                                                                  : StrokeVerdict::wrongPlace;
    return match;
  }
  if (wayCosine(a, b) < MIN_WAY_COSINE) {
    match.verdict = StrokeVerdict::wrongWay;
    return match;
  }
  if (match.meanDistance > MEAN_DISTANCE_TOLERANCE * leniency) {
    match.verdict = StrokeVerdict::wrongShape;
    return match;
  }
  // For shorter strokes shapeDistance stays 0.
  if (strokeLength >= SHAPE_FROM_LENGTH) {
    match.shapeDistance = shapeDistance(a, b);
    if (match.shapeDistance > SHAPE_TOLERANCE * leniency) {
      match.verdict = StrokeVerdict::wrongShape;
      return match;
    }
  }
  // At leniency 1 a stroke 20 long accepts drawn lengths from 0.4 * 20 - 4 = 4 to 2.5 * 20 + 4 =
  // 54. The allowance matters most for short strokes: up to a length of 10 the lower limit is not
  // above 0.
  if (drawnLength < SHORTEST_PART * strokeLength / leniency - LENGTH_ALLOWANCE * leniency ||
      drawnLength > LONGEST_MULTIPLE * strokeLength * leniency + LENGTH_ALLOWANCE * leniency) {
    match.verdict = StrokeVerdict::wrongLength;
    return match;
  }
  match.verdict = StrokeVerdict::matched;
  return match;
}

}  // namespace

std::vector<StrokePath> recordStrokes(const common::CharacterRecord& record) {
  std::vector<StrokePath> strokes;
  StrokePath current;
  for (const common::StrokeLine& line : record.lines) {
    if (line.x1 == 0)
      continue;
    const GridPoint start{static_cast<double>(line.x1), static_cast<double>(line.y1)};
    const GridPoint end{static_cast<double>(line.x2), static_cast<double>(line.y2)};
    // The joint of two lines is stored once: (5,5)-(10,5) going on into (10,5)-(10,20) gives three
    // points, not four.
    if (current.empty() || distance(current.back(), start) > 0)
      current.push_back(start);
    current.push_back(end);
    if (line.strokePart == 0) {
      strokes.push_back(std::move(current));
      // A moved-from vector has no promised content, so it is emptied before the next stroke.
      current.clear();
    }
  }
  if (!current.empty())
    strokes.push_back(std::move(current));  // the last line went on into nothing
  return strokes;
}

StrokeMatch matchStroke(const StrokePath& drawn, const std::vector<StrokePath>& strokes,
                        size_t next, double leniency) {
  StrokeMatch match = judge(drawn, strokes[next], leniency);
  if (!match.matched())
    return match;
  for (size_t later = next + 1; later < strokes.size(); ++later) {
    const StrokeMatch other = judge(drawn, strokes[later], leniency);
    // Only a strictly smaller mean distance counts, so a tie keeps the match. The returned
    // distances remain those of the expected stroke.
    if (other.matched() && other.meanDistance < match.meanDistance) {
      match.verdict = StrokeVerdict::laterStroke;
      return match;
    }
  }
  return match;
}

common::Grade writingGrade(int misses, int strokes, int64_t writing_ms, bool skipped) {
  if (skipped || misses > 2)
    return common::Grade::again;
  if (misses > 0)
    return common::Grade::hard;
  // Five strokes are Easy up to 7500 ms in all. A count of 0 is taken as 1, which keeps the limit
  // at 1500 ms.
  return writing_ms <= EASY_STROKE_MS * std::max(strokes, 1) ? common::Grade::easy
                                                             : common::Grade::good;
}

}  // namespace trainer
