// The review log with the real TIBREN: two of them answering at once on one
// folder lose no answer and double none; each answer is on the disk before
// the next question is drawn, so a program killed in the middle of a test
// leaves every answer it took; the data tool finds the log whole afterwards.
#include "common/review_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/reliability/process_support.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

#ifndef CARDTOOL_PATH
#error "CARDTOOL_PATH must name the data tool"
#endif

namespace {

namespace fs = std::filesystem;
// Searched for in the traces; the tests take each occurrence as one question drawn, so its count
// can be held against the answers in the log.
const char* const QUESTION = "select  correct answer  or  Quit";
const char* const LOG = "FOREIA01.PIN.review.tsv";

std::string binary(const std::string& program) {
  return std::string(RELIABILITY_BIN_DIR) + "/" + program;
}

// A missing file reads as empty text, since the tests look at the trace and the log while the
// program may not have created them yet.
std::string textOf(const fs::path& file) {
  if (!fs::exists(file))
    return "";
  const reliability::Bytes bytes = testsupport::readFileBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// No log is put here, so every entry found later was written by the programs the test started.
void starterFolder(const fs::path& folder) {
  fs::create_directories(folder);
  for (const char* name : {"FOREIA01.PIN", "SHORT.FRM"})
    testsupport::writeFileBytes(folder / name, reliability::starterFile(name));
}

// The log's answers, each line checked whole.
common::LogReading readLog(const fs::path& folder) {
  common::LogReading reading;
  common::readReviewLog(textOf(folder / LOG), INT64_MAX / 2, reading);
  common::orderEntries(reading);
  return reading;
}

// The questions drawn, summed over all traces, are the measure: the log must hold as many entries,
// as many distinct ids, and one line more.
TEST(ReviewLogProcesses, TwoTrainersAnsweringAtOnceLoseNoAnswer) {
  testsupport::TempDir dir;
  const fs::path folder = fs::current_path() / "data";
  starterFolder(folder);
  int asked = 0;
  for (int day = 0; day < 4; ++day) {
    // Both take the test on the same day: the same due and new screens.
    std::vector<reliability::Child> children;
    for (int side = 0; side < 2; ++side) {
      const std::string trace = (fs::current_path() / ("trace" + std::to_string(side))).string();
      // Without this a run that wrote no trace would have the questions of the day before counted
      // again.
      fs::remove(trace);
      const std::string keys = "B" + std::string(20, side ? '2' : '1') + std::string(20, 'N') + "Q";
      // Both are started before either is waited for, so that their writes to the log can overlap.
      // The seeds run from 0 to 7, a different one for each run.
      children.push_back(reliability::startProgram(
          binary("tibren"),
          {"--review", "--review-clock", "2026-01-0" + std::to_string(5 + day) + "T09:00:00Z",
           "--headless", "--skip-title", "--seed", std::to_string(day * 2 + side), "--keys", keys,
           "--trace", trace},
          folder.string(), (fs::current_path() / "log.txt").string()));
    }
    for (int side = 0; side < 2; ++side) {
      const reliability::Ending ending =
          reliability::waitFor(children[static_cast<size_t>(side)], 60);
      EXPECT_EQ(ending.exitCode, 0) << "day " << day << " side " << side;
      asked += count(textOf("trace" + std::to_string(side)), QUESTION);
    }
  }
  const std::string text = textOf(folder / LOG);
  const common::LogReading reading = readLog(folder);
  // Keeps the equalities below from holding trivially, as 0 entries for 0 questions would.
  EXPECT_GT(asked, 20);
  EXPECT_EQ(static_cast<int>(reading.entries.size()), asked);
  EXPECT_EQ(count(text, "\n"), asked + 1);  // and the first line
  EXPECT_EQ(reading.junk + reading.torn + reading.duplicates + reading.backwards, 0)
      << "junk " << reading.junk << " torn " << reading.torn << " doubled " << reading.duplicates
      << " set back " << reading.backwards << ":\n"
      << text;
  // A set drops repeats, so two answers sharing an id would leave it smaller than the number
  // asked.
  std::set<uint64_t> ids;
  for (const common::ReviewEntry& e : reading.entries) ids.insert(e.id);
  EXPECT_EQ(static_cast<int>(ids.size()), asked);
  // The date given lies after the review clocks of all four days, 5 to 8 January.
  const std::string check = std::string(CARDTOOL_PATH) + " check '" + (folder / LOG).string() +
                            "' --now 2026-02-01 > /dev/null";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST(ReviewLogProcesses, EveryAnswerIsOnTheDiskBeforeTheNextQuestionAndSurvivesAKill) {
  testsupport::TempDir dir;
  const fs::path folder = fs::current_path() / "data";
  starterFolder(folder);
  const fs::path trace = fs::current_path() / "trace";
  // Keys go through a pipe one at a time, so the program cannot run ahead of the test: it gets no
  // key for a question until the log has been looked at.
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  reliability::Child child = reliability::startProgram(
      binary("tibren"),
      {"--review", "--review-clock", "2026-01-05T09:00:00Z", "--headless", "--skip-title",
       "--keys-stdin", "--trace", trace.string()},
      folder.string(), (fs::current_path() / "log.txt").string(), input[0]);
  ::close(input[0]);
  ASSERT_EQ(::write(input[1], "B", 1), 1);
  constexpr int ANSWERS = 6;
  // One deadline for all seven questions together, not 60 seconds for each.
  const double until = reliability::secondsNow() + 60;
  reliability::Ending ending;
  for (int q = 1; q <= ANSWERS + 1; ++q) {
    // Question q on the screen: the q - 1 answers before it are in the log.
    bool shown = false;
    // Also stops when the program has ended, so an early exit fails at once below instead of using
    // up the time.
    while (!shown && reliability::secondsNow() < until && !reliability::hasEnded(child, ending)) {
      shown = count(textOf(trace), QUESTION) >= q;
      if (!shown)
        reliability::sleepMicroseconds(2000);
    }
    ASSERT_TRUE(shown) << "question " << q << " was never asked";
    // The key for question q is not sent yet, so the count is exact: none at question 1, three at
    // question 4.
    EXPECT_EQ(static_cast<int>(readLog(folder).entries.size()), q - 1) << "at question " << q;
    // Question 7 is only waited for, never answered: its appearance is what shows that answer 6
    // should be in the log.
    if (q <= ANSWERS) {
      ASSERT_EQ(::write(input[1], q % 2 ? "1" : "3", 1), 1);
    }
  }
  // SIGKILL gives the program no chance to write anything on its way out, so the six entries read
  // next were already written while it ran.
  reliability::killNow(child);
  ::close(input[1]);
  const common::LogReading reading = readLog(folder);
  EXPECT_EQ(static_cast<int>(reading.entries.size()), ANSWERS);
  EXPECT_EQ(reading.junk + reading.torn, 0);
  const std::string check = std::string(CARDTOOL_PATH) + " check '" + (folder / LOG).string() +
                            "' --now 2026-02-01 > /dev/null";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

}  // namespace
