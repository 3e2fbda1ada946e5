// Writing a character stroke by stroke: the strokes of a record, the rules of
// the matcher, and a simulated hand over the starter characters and over the
// hundred most common characters of the open data (when ./dev data has
// fetched them): written with at most one miss, refused when wrong.
#include "trainer/stroke_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "tools/character_import.h"
#include "tools/data_file.h"

using trainer::GridPoint;
using trainer::StrokePath;
using trainer::StrokeVerdict;

namespace {

common::StrokeLine line(uint8_t part, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  return common::StrokeLine{part, x1, y1, x2, y2};
}

TEST(RecordStrokes, LinesAreGroupedByTheirStrokePartAndUnusedLinesPassedOver) {
  common::CharacterRecord record = common::newCharacter();
  record.lines[0] = line(1, 10, 10, 40, 10);  // goes on
  record.lines[1] = line(0, 40, 10, 35, 20);  // ends the first stroke
  record.lines[3] = line(0, 20, 5, 20, 45);   // after an unused line
  record.lines[5] = line(1, 5, 30, 45, 30);   // a last line that goes on into nothing
  const std::vector<StrokePath> strokes = trainer::recordStrokes(record);
  ASSERT_EQ(strokes.size(), 3u);
  ASSERT_EQ(strokes[0].size(), 3u);  // the joint once, not twice
  EXPECT_EQ(strokes[0][2].x, 35);
  EXPECT_EQ(strokes[1].size(), 2u);
  EXPECT_EQ(strokes[2].size(), 2u);
}

StrokePath straight(double x1, double y1, double x2, double y2, int points = 12) {
  StrokePath path;
  for (int i = 0; i < points; ++i) {
    const double t = static_cast<double>(i) / (points - 1);
    path.push_back({x1 + t * (x2 - x1), y1 + t * (y2 - y1)});
  }
  return path;
}

// 十 and a hook: a horizontal, a vertical, then a stroke right and down.
const std::vector<StrokePath> STROKES = {
    {{5, 25}, {45, 25}},
    {{25, 5}, {25, 45}},
    {{10, 35}, {40, 35}, {36, 45}},
};

TEST(MatchStroke, EachRuleRefusesItsOwnFault) {
  const struct {
    const char* what;
    StrokePath drawn;
    size_t next;
    StrokeVerdict verdict;
  } cases[] = {
      {"the stroke as it is", straight(5, 25, 45, 25), 0, StrokeVerdict::matched},
      {"a wobbly beginner's",
       {{7, 27}, {15, 23}, {25, 27}, {35, 23}, {43, 26}},
       0,
       StrokeVerdict::matched},
      {"a tap", {{25, 25}, {25.5, 25}}, 0, StrokeVerdict::tooShort},
      {"elsewhere", straight(5, 5, 45, 5), 0, StrokeVerdict::wrongPlace},
      {"backwards", straight(45, 25, 5, 25), 0, StrokeVerdict::backwards},
      {"there and back", {{5, 25}, {40, 25}, {10, 25}, {42, 25}}, 0, StrokeVerdict::wrongShape},
      {"a scribble along it",
       {{5, 25}, {45, 25}, {5, 25}, {45, 25}, {5, 25}, {45, 25}, {5, 25}, {45, 25}},
       0,
       StrokeVerdict::wrongWay},
      {"a bow between the ends", {{5, 25}, {25, 10}, {45, 25}}, 0, StrokeVerdict::wrongShape},
      {"the vertical before the horizontal", straight(25, 5, 25, 45), 0, StrokeVerdict::wrongPlace},
      {"the hook without its hook", straight(10, 35, 40, 35), 2, StrokeVerdict::wrongPlace},
      {"an S between the vertical's ends",
       {{25, 5}, {35, 15}, {15, 35}, {25, 45}},
       1,
       StrokeVerdict::wrongShape},

      {"the hook", {{10, 35}, {25, 35}, {40, 35}, {37, 43}, {36, 45}}, 2, StrokeVerdict::matched},
  };
  for (const auto& c : cases) {
    const trainer::StrokeMatch match = trainer::matchStroke(c.drawn, STROKES, c.next);
    EXPECT_EQ(match.verdict, c.verdict)
        << c.what << " (mean " << match.meanDistance << ", shape " << match.shapeDistance << ")";
  }
}

TEST(MatchStroke, AStrokeThatFitsALaterOneBetterIsRefusedForTheOrder) {
  // Two strokes that run the same way three units apart, the lower one drawn first.
  const std::vector<StrokePath> two = {{{10, 21}, {40, 21}}, {{9, 24}, {41, 24}}};
  EXPECT_EQ(trainer::matchStroke(straight(9, 24, 41, 24), two, 0).verdict,
            StrokeVerdict::laterStroke);
  EXPECT_TRUE(trainer::matchStroke(straight(10, 21, 40, 21), two, 0).matched());
  EXPECT_TRUE(trainer::matchStroke(straight(9, 24, 41, 24), two, 1).matched());
}

TEST(WritingGrade, MissesAndTimeGiveTheGrade) {
  using common::Grade;
  const struct {
    int misses, strokes;
    int64_t ms;
    bool skipped;
    Grade grade;
  } cases[] = {
      {0, 4, 6000, false, Grade::easy},  {0, 4, 6001, false, Grade::good},
      {1, 4, 1000, false, Grade::hard},  {2, 4, 1000, false, Grade::hard},
      {3, 4, 1000, false, Grade::again}, {0, 4, 1000, true, Grade::again},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trainer::writingGrade(c.misses, c.strokes, c.ms, c.skipped), c.grade)
        << c.misses << " " << c.ms;
}

// ---- a simulated hand ----------------------------------------------------

// How a person's hand differs from the drawing: the figures the notes state.
struct Hand {
  double scale = 0.10;     // the whole character: up to 10 % larger or smaller each way
  double turn_deg = 5;     // turned by up to 5 degrees
  double shift = 1.5;      // moved by up to 1.5 grid units each way
  double wobble = 2.0;     // smooth noise along each stroke, up to 2 grid units
  double overshoot = 1.5;  // each end run on or stopped short by up to 1.5 units
  double spacing = 1.0;    // a point every grid unit (a finger's speed, a frame apart)
  double pixel = 1.0 / 3;  // on the screen: 3 pixels a grid unit
};

class Writer {
 public:
  explicit Writer(unsigned seed, Hand hand = {}) : random_(seed), hand_(hand) {}

