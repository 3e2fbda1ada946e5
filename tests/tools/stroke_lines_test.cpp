// Medians to lines, and the readings and tone places of the dictionary.
#include "tools/stroke_lines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>

#include "tools/dictionary.h"
#include "tools/syllable_spelling.h"

namespace {

using cardtool::GridPoint;
using cardtool::Median;

// A median given in the stroke data's own units (1024 box, y upwards).
Median fromData(std::initializer_list<std::pair<double, double>> points) {
  Median median;
  for (const auto& [x, y] : points) median.push_back(cardtool::gridPointOfData(x, y));
  return median;
}

// What every drawing must be, whatever the medians: used lines first, x1 never
// 0, each stroke's last line ends it, unused lines all 0.
void expectWellFormed(const cardtool::LineFit& fit, size_t strokes) {
  ASSERT_LE(fit.lineCount, common::STROKE_LINE_COUNT);
  size_t ends = 0;
  for (int j = 0; j < common::STROKE_LINE_COUNT; ++j) {
    const common::StrokeLine& line = fit.lines[static_cast<size_t>(j)];
    if (j >= fit.lineCount) {
      EXPECT_EQ(line, common::StrokeLine{}) << "line " << j + 1;
      continue;
    }
    EXPECT_GE(line.x1, 1) << "line " << j + 1;
    EXPECT_GE(line.x2, 1) << "line " << j + 1;
    EXPECT_LE(std::max({line.x1, line.y1, line.x2, line.y2}), 49) << "line " << j + 1;
    ends += line.strokePart == 0;
    if (line.strokePart == 1) {
      ASSERT_LT(j + 1, fit.lineCount) << "a stroke left open at the last line";
      EXPECT_EQ(line.x2, fit.lines[static_cast<size_t>(j + 1)].x1) << "line " << j + 1;
      EXPECT_EQ(line.y2, fit.lines[static_cast<size_t>(j + 1)].y1) << "line " << j + 1;
    }
  }
  if (fit.allStrokes) {
    EXPECT_EQ(ends, strokes);
  }
}

TEST(MediansToLines, TheDataBoxFillsTheGridUprightAndXIsNeverZero) {
  // The box's top-left corner (y up: 900 is the top) and its bottom-right.
  const GridPoint topLeft = cardtool::gridPointOfData(0, 900);
  const GridPoint bottomRight = cardtool::gridPointOfData(1024, -124);
  EXPECT_DOUBLE_EQ(topLeft.x, 1);
  EXPECT_DOUBLE_EQ(topLeft.y, 1);
  EXPECT_DOUBLE_EQ(bottomRight.x, 49);
  EXPECT_DOUBLE_EQ(bottomRight.y, 49);
  // A horizontal stroke high in the box lands near the top of the grid; points
  // beyond the box are held on the grid, x at 1.
  const cardtool::LineFit fit = cardtool::fitMedians(
      {fromData({{-60, 1000}, {1100, 1000}}), fromData({{500, 0}, {500, 800}})});
  expectWellFormed(fit, 2);
  ASSERT_EQ(fit.lineCount, 2);
  EXPECT_EQ(fit.lines[0], (common::StrokeLine{0, 1, 0, 49, 0}));
  // The second stroke is written upwards: it starts low on the grid.
  EXPECT_GT(fit.lines[1].y1, fit.lines[1].y2);
  EXPECT_GT(fit.largestDistance, 2)
      << "the points beyond the box are far from where they are drawn";
}

TEST(MediansToLines, ADotIsOneLineOfLengthZero) {
  const cardtool::LineFit fit =
      cardtool::fitMedians({fromData({{500, 500}, {501, 500}}), fromData({{300, 300}})});
  expectWellFormed(fit, 2);
  ASSERT_EQ(fit.lineCount, 2);
  for (int j = 0; j < 2; ++j) {
    const common::StrokeLine& dot = fit.lines[static_cast<size_t>(j)];
    EXPECT_EQ(dot.x1, dot.x2);
    EXPECT_EQ(dot.y1, dot.y2);
    EXPECT_EQ(dot.strokePart, 0);
  }
}

TEST(MediansToLines, AHookKeepsItsCornerAndStraightRunsBecomeOneLine) {
  // Down, then sharply up and left at the foot; the points on the way down
  // lie on one straight line.
  const Median hook = fromData({{500, 800}, {500, 600}, {500, 400}, {500, 100}, {400, 200}});
  const cardtool::LineFit fit = cardtool::fitMedians({hook});
  expectWellFormed(fit, 1);
  ASSERT_EQ(fit.lineCount, 2);
  EXPECT_EQ(fit.lines[0].strokePart, 1);
  EXPECT_EQ(fit.lines[1].strokePart, 0);
  EXPECT_LE(std::abs(fit.lines[0].x2 - fit.lines[0].x1), 1) << "the upright part";
  EXPECT_LT(fit.lines[1].x2, fit.lines[1].x1) << "the hook goes left";
  EXPECT_LT(fit.lines[1].y2, fit.lines[1].y1) << "and up";
  EXPECT_EQ(fit.tolerance, 0);
  EXPECT_LE(fit.largestDistance, 0.75);
}

TEST(MediansToLines, StrokesThatNeedMoreLinesThanTheRecordHasAreSimplifiedToFit) {
  // Three wavy strokes of 30 bends each: 90 lines in full detail.
  std::vector<Median> strokes;
  for (int s = 0; s < 3; ++s) {
    Median wave;
    for (int i = 0; i <= 30; ++i)
      wave.push_back({5 + 1.3 * i, 10 + 15.0 * s + 3 * std::sin(i * 0.7)});
    strokes.push_back(wave);
  }
  const cardtool::LineFit fit = cardtool::fitMedians(strokes);
  expectWellFormed(fit, 3);
  EXPECT_GT(fit.linesWanted, common::STROKE_LINE_COUNT);
  EXPECT_GT(fit.lineCount, 30) << "the lines are used, not thrown away";
  EXPECT_GT(fit.tolerance, 0);
  EXPECT_TRUE(fit.allStrokes);
  EXPECT_LT(fit.largestDistance, 2.5);

  // More strokes than lines: the first 40 are drawn and the fit says so.
  std::vector<Median> dots;
  for (int i = 0; i < 41; ++i) dots.push_back({{2.0 + i, 10}});
  const cardtool::LineFit cut = cardtool::fitMedians(dots);
  EXPECT_FALSE(cut.allStrokes);
  EXPECT_EQ(cut.lineCount, 40);
  expectWellFormed(cut, 40);
}

// The lines of each stroke of a fit, in stroke order.
std::vector<std::vector<common::StrokeLine>> strokesOf(const cardtool::LineFit& fit) {
  std::vector<std::vector<common::StrokeLine>> strokes(1);
  for (int j = 0; j < fit.lineCount; ++j) {
    strokes.back().push_back(fit.lines[static_cast<size_t>(j)]);
    if (fit.lines[static_cast<size_t>(j)].strokePart == 0)
      strokes.emplace_back();
  }
  strokes.pop_back();
  return strokes;
}

TEST(MediansToLines, TheFitIsMeasuredBothWays) {
  // A median along y 10 from x 10 to 20, against lines drawn for it.
  const Median median{{10, 10}, {15, 10}, {20, 10}};
  struct Case {
    const char* what;
    std::vector<common::StrokeLine> lines;
    double medianToLines, linesToMedian, endGap;
  };
  const Case cases[] = {
      {"on it", {{0, 10, 10, 20, 10}}, 0, 0, 0},
      {"a spur: 3 units on past its end", {{0, 10, 10, 23, 10}}, 0, 3, 3},
      {"a spur at the start, bent", {{1, 10, 12, 10, 10}, {0, 10, 10, 20, 10}}, 0, 2, 2},
      {"stopping 2 short", {{0, 10, 10, 18, 10}}, 2, 0, 2},
      {"a unit off, all along", {{0, 10, 11, 20, 11}}, 1, 1, 1},
      // Only points between the ends show how far a bent line strays: its
      // corner 3 from the median, the median's middle 15 / sqrt(34) from it.
      {"bent away in the middle",
       {{1, 10, 10, 15, 13}, {0, 15, 13, 20, 10}},
       15 / std::sqrt(34.0),
       3,
       0},
  };
  // The same median given by 2,001 points: a long one is looked up through cells.
  Median dense;
  for (int i = 0; i <= 2000; ++i) dense.push_back({10 + i * 0.005, 10});
  for (const Median* m : {&median, static_cast<const Median*>(&dense)}) {
    for (const Case& c : cases) {
      const cardtool::StrokeDistances d = cardtool::strokeDistances(*m, c.lines);
      EXPECT_NEAR(d.medianToLines, c.medianToLines, 1e-9) << c.what << ", " << m->size();
      EXPECT_NEAR(d.linesToMedian, c.linesToMedian, 1e-9) << c.what << ", " << m->size();
      EXPECT_NEAR(d.endGap, c.endGap, 1e-9) << c.what << ", " << m->size();
    }
  }
}

// Strokes such as the data have (a few bends, some short as a dot), made up
// from a seed: every stroke's drawing starts and ends within a grid unit of its
// median's ends, the fit tells the distances its lines have, and a character
// that needs no simplifying lies within a unit of its medians both ways.
TEST(MediansToLines, NoStrokeEndRunsOnPastItsMedian) {
  std::mt19937 random(21);
  auto uniform = [&](double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(random);
  };
  int characters = 0, ends = 0;
  for (int c = 0; c < 300; ++c) {
    std::vector<Median> strokes(static_cast<size_t>(1 + c % 12));
    for (Median& median : strokes) {
      GridPoint p{uniform(4, 46), uniform(4, 46)};
      median.push_back(p);
      const int bends = c % 5 == 0 ? 1 : 1 + static_cast<int>(uniform(0, 4));
      const double reach = c % 7 == 0 ? 1.2 : 12;  // now and then a dot
      for (int b = 0; b < bends; ++b) {
        p = {std::clamp(p.x + uniform(-reach, reach), 2.0, 48.0),
             std::clamp(p.y + uniform(-reach, reach), 2.0, 48.0)};
        median.push_back(p);
      }
    }
    const cardtool::LineFit fit = cardtool::fitMedians(strokes);
    expectWellFormed(fit, strokes.size());
    const auto drawn = strokesOf(fit);
    ASSERT_EQ(drawn.size(), strokes.size()) << "character " << c;
    double medianToLines = 0, linesToMedian = 0;
    for (size_t s = 0; s < strokes.size(); ++s) {
      const cardtool::StrokeDistances d = cardtool::strokeDistances(strokes[s], drawn[s]);
      EXPECT_LE(d.endGap, cardtool::LARGEST_END_GAP + 1e-9) << "character " << c << " stroke " << s;
      medianToLines = std::max(medianToLines, d.medianToLines);
      linesToMedian = std::max(linesToMedian, d.linesToMedian);
      ends += 2;
    }
    EXPECT_NEAR(fit.medianToLines, medianToLines, 0.03) << "character " << c;
    EXPECT_NEAR(fit.linesToMedian, linesToMedian, 0.03) << "character " << c;
    EXPECT_LE(fit.endGap, cardtool::LARGEST_END_GAP + 1e-9);
    if (fit.linesWanted <= common::STROKE_LINE_COUNT) {
      EXPECT_LE(fit.largestDistance, 1.0) << "character " << c;
      ++characters;
    }
  }
  EXPECT_GT(characters, 200);
}

// The fit's time grows with the points of a median as n log n at most: a
// stroke written with 200,000 points (a curve sampled finely, with a tremor
// on it) is drawn in well under a second, not minutes.
TEST(MediansToLines, AMedianOfManyPointsTakesTimeInProportion) {
  Median median;
  const int points = 200000;
  for (int i = 0; i < points; ++i) {
    const double t = static_cast<double>(i) / points;
    median.push_back({5 + 40 * t + 0.01 * std::sin(i * 0.9), 25 + 15 * std::sin(6 * t)});
  }
  const auto start = std::chrono::steady_clock::now();
  const cardtool::LineFit fit = cardtool::fitMedians({median});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  expectWellFormed(fit, 1);
  EXPECT_LE(fit.largestDistance, 1.0);
  EXPECT_LT(seconds, 10) << "(under a sanitizer too)";
}

TEST(Readings, SyllablesAreReadInEveryFormTheListsUse) {
  struct Case {
    const char* text;
    bool ok;
    const char* letters;
    int tone;
  };
  const Case cases[] = {
      {"ni3", true, "ni", 3}, {"Hao3", true, "hao", 3}, {"lu:4", true, "lv", 4},
      {"lv4", true, "lv", 4}, {"nǚ", true, "nv", 3},    {"lǘe", true, "lve", 2},
      {"ma", true, "ma", 5},  {"ma5", true, "ma", 5},   {"xx5", false, "", 0},
      {",", false, "", 0},    {"ni3hao", false, "", 0}, {"nǐ3", false, "", 0},
  };
  for (const Case& c : cases) {
    cardtool::Syllable syllable;
    ASSERT_EQ(cardtool::parseSyllable(c.text, syllable), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(syllable.letters, c.letters) << c.text;
      EXPECT_EQ(syllable.tone, c.tone) << c.text;
    }
  }
}

TEST(Readings, TheMarkStandsWherePinYinPutsIt) {
  struct Case {
    const char* letters;
    int tone;
    const char* sound;
    int toneNumber, tonePlace;
  };
  const Case cases[] = {
      {"hao", 3, "HAO", 3, 2},                               // a first
      {"mei", 2, "MEI", 2, 2},                               // then e
      {"gou", 3, "GOU", 3, 2},                               // the o of ou
      {"xiu", 1, "XIU", 1, 3},                               // else the last vowel
      {"gui", 4, "GUI", 4, 3},                               //
      {"zhuang", 4, "ZHUANG", 4, 4}, {"er", 4, "ER", 4, 1},  //
      {"ng", 2, "NG", 2, 1},                                 // no vowel: the first letter
      {"ma", 5, "MA", 5, 0},                                 // neutral: no mark
      {"nv", 3, "NU", 6, 2},    // the mark of its own for the third tone over ü
      {"lv", 5, "LU", 7, 2},    // ü alone: the two dots
      {"lv", 4, "LV", 4, 2},    // other tones over ü: written V
      {"lve", 4, "LUE", 4, 3},  // the mark on the e: lue is no other syllable
  };
  for (const Case& c : cases) {
    const cardtool::SoundOfSyllable sound = cardtool::soundOfSyllable({c.letters, c.tone});
    EXPECT_EQ(sound.letters, c.sound) << c.letters << c.tone;
    EXPECT_EQ(sound.toneNumber, c.toneNumber) << c.letters << c.tone;
    EXPECT_EQ(sound.tonePlace, c.tonePlace) << c.letters << c.tone;
  }
}

TEST(Readings, YaleAndWadeGilesSpellTheSyllablesWhereTheirLettersAllow) {
  struct Case {
    const char* letters;
    int tone;
    const char* yale;
    const char* wade;  // "" when the lesson's letters cannot write it
    int yalePlace;
  };
  const Case cases[] = {
      {"xiao", 3, "SYAU", "HSIAO", 3},
      {"shui", 3, "SHWEI", "SHUI", 4},
      {"ri", 4, "R", "JIH", 1},
      {"zhong", 1, "JUNG", "CHUNG", 2},
      {"guo", 2, "GWO", "KUO", 3},
      {"duo", 1, "DWO", "TO", 3},
      {"qi", 4, "CHI", "CH'I", 3},
      {"xu", 3, "SYU", "HSU", 3},
      {"nv", 3, "NYU", "NU", 3},
      {"jue", 2, "JYWE", "", 4},
      {"lv", 4, "LYU", "", 3},
      {"yue", 5, "YWE", "YUEH", 0},
      {"r", 5, "R", "RH", 0},
      {"zi", 4, "DZ", "TZU", 2},
      {"ge", 4, "GE", "KO", 2},
      {"you", 3, "YOU", "YU", 2},
      {"er", 4, "ER", "ERH", 1},
      {"ye", 3, "YE", "YEH", 2},
      {"ng", 2, "", "", 0},
  };
  for (const Case& c : cases) {
    cardtool::SoundOfSyllable sound;
    const bool yale = cardtool::spellSyllable({c.letters, c.tone}, 'Y', sound);
    EXPECT_EQ(yale ? sound.letters : "", c.yale) << c.letters;
    if (yale) {
      EXPECT_EQ(sound.tonePlace, c.yalePlace) << c.letters;
      EXPECT_EQ(sound.toneNumber, c.tone) << c.letters;
    }
    const bool wade = cardtool::spellSyllable({c.letters, c.tone}, 'W', sound);
    EXPECT_EQ(wade ? sound.letters : "", c.wade) << c.letters;
  }
  // Wade-Giles ü: the U under the marks with the dots.
  const struct {
    const char* letters;
    int tone, toneNumber, tonePlace;
  } dotted[] = {{"nv", 3, 6, 2}, {"xu", 3, 6, 3}, {"yue", 5, 7, 2}, {"xue", 3, 6, 3}};
  for (const auto& d : dotted) {
    cardtool::SoundOfSyllable sound;
    ASSERT_TRUE(cardtool::spellSyllable({d.letters, d.tone}, 'W', sound)) << d.letters;
    EXPECT_EQ(sound.toneNumber, d.toneNumber) << d.letters;
    EXPECT_EQ(sound.tonePlace, d.tonePlace) << d.letters;
  }
}

}  // namespace
