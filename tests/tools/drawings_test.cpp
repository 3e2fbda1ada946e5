// The drawings of every character of the open stroke data (when ./dev data has
// fetched them; skipped otherwise): how near their medians they lie, both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/character_import.h"
#include "tools/data_file.h"
#include "tools/stroke_lines.h"

namespace {

// Where ./dev data puts the stroke files.
std::filesystem::path strokeFolder() {
  std::filesystem::path data;
  if (const char* set = std::getenv("FLASHCARDS_DATA"); set != nullptr && *set != '\0')
    data = set;
  else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache != '\0')
    data = std::filesystem::path(cache) / "flashcards/data";
  else if (const char* home = std::getenv("HOME"); home != nullptr)
    data = std::filesystem::path(home) / ".cache/flashcards/data";
  return data / "hanzi-writer-data";
}

TEST(OpenDataDrawings, AlmostAllLieWithinAUnitOfTheirMediansBothWaysAndNoneRunsOnPastThem) {
  const std::filesystem::path folder = strokeFolder();
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error))
    GTEST_SKIP() << folder << " is not there (./dev data fetches it)";
  int drawings = 0, within = 0;
  double farthest = 0, endGap = 0;
  std::string farthestOne;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() != ".json" ||
        std::all_of(stem.begin(), stem.end(), [](char c) { return c >= 0; }))
      continue;  // not named after a character (package.json)
    std::vector<uint8_t> bytes;
    ASSERT_EQ(cardtool::readWholeFile(entry.path().string(), bytes), platform::IO_OK)
        << entry.path();
    std::vector<cardtool::Median> medians;
    std::string why;
    // Every file of the data is read whole: no point lies outside the box.
    ASSERT_TRUE(cardtool::mediansOfText(std::string(bytes.begin(), bytes.end()), medians, why))
        << entry.path() << ": " << why;
    const cardtool::LineFit fit = cardtool::fitMedians(medians);
    ++drawings;
    within += fit.largestDistance <= 1;
    if (fit.largestDistance > farthest) {
      farthest = fit.largestDistance;
      farthestOne = entry.path().stem().string();
    }
    endGap = std::max(endGap, fit.endGap);
  }
  ASSERT_GT(drawings, 9000);
  EXPECT_GE(within, drawings * 0.99) << within << " of " << drawings;
  EXPECT_LE(farthest, 1.5) << farthestOne;
  EXPECT_LE(endGap, cardtool::LARGEST_END_GAP + 1e-9);
}

}  // namespace