  // The character's warp, drawn afresh for each character.
  void newCharacter() {
    sx_ = 1 + uniform(-hand_.scale, hand_.scale);
    sy_ = 1 + uniform(-hand_.scale, hand_.scale);
    angle_ = uniform(-hand_.turn_deg, hand_.turn_deg) * M_PI / 180;
    dx_ = uniform(-hand_.shift, hand_.shift);
    dy_ = uniform(-hand_.shift, hand_.shift);
  }

  // One stroke along a median, as the hand draws it.
  StrokePath write(const StrokePath& median) {
    StrokePath path = median;
    if (path.size() == 1)
      path.push_back(path.front());
    extend(path, true);
    extend(path, false);
    double length = 0;
    for (size_t i = 1; i < path.size(); ++i)
      length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    const int count = std::max(2, static_cast<int>(length / hand_.spacing) + 1);
    const double a1 = uniform(0, hand_.wobble * 0.6), a2 = uniform(0, hand_.wobble * 0.4);
    const double f1 = uniform(0.5, 1.5), f2 = uniform(1.5, 3), p1 = uniform(0, 6.3),
                 p2 = uniform(0, 6.3), q1 = uniform(0, 6.3), q2 = uniform(0, 6.3);
    StrokePath out;
    for (int k = 0; k < count; ++k) {
      const double t = count == 1 ? 0 : static_cast<double>(k) / (count - 1);
      GridPoint p = along(path, t * length);
      p.x += a1 * std::sin(2 * M_PI * f1 * t + p1) + a2 * std::sin(2 * M_PI * f2 * t + p2);
      p.y += a1 * std::sin(2 * M_PI * f1 * t + q1) + a2 * std::sin(2 * M_PI * f2 * t + q2);
      out.push_back(onScreen(warped(p)));
    }
    return out;
  }

 private:
  double uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }

  GridPoint warped(GridPoint p) const {
    const double x = (p.x - 25) * sx_, y = (p.y - 25) * sy_;
    return {25 + dx_ + std::cos(angle_) * x - std::sin(angle_) * y,
            25 + dy_ + std::sin(angle_) * x + std::cos(angle_) * y};
  }

  GridPoint onScreen(GridPoint p) const {
    return {std::round(p.x / hand_.pixel) * hand_.pixel,
            std::round(p.y / hand_.pixel) * hand_.pixel};
  }

  // Runs the end on or cuts it short along its last piece.
  void extend(StrokePath& path, bool atEnd) {
    const GridPoint a = atEnd ? path[path.size() - 2] : path[1];
    GridPoint& b = atEnd ? path.back() : path.front();
    const double piece = std::hypot(b.x - a.x, b.y - a.y);
    if (piece < 1e-9)
      return;
    const double by = std::max(uniform(-hand_.overshoot, hand_.overshoot), -piece * 0.5);
    b = {b.x + (b.x - a.x) / piece * by, b.y + (b.y - a.y) / piece * by};
  }

