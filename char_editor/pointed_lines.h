// FENDU with the mouse (--mouse): lines drawn on the form's grid by pointing
// at their end points. A click (or tap) at each of two points gives one line;
// a drag gives a run of joined lines, its path straightened into as few lines
// as keep every point within a grid unit, each going on into the next
// (strokePart 1) and the last ending the stroke (0). Points are snapped to
// the grid's points 1..49, never to 0, which marks an unused line. The lines
// go into the record's first unused lines, as typed ones would.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/character_file.h"
#include "platform/pointer.h"

namespace char_editor {

struct GridXY {
  uint8_t x = 1, y = 1;
};

// The grid point under a pixel of the form (origin (0, 0), scale 1), when the
// pixel lies on the grid (x and y 0..49).
std::optional<GridXY> gridPointAt(int x, int y);
// The nearest grid point, held to 1..49.
GridXY snapped(int x, int y);

// The lines of a drag through these points (at least two distinct): one line
// for a straight drag, more for a bent one.
std::vector<common::StrokeLine> draggedLines(const std::vector<GridXY>& points);

// Puts the lines into the record's first unused lines (x1 0), in order. False,
// and the record unchanged, when there are not enough unused lines.
bool addLines(common::CharacterRecord& record, const std::vector<common::StrokeLine>& lines);

// A press, moves and a release on the grid, as the form takes them: after a
// release, the lines to add (none for a first click, which is kept as the
// start of the next line).
struct LinePointer {
  std::optional<GridXY> pendingStart;  // a first click waits for its end point
  bool pressed = false;
  std::vector<GridXY> path;
};
// Takes one pointer event; returns the lines that a release completes.
std::vector<common::StrokeLine> takePointer(LinePointer& pointer, const platform::PointerEvent& e);

}  // namespace char_editor
