// Stroke medians (the centre line of each stroke, as open stroke-order data
// give them) turned into the straight lines of a character record: at most 40
// lines on the 50 x 50 grid, each stroke a run of lines.
#pragma once

#include <algorithm>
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

// The stroke data's coordinates and the grid, the one place where they meet.
// The data draw each character in an em box 1024 units wide and high, x to
// the right from 0 to 1024, y upwards from -124 (the bottom edge) to 900 (the
// top edge; the baseline is y 0). On the grid the box fills 1..49 both ways,
// y downwards:
//   grid x = 1 + data x * 48 / 1024,   grid y = 1 + (900 - data y) * 48 / 1024,
// so that one grid unit is 21.33 data units, x never comes out 0 (0 marks an
// unused line) and the box's edges stay clear of the frame at 50. A point
// outside the box has no place on the grid: the import leaves its character
// out rather than squeeze it in.
constexpr double DATA_BOX_UNITS = 1024;
constexpr double DATA_BOX_TOP = 900;
constexpr double DATA_BOX_BOTTOM = DATA_BOX_TOP - DATA_BOX_UNITS;
constexpr double GRID_BOX_FIRST = 1;   // where the box's left and top edges fall
constexpr double GRID_BOX_UNITS = 48;  // the box's width on the grid

// True when a point of the stroke data lies in the em box, edges included.
bool insideDataBox(double x, double y);
// A point of the stroke data on the grid.
GridPoint gridPointOfData(double x, double y);

// How far a stroke's drawing lies from its median, both ways, in grid units:
// the farthest point of the median from the lines, and the farthest point of
// the lines from the median (where a line runs on past the median's end, a
// spur, this is the larger). Both are measured at points at most
// MEASURE_STEP apart along every segment, ends included.
constexpr double MEASURE_STEP = 0.1;
struct StrokeDistances {
  double medianToLines = 0;
  double linesToMedian = 0;
  // The farther of the drawing's two ends from the median's own end.
  double endGap = 0;
  double larger() const { return std::max(medianToLines, linesToMedian); }
};
// The distances of one stroke, drawn as these lines (consecutive, each one
// starting where the one before ends).
StrokeDistances strokeDistances(const Median& median, const std::vector<common::StrokeLine>& lines);

// The drawing's ends never lie farther than this from the ends of the median.
constexpr double LARGEST_END_GAP = 1;

struct LineFit {
  std::array<common::StrokeLine, common::STROKE_LINE_COUNT> lines{};
  int lineCount = 0;
  // The lines the medians would take at tolerance 0 (every bend kept).
  int linesWanted = 0;
  // The simplification tolerance used, in grid units (0: none needed).
  double tolerance = 0;
  // The largest of its strokes' distances (StrokeDistances), each way and
  // the larger: what the eye sees of the simplification and of the rounding
  // to whole grid units.
  double medianToLines = 0;
  double linesToMedian = 0;
  double largestDistance = 0;
  // The largest end gap of its strokes.
  double endGap = 0;
  // False when the strokes do not fit at all (more strokes than lines): the
  // drawing then holds the first strokes only.
  bool allStrokes = true;
};

// Simplifies the medians with the smallest tolerance that fits them in the
// record's 40 lines, then picks for each point kept a grid point near it (the
// ends within LARGEST_END_GAP of the median's ends) so that the strokes lie
// nearest their medians both ways. Every stroke keeps at least one line (a dot
// becomes a line of length 0); a stroke's lines have strokePart 1 but its last,
// which has 0; x is never 0 (0 marks an unused line); unused lines stay all 0.
// Time and memory grow as n log n in the number of points n of the medians.
LineFit fitMedians(const std::vector<Median>& strokes);

}  // namespace cardtool