  static GridPoint along(const StrokePath& path, double at) {
    for (size_t i = 1; i < path.size(); ++i) {
      const double piece = std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
      if (at <= piece || i == path.size() - 1) {
        const double t = piece > 0 ? std::clamp(at / piece, 0.0, 1.0) : 0;
        return {path[i - 1].x + t * (path[i].x - path[i - 1].x),
                path[i - 1].y + t * (path[i].y - path[i - 1].y)};
      }
      at -= piece;
    }
    return path.back();
  }

  std::mt19937 random_;
  Hand hand_;
  double sx_ = 1, sy_ = 1, angle_ = 0, dx_ = 0, dy_ = 0;
};

// How often each rule refused a stroke of the simulated hand, by verdict.
int refusedBy[8] = {};

// Writes the character: each stroke again until it matches (at most 4 tries,
// as a hint would come then); returns the misses.
int misses(Writer& writer, const std::vector<StrokePath>& medians,
           const std::vector<StrokePath>& strokes) {
  writer.newCharacter();
  int missed = 0;
  for (size_t s = 0; s < strokes.size(); ++s) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      const trainer::StrokeMatch match = trainer::matchStroke(writer.write(medians[s]), strokes, s);
      if (match.matched())
        break;
      ++refusedBy[static_cast<int>(match.verdict)];
      ++missed;
    }
  }
  return missed;
}

// Whether the strokes, offered in this order, are all taken: one try each.
bool taken(Writer& writer, const std::vector<StrokePath>& offered,
           const std::vector<StrokePath>& strokes) {
  writer.newCharacter();
  for (size_t s = 0; s < strokes.size(); ++s) {
    if (s >= offered.size() ||
        !trainer::matchStroke(writer.write(offered[s]), strokes, s).matched())
      return false;
  }
  return true;
}

std::filesystem::path dataFolder() {
  if (const char* set = std::getenv("FLASHCARDS_DATA"); set != nullptr && *set != '\0')
    return set;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache != '\0')
    return std::filesystem::path(cache) / "flashcards/data";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / ".cache/flashcards/data";
}

struct Character {
  std::string form;
  std::vector<StrokePath> medians;  // the hand follows these
  std::vector<StrokePath> strokes;  // the record's, matched against
};

std::vector<Character> commonCharacters(int count, std::string& skip) {
  const std::filesystem::path folder = dataFolder();
  std::error_code failed;
  if (!std::filesystem::is_directory(folder / "hanzi-writer-data", failed)) {
    skip = folder.string() + " is not there (./dev data fetches it)";
    return {};
  }
  cardtool::CharacterData data;
  std::string error;
  if (!cardtool::loadCharacterData(cardtool::sourcesUnder(folder.string()), data, error)) {
    skip = error;
    return {};
  }
  std::vector<int> numbers;
  for (int n = 1; n <= count; ++n) numbers.push_back(n);
  std::vector<cardtool::ImportedCharacter> imported;
  std::vector<std::string> why;
  cardtool::importCharacters(data, numbers, imported, why);
  std::vector<Character> characters;
  for (size_t i = 0; i < imported.size(); ++i) {
    if (!why[i].empty() || !imported[i].shortFit.allStrokes)
      continue;
    std::vector<uint8_t> bytes;
    const std::string file = data.strokeFolder + "/" + imported[i].shortForm + ".json";
    std::vector<cardtool::Median> medians;
    if (cardtool::readWholeFile(file, bytes) != platform::IO_OK ||
        !cardtool::mediansOfText(std::string(bytes.begin(), bytes.end()), medians, error))
      continue;
    Character c;
    c.form = imported[i].shortForm;
    for (const cardtool::Median& median : medians) {
      StrokePath path;
      for (const cardtool::GridPoint& p : median) path.push_back({p.x, p.y});
      c.medians.push_back(path);
    }
    c.strokes = trainer::recordStrokes(imported[i].shortRecord);
    if (c.strokes.size() == c.medians.size())
      characters.push_back(std::move(c));
  }
  return characters;
}

