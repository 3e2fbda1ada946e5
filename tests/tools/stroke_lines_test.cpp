// Medians to lines, and the readings and tone places of the dictionary.
#include "tools/stroke_lines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/dictionary.h"
#include "tools/romanization.h"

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
      {"xiao", 3, "SYAU", "HSIAO", 3}, {"shui", 3, "SHWEI", "SHUI", 4},
      {"ri", 4, "R", "JIH", 1},        {"zhong", 1, "JUNG", "CHUNG", 2},
      {"guo", 2, "GWO", "KUO", 3},     {"duo", 1, "DWO", "TO", 3},
      {"qi", 4, "CHI", "CH'I", 3},     {"xu", 3, "SYU", "", 3},
      {"nv", 3, "NYU", "", 3},         {"jue", 2, "JYWE", "", 4},
      {"zi", 4, "DZ", "TZU", 2},       {"ge", 4, "GE", "KO", 2},
      {"you", 3, "YOU", "YU", 2},      {"er", 4, "ER", "ERH", 1},
      {"ye", 3, "YE", "YEH", 2},       {"ng", 2, "", "", 0},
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
}

TEST(Readings, TheMostCommonReadingAndLongFormComeFromEveryWordOfTheCharacter) {
  const std::string text =
      "# a comment\n"
      "了 了 [le5] /(completed action marker)/\n"
      "了 了 [liao3] /to finish/\n"
      "了解 了解 [liao3 jie3] /to understand/\n"
      "為了 为了 [wei4 le5] /in order to/\n"
      "除了 除了 [chu2 le5] /besides/\n"
      "乾 干 [gan1] /dry/\n"
      "幹 干 [gan4] /to do/\n"
      "幹部 干部 [gan4 bu4] /cadre/\n"
      "幹活 干活 [gan4 huo2] /to work/\n"
      "A型 A型 [A xing2] /type A/\n"
      "not an entry\n";
  cardtool::Dictionary dictionary;
  std::string error;
  ASSERT_TRUE(cardtool::parseDictionary(text, dictionary, error)) << error;
  EXPECT_EQ(dictionary.entries.size(), 10u);
  const auto facts = cardtool::characterFacts(dictionary);
  EXPECT_EQ(facts.at("了").reading, (cardtool::Syllable{"le", 5}));
  EXPECT_EQ(facts.at("了").traditional, "了");
  EXPECT_EQ(facts.at("干").reading, (cardtool::Syllable{"gan", 4}));
  EXPECT_EQ(facts.at("干").traditional, "幹");
  EXPECT_EQ(facts.at("为").reading, (cardtool::Syllable{"wei", 4}));
  EXPECT_EQ(facts.at("为").traditional, "為");
  // A word with a letter in it gives its characters no reading.
  EXPECT_EQ(facts.at("型").words, 1);
  EXPECT_FALSE(facts.at("型").known);
  // The dictionary file is also read when it comes wrapped as a script module.
  EXPECT_EQ(cardtool::unwrappedText("module.exports = `a\nb`;"), "a\nb");
}

}  // namespace
