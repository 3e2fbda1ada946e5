/*
 * Turns pointer events into stroke lines. takePointer collects a press, its moves and its release
 * into a path, and at the release tells a click from a drag: two clicks make one line, while
 * draggedLines reduces a drag to joined lines. addLines then stores lines in a record. LinePointer
 * holds the state between events, so they must arrive in the order they happened.
 */
#include "char_editor/pointed_lines.h"

#include <algorithm>
#include <cmath>

namespace char_editor {

namespace {

constexpr int GRID_FIRST = 1, GRID_LAST = 49;
constexpr double STRAIGHT_WITHIN = 1.0;  // grid units a drag's points may lie off its lines
constexpr int CLICK_WITHIN = 1;          // a release this near its press is a click

double offLine(const GridXY& p, const GridXY& a, const GridXY& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  // A drag that ends where it began gives a line of length 0; the distance to the point itself
  // avoids the division by zero.
  if (length == 0)
    return std::hypot(p.x - a.x, p.y - a.y);
  // Cross product over length: for a (1,1), b (11,1) and p (5,4) it is |0 * 4 - 10 * 3| / 10 = 3.
  return std::abs(dy * (p.x - a.x) - dx * (p.y - a.y)) / length;
}

// Douglas-Peucker: the points kept between first and last.
void keep(const std::vector<GridXY>& points, size_t first, size_t last, std::vector<bool>& kept) {
  double farthest = 0;
  size_t at = first;
  for (size_t i = first + 1; i < last; ++i) {
    const double d = offLine(points[i], points[first], points[last]);
    if (d > farthest)
      farthest = d, at = i;
  }
  if (farthest <= STRAIGHT_WITHIN)
    return;
  // Here `at` lies strictly between first and last, so both halves are shorter and the recursion
  // ends.
  kept[at] = true;
  keep(points, first, at, kept);
  keep(points, at, last, kept);
}

common::StrokeLine lineFrom(const GridXY& a, const GridXY& b, uint8_t part) {
  return common::StrokeLine{part, a.x, a.y, b.x, b.y};
}

bool same(const GridXY& a, const GridXY& b) {
  return a.x == b.x && a.y == b.y;
}

}  // namespace

std::optional<GridXY> gridPointAt(int x, int y) {
  // Tested before snapping: pixel 0 is accepted and becomes point 1, while 50 is refused.
  if (x < 0 || y < 0 || x > GRID_LAST || y > GRID_LAST)
    return std::nullopt;
  return snapped(x, y);
}

GridXY snapped(int x, int y) {
  // Clamped before the narrowing cast, since a negative pixel would wrap round in a uint8_t.
  return {static_cast<uint8_t>(std::clamp(x, GRID_FIRST, GRID_LAST)),
          static_cast<uint8_t>(std::clamp(y, GRID_FIRST, GRID_LAST))};
}

std::vector<common::StrokeLine> draggedLines(const std::vector<GridXY>& path) {
  std::vector<GridXY> points;
  for (const GridXY& p : path)
    if (points.empty() || !same(points.back(), p))
      points.push_back(p);
  std::vector<common::StrokeLine> lines;
  if (points.size() < 2)
    return lines;
  std::vector<bool> kept(points.size(), false);
  kept.front() = kept.back() = true;
  keep(points, 0, points.size() - 1, kept);
  size_t from = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    if (!kept[i])
      continue;
    lines.push_back(lineFrom(points[from], points[i], 1));
    from = i;
  }
  // The path (1,1), (10,1), (10,10) keeps its corner, which lies about 6.4 off the diagonal, and
  // gives two lines with parts 1 and 0.
  lines.back().strokePart = 0;
  return lines;
}

bool addLines(common::CharacterRecord& record, const std::vector<common::StrokeLine>& lines) {
  std::vector<size_t> unused;
  for (size_t i = 0; i < record.lines.size(); ++i)
    if (record.lines[i].x1 == 0)
      unused.push_back(i);
  // Counting the free lines before writing is what keeps a refused record unchanged.
  if (unused.size() < lines.size())
    return false;
  for (size_t i = 0; i < lines.size(); ++i) record.lines[unused[i]] = lines[i];
  return true;
}

std::vector<common::StrokeLine> takePointer(LinePointer& pointer, const platform::PointerEvent& e) {
  using platform::PointerAction;
  if (e.action == PointerAction::down) {
    // Only a press on the grid starts anything.
    const std::optional<GridXY> at = gridPointAt(e.x, e.y);
    pointer.pressed = at.has_value();
    pointer.path.clear();
    if (at)
      pointer.path.push_back(*at);
    return {};
  }
  if (!pointer.pressed)
    return {};
  // Moves beyond the grid are held to its edge, so a drag may leave the grid and come back.
  pointer.path.push_back(snapped(e.x, e.y));
  if (e.action != PointerAction::up)
    return {};
  pointer.pressed = false;
  const GridXY start = pointer.path.front(), end = pointer.path.back();
  // The whole path is tested, so a loop that returns to its start still counts as a drag.
  const bool click = std::all_of(pointer.path.begin(), pointer.path.end(), [&](const GridXY& p) {
    return std::abs(p.x - start.x) <= CLICK_WITHIN && std::abs(p.y - start.y) <= CLICK_WITHIN;
  });
  if (!click) {
    // A drag discards a first click that was waiting for its end point.
    pointer.pendingStart.reset();
    return draggedLines(pointer.path);
  }
  if (!pointer.pendingStart) {
    pointer.pendingStart = end;
    return {};
  }
  const GridXY from = *pointer.pendingStart;
  pointer.pendingStart.reset();
  if (same(from, end))
    return {};  // the same point twice: no line
  return {lineFrom(from, end, 0)};
}

}  // namespace char_editor