TEST(SimulatedHand, TheHundredMostCommonCharactersAreWrittenAndWrongStrokesRefused) {
  std::string skip;
  const std::vector<Character> characters = commonCharacters(100, skip);
  if (characters.empty())
    GTEST_SKIP() << skip;
  ASSERT_GE(characters.size(), 95u);
  Writer writer(2027);
  int written = 0, strokesDrawn = 0, totalMisses = 0;
  std::string failedOnes;
  for (const Character& c : characters) {
    const int m = misses(writer, c.medians, c.strokes);
    written += m <= 1;
    totalMisses += m;
    strokesDrawn += static_cast<int>(c.strokes.size());
    if (m > 1)
      failedOnes += " " + c.form + "(" + std::to_string(m) + ")";
  }
  // Wrong: another character's strokes, these strokes last to first, each
  // stroke drawn backwards in its place.
  int wrongCharacter = 0, wrongOrder = 0, multiStroke = 0, backwards = 0, backwardsTried = 0;
  int otherStrokes = 0, otherStrokesTried = 0, swaps = 0, swapsTried = 0;
  for (size_t i = 0; i < characters.size(); ++i) {
    const Character& c = characters[i];
    const Character& other = characters[(i + 1) % characters.size()];
    wrongCharacter += !taken(writer, other.medians, c.strokes);
    if (c.strokes.size() > 1) {
      ++multiStroke;
      std::vector<StrokePath> reversedOrder(c.medians.rbegin(), c.medians.rend());
      wrongOrder += !taken(writer, reversedOrder, c.strokes);
    }
    writer.newCharacter();
    for (size_t s = 0; s < c.strokes.size(); ++s) {
      StrokePath back(c.medians[s].rbegin(), c.medians[s].rend());
      ++backwardsTried;
      backwards += !trainer::matchStroke(writer.write(back), c.strokes, s).matched();
      // Stroke by stroke, for the figures: the other character's stroke in
      // its place, and the next stroke before this one.
      if (s < other.medians.size()) {
        ++otherStrokesTried;
        otherStrokes +=
            !trainer::matchStroke(writer.write(other.medians[s]), c.strokes, s).matched();
      }
      if (s + 1 < c.strokes.size()) {
        ++swapsTried;
        swaps += !trainer::matchStroke(writer.write(c.medians[s + 1]), c.strokes, s).matched();
      }
    }
  }
  std::printf("misses by rule (short, place, backwards, way, shape, length, order):");
  for (int v = 1; v < 8; ++v) std::printf(" %d", refusedBy[v]);
  std::printf("\n");
  // The same hand twice as rough, for the margin.
  Writer rough(99, Hand{0.2, 10, 3, 4, 3, 1.0, 1.0 / 3});
  int roughWritten = 0;
  for (const Character& c : characters) roughWritten += misses(rough, c.medians, c.strokes) <= 1;
  const double n = static_cast<double>(characters.size());
  std::printf(
      "simulated hand: %d of %zu characters with at most one miss (%.1f %%), %d misses in %d "
      "strokes;\nrefused: another character %.1f %%, strokes last to first %.1f %%, each stroke "
      "backwards %.1f %% of %d\nnot written with at most one miss:%s\n",
      written, characters.size(), 100 * written / n, totalMisses, strokesDrawn,
      100 * wrongCharacter / n, 100.0 * wrongOrder / multiStroke,
      100.0 * backwards / backwardsTried, backwardsTried, failedOnes.c_str());
  std::printf(
      "stroke by stroke: another character's stroke in its place refused %.1f %% of %d, the next "
      "stroke before this one %.1f %% of %d;\ntwice as rough a hand: %d characters with at most "
      "one miss\n",
      100.0 * otherStrokes / otherStrokesTried, otherStrokesTried, 100.0 * swaps / swapsTried,
      swapsTried, roughWritten);
  EXPECT_GE(written, 0.95 * n);
  EXPECT_GE(wrongCharacter, 0.99 * n);
  EXPECT_GE(wrongOrder, 0.99 * multiStroke);
  EXPECT_GE(backwards, 0.99 * backwardsTried);
}

TEST(SimulatedHand, AStrokeIsMatchedWithinAMillisecond) {
  // The most work a record can give: its forty lines as twenty strokes all
  // alike, so that every stroke still to come is judged in full as well.
  const std::vector<StrokePath> strokes(20, StrokePath{{5, 5}, {45, 45}, {5, 45}});
  const StrokePath zigzag = strokes.front();
  Writer writer(7);
  writer.newCharacter();
  const StrokePath drawn = writer.write(zigzag);
  // The quickest of many rounds: what the matcher takes, not what a busy
  // machine lends it.
  double each_ms = 1e9;
  for (int r = 0; r < 50; ++r) {
    const auto start = std::chrono::steady_clock::now();
    (void)trainer::matchStroke(drawn, strokes, 0);
    each_ms = std::min(
        each_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::printf("a stroke matched against 20 strokes of 40 lines: %.3f ms\n", each_ms);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizers' build runs several times slower
  EXPECT_LT(each_ms, 1.0);
#endif
}

}  // namespace
