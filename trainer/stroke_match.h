// Writing a character stroke by stroke: a stroke drawn by hand (mouse, finger,
// pen) is matched against the next stroke of the character's record. Pure
// functions on points of the 50 x 50 grid (y downwards); no screen.
//
// A record's strokes are its used lines grouped by strokePart: a line with 1
// goes on into the next used line, one with 0 ends its stroke.
//
// A drawn stroke matches the expected one when all of these hold, each with a
// tolerance that a beginner's mouse or finger passes (`leniency` scales them):
//   - it has some length: a tap or a jitter is no stroke;
//   - it starts near the stroke's start and ends near its end;
//   - it runs the same way: taken in step along both paths, its pieces point
//     the way the stroke's do, on the whole;
//   - it lies near the stroke: the mean distance of each path from the other;
//   - it has the stroke's shape: both paths moved to a common centre and
//     scaled to a common size, they lie within a set distance of each other
//     all along (their discrete Frechet distance), at a small turn of the hand
//     at most;
//   - its length is within a range of the stroke's;
//   - no stroke still to come fits it better (the strokes' order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/character_file.h"
#include "common/review_schedule.h"

namespace trainer {

struct GridPoint {
  double x = 0, y = 0;
};
using StrokePath = std::vector<GridPoint>;

// The strokes of a record, in their order, each as the path through its lines'
// points (a line that does not start where the one before ended adds its start).
std::vector<StrokePath> recordStrokes(const common::CharacterRecord& record);

enum class StrokeVerdict : uint8_t {
  matched,
  tooShort,     // a tap, or too little of a stroke
  wrongPlace,   // starts or ends too far from the stroke's ends
  backwards,    // the stroke, drawn from its end to its start
  wrongWay,     // runs another way
  wrongShape,   // too far from the stroke, or of another shape
  wrongLength,  // much shorter or longer than the stroke
  laterStroke,  // a stroke still to come fits it better
};

struct StrokeMatch {
  StrokeVerdict verdict = StrokeVerdict::tooShort;
  double meanDistance = 0;   // grid units, both ways
  double shapeDistance = 0;  // of the normalized paths
  bool matched() const { return verdict == StrokeVerdict::matched; }
};

// The leniency a beginner passes; larger is more lenient.
constexpr double BEGINNER_LENIENCY = 1.0;

// Matches `drawn` against strokes[next]; strokes after it are the ones still
// to come. `next` must be a valid index.
StrokeMatch matchStroke(const StrokePath& drawn, const std::vector<StrokePath>& strokes,
                        size_t next, double leniency = BEGINNER_LENIENCY);

// The grade of a word written: no miss Good, or Easy when every stroke took
// at most EASY_STROKE_MS on average; one or two misses Hard; more Again. A hint
// counts as a miss; a character skipped or given up is Again.
constexpr int64_t EASY_STROKE_MS = 1500;
common::Grade writingGrade(int misses, int strokes, int64_t writing_ms, bool skipped);

}  // namespace trainer
