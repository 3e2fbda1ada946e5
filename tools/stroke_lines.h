// Stroke medians (the centre line of each stroke, as open stroke-order data
// give them) turned into the straight lines of a character record: at most 40
// lines on the 50 x 50 grid, each stroke a run of lines.
#pragma once

#include <array>
#include <vector>

#include "common/character_file.h"

namespace cardtool {

// A point in grid units (0..49, y downwards), not yet rounded.
struct GridPoint {
  double x = 0;
  double y = 0;
};
using Median = std::vector<GridPoint>;

// The stroke data's em box: 1024 units, y upwards, the baseline 124 units
// above the bottom edge (so the box runs from y -124 to 900).
constexpr double DATA_BOX_UNITS = 1024;
constexpr double DATA_BOX_TOP = 900;

// A point of the stroke data on the grid: the box fills 1..49 in both
// directions, turned so that y runs downwards.
GridPoint gridPointOfData(double x, double y);

struct LineFit {
  std::array<common::StrokeLine, common::STROKE_LINE_COUNT> lines{};
  int lineCount = 0;
  // The lines the medians would take at tolerance 0 (every bend kept).
  int linesWanted = 0;
  // The simplification tolerance used, in grid units (0: none needed).
  double tolerance = 0;
  // The largest distance of a point of a median from the lines drawn for its
  // stroke, in grid units; what the eye sees of the simplification and of the
  // rounding to whole grid units.
  double largestDistance = 0;
  // False when the strokes do not fit at all (more strokes than lines): the
  // drawing then holds the first strokes only.
  bool allStrokes = true;
};

// Simplifies the medians with the smallest tolerance that fits them in the
// record's 40 lines. Every stroke keeps at least one line (a dot becomes a line
// of length 0); a stroke's lines have strokePart 1 but its last, which has 0;
// x is never 0 (0 marks an unused line); unused lines stay all 0.
LineFit fitMedians(const std::vector<Median>& strokes);

}  // namespace cardtool
