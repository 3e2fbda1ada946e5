// The data tool's review-log commands: stats (table and plots), merge-log and
// the check of a log, run in process in a fresh folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/lesson_file.h"
#include "common/review_checkpoint.h"
#include "common/review_log.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/cardtool_run.h"
#include "tools/cardtool.h"

namespace {

using common::Grade;
// Builds small review logs with known answers, runs the tool's commands on them in process, and
// compares exit codes, printed text and written files with results worked out by hand. The helpers
// make lesson screens and encoded log lines, and the fixture combines them into one lesson with
// six answers. The tests then vary that log by cutting, copying or extending its text. Times are
// counted from one fixed Monday and most runs are given a fixed --now, so those expected dates and
// card states do not depend on the clock.
constexpr int64_t DAY = common::MS_PER_DAY;
constexpr int64_t MONDAY_9 = 20458 * DAY + 9 * 3600 * 1000;  // 2026-01-05T09:00:00Z

using testsupport::cardtool;
using testsupport::ToolRun;

// The number also goes into the first meaning, so screens with different numbers teach different
// words and their cards can be told apart. The other fields stay as clearLessonScreen leaves them.
common::LessonScreen lessonScreen(int number) {
  common::LessonScreen s;
  common::clearLessonScreen(s);
  s.screenNumber = static_cast<int16_t>(number);
  s.meaning[0].assign("word " + std::to_string(number));
  return s;
}

// Encodes one answer as log text, ending in a newline, which the tests rely on when they join
// lines or cut the log at line ends. The lesson name is fixed here, so a test that wants another
// lesson has to replace it in the result. An Again answer records choice 2, other grades choice 1.
std::string line(uint64_t id, int64_t time, const common::LessonScreen& screen, Grade grade) {
  common::ReviewEntry e;
  e.id = id;
  e.time_ms = time;
  e.lesson = "FOREIA01.PIN";
  e.screen = screen.screenNumber;
  e.card = common::cardKey(screen, 'C', 'E');
  e.grade = grade;
  e.choice = grade == Grade::again ? 2 : 1;
  return common::encodeReviewEntry(e);
}

// Replaces a file of that name. Binary mode keeps each newline as one byte, and the temporary
// stream closes at the end of the statement, so the text is in the file before the tool reads it.
void write(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, so a caller sees a missing output as a
// failed comparison.
std::string contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Screens 1..3; answers on three days, screen 2 forgotten on the last.
struct LoggedLesson {
  // Declared first, so the folder is set up before the constructor body writes files by relative
  // name.
  testsupport::TempDir dir;
  std::vector<common::LessonScreen> screens{lessonScreen(1), lessonScreen(2), lessonScreen(3)};
  // The answers without the header, so that tests can cut and extend them before putting the
  // header in front.
  std::string log;
  LoggedLesson() {
    testsupport::writeLessonFile("FOREIA01.PIN", screens, true);
    uint64_t id = 1;
    // Ids run from 1 to 6 in time order. Each day screen 1 is answered at 09:00:00 and screen 2
    // one second later; id 6, on the third day, is the one Again.
    for (int day = 0; day < 3; ++day)
      for (int k = 0; k < 2; ++k)
        log += line(id++, MONDAY_9 + day * DAY + k * 1000, screens[static_cast<size_t>(k)],
                    day == 2 && k == 1 ? Grade::again : Grade::good);
    write("FOREIA01.PIN.review.tsv", common::REVIEW_LOG_HEADER + log);
  }
};

TEST(ReviewCommands, StatsPrintsTheTableAndWritesBothPlots) {
  LoggedLesson f;
  const ToolRun run = cardtool({"stats", "FOREIA01.PIN.review.tsv", "--lesson", "FOREIA01.PIN",
                                "--now=2026-01-07T18:00:00Z", "--plots", "plots"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("6 answers\n"), std::string::npos) << run.out;
  // Screen 3 never asked: new; screen 1 in review; screen 2 relearning.
  EXPECT_NE(run.out.find("cards: new 1, learning 0, review 1, relearning 1"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("2026-01-05        2          0         0               -"),
            std::string::npos)
      << run.out;
  // One of the third day's two answers was Again, so the share is 1 / 2 = 0.500. The first day's
  // row shows a dash in that column.
  EXPECT_NE(run.out.find("2026-01-07        2          2         1           0.500"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("plots: plots.png, plots.svg"), std::string::npos);
  const std::string png = contents("plots.png");
  // Bytes up to index 23 are read below, so a shorter file must stop the test here.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // IHDR stores width and height as four bytes with the highest first, in bytes 16 to 19 and 20 to
  // 23. Only the lowest byte of each is compared: 320 % 256 is 64.
  EXPECT_EQ(static_cast<unsigned char>(png[19]), 320 % 256);  // IHDR width 320
  EXPECT_EQ(static_cast<unsigned char>(png[23]), 200);        // height 200
  const std::string svg = contents("plots.svg");
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("Relearning 1"), std::string::npos);
  // The plots never go over an input.
  EXPECT_EQ(cardtool({"stats", "x.tsv.png", "--plots", "x.tsv"}).code, 2);
}

// Stats reads a log through the checkpoint the trainer left beside it (and
// writes none itself); the logs of several lessons count each lesson's cards
// apart, copies of one lesson as one; the steps are the trainer's options.
TEST(ReviewCommands, StatsThroughTheCheckpointOverLessonsWithTheSteps) {
  LoggedLesson f;
  const std::vector<std::string> args = {"stats", "FOREIA01.PIN.review.tsv",
                                         "--now=2026-01-07T18:00:00Z", "--plots", "plots"};
  const ToolRun alone = cardtool(args);
  ASSERT_EQ(alone.code, 0) << alone.err;
  EXPECT_FALSE(std::filesystem::exists("FOREIA01.PIN.review.checkpoint"));
  // Called for its side effect: reading the log this way leaves the checkpoint file, which the
  // next stats run must use without changing its output.
  common::readLogMemory("FOREIA01.PIN.review.tsv", MONDAY_9 + 2 * DAY,
                        common::defaultScheduleParameters());
  ASSERT_TRUE(std::filesystem::exists("FOREIA01.PIN.review.checkpoint"));
  EXPECT_EQ(cardtool(args).out, alone.out);

  // Another lesson whose first screen has the same key (the same word), and a
  // copy of the first lesson's log under another name.
  std::string other;
  for (int day = 0; day < 3; ++day) {
    std::string l = line(100 + day, MONDAY_9 + day * DAY + 5000, f.screens[0],
                         day == 2 ? Grade::again : Grade::good);
    // Both names are 12 characters long, and only the lesson name changes; the card key stays that
    // of the first lesson's screen 1.
    other += l.replace(l.find("FOREIA01.PIN"), 12, "FOREIA02.PIN");
  }
  write("FOREIA02.PIN.review.tsv", common::REVIEW_LOG_HEADER + other);
  write("copy.tsv", common::REVIEW_LOG_HEADER + f.log);
  const ToolRun two =
      cardtool({"stats", "FOREIA01.PIN.review.tsv", "FOREIA02.PIN.review.tsv", "copy.tsv",
                "--now=2026-01-07T18:00:00Z", "--leech-after", "1", "--plots", "plots"});
  ASSERT_EQ(two.code, 0) << two.err;
  // Six answers of the first lesson and three of the second; the copy repeats the first six and
  // adds none.
  EXPECT_NE(two.out.find("9 answers\n"), std::string::npos) << two.out;
  // Screen 1 of the first lesson is in review, while its screen 2 and the second lesson's card
  // were forgotten last. Without --lesson the unanswered screen 3 is unknown, so new is 0 here.
  EXPECT_NE(two.out.find("cards: new 0, learning 0, review 1, relearning 2"), std::string::npos)
      << two.out;
  // With --leech-after 1 a single lapse is enough to be listed, and the lesson name in front keeps
  // equal keys of two lessons apart.
  EXPECT_NE(two.out.find(": FOREIA01.PIN/" + common::cardKey(f.screens[1], 'C', 'E') +
                         " FOREIA02.PIN/" + common::cardKey(f.screens[0], 'C', 'E') + "\n"),
            std::string::npos)
      << two.out;
  EXPECT_EQ(cardtool({"stats", "FOREIA01.PIN.review.tsv", "FOREIA02.PIN.review.tsv", "--lesson",
                      "FOREIA01.PIN"})
                .code,
            2);

  // Without learning steps a new card answered Good goes to review at once.
  write("FOREIA03.PIN.review.tsv",
        common::REVIEW_LOG_HEADER + line(300, MONDAY_9, f.screens[2], Grade::good));
  const auto cardsLine = [](const std::string& out) { return out.substr(out.find("cards:")); };
  // The time is one minute after the only answer, so the card is still in learning under the
  // default steps. The same log with no steps must show it in review.
  const std::vector<std::string> newCard = {"stats", "FOREIA03.PIN.review.tsv",
                                            "--now=2026-01-05T09:01:00Z", "--plots", "plots"};
  EXPECT_EQ(cardsLine(cardtool(newCard).out).rfind("cards: new 0, learning 1,", 0), 0u);
  std::vector<std::string> noSteps = newCard;
  noSteps.insert(noSteps.end(), {"--learning-steps", "none"});
  EXPECT_EQ(cardsLine(cardtool(noSteps).out).rfind("cards: new 0, learning 0, review 1,", 0), 0u);
  const ToolRun bad = cardtool({"stats", "FOREIA03.PIN.review.tsv", "--relearning-steps", "10"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--relearning-steps needs steps such as 1m,10m"), std::string::npos)
      << bad.err;
}

TEST(ReviewCommands, MergeLogIsTheUnionInTimeOrder) {
  LoggedLesson f;
  // Two machines: each has the first day, then answers of its own.
  std::string home = f.log.substr(0, f.log.find("\n", f.log.find("\n") + 1) + 1);
  // Copied before either side gets its own answer, so the first two lines are the same in both.
  // Neither file is given a header, yet the merged file must start with one.
  std::string work = home;
  home += line(100, MONDAY_9 + 5 * DAY, f.screens[2], Grade::good);
  // The later id has the earlier time and stands in the second file, so neither id order nor
  // argument order would give the expected result.
  work += line(200, MONDAY_9 + 4 * DAY, f.screens[0], Grade::good);
  write("home.tsv", home);
  write("FOREIA01.PIN.review.sync-conflict-20260110-090000-ABCDEFG.tsv", work);
  const ToolRun run = cardtool({"merge-log", "home.tsv",
                                "FOREIA01.PIN.review.sync-conflict-20260110-090000-ABCDEFG.tsv",
                                "-o", "merged.tsv", "--now", "2026-01-20"});
  ASSERT_EQ(run.code, 0) << run.err;
  // Two shared answers plus one from each side make 4; the two shared lines are the ones met
  // twice.
  EXPECT_EQ(run.out, "merged.tsv: 4 answers from 2 logs, 2 lines met twice\n");
  const std::string merged = contents("merged.tsv");
  EXPECT_EQ(merged, std::string(common::REVIEW_LOG_HEADER) +
                        f.log.substr(0, home.find("\n", home.find("\n") + 1) + 1) +
                        line(200, MONDAY_9 + 4 * DAY, f.screens[0], Grade::good) +
                        line(100, MONDAY_9 + 5 * DAY, f.screens[2], Grade::good));
  EXPECT_EQ(cardtool({"merge-log", "home.tsv", "-o", "home.tsv"}).code, 2);
  EXPECT_EQ(cardtool({"merge-log", "home.tsv", "work.tsv"}).code, 2);  // where to?
  // "-o -" is standard output, and what was done goes with the messages.
  const ToolRun toOutput = cardtool(
      {"merge-log", "home.tsv", "FOREIA01.PIN.review.sync-conflict-20260110-090000-ABCDEFG.tsv",
       "-o", "-", "--now", "2026-01-20"});
  ASSERT_EQ(toOutput.code, 0) << toOutput.err;
  // Standard output must hold just the log, byte for byte as in merged.tsv, so the summary goes to
  // the error stream.
  EXPECT_EQ(toOutput.out, merged);
  EXPECT_EQ(toOutput.err, "standard output: 4 answers from 2 logs, 2 lines met twice\n");
  EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST(ReviewCommands, CheckReportsWhatTheTrainerSkips) {
  LoggedLesson f;
  EXPECT_EQ(cardtool({"check", "FOREIA01.PIN.review.tsv"}).out,
            "FOREIA01.PIN.review.tsv: review log of 6 answers, no findings\n");
  common::LessonScreen gone = lessonScreen(9);
  write("FOREIA01.PIN.review.tsv",
        common::REVIEW_LOG_HEADER + f.log + "not a line\n" +
            line(50, MONDAY_9 + 3 * DAY, gone, Grade::good) +
            line(51, MONDAY_9 + 900 * DAY, f.screens[0], Grade::good) +
            line(52, MONDAY_9 + 3 * DAY + 1000, f.screens[0], Grade::good).substr(0, 20));
  const ToolRun run = cardtool({"check", "FOREIA01.PIN.review.tsv", "--now", "2026-01-20"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out,
            "FOREIA01.PIN.review.tsv: line 8: not a line of the log (wrong number of fields)\n"
            "FOREIA01.PIN.review.tsv: line 10: its time is more than a day ahead\n"
            "FOREIA01.PIN.review.tsv: line 11: the last line is torn (cut short)\n"
            "FOREIA01.PIN.review.tsv: 1 card is no longer in FOREIA01.PIN (a screen removed or "
            "changed); answers to them count for nothing\n");
}

// The devices' own files beside the log (TIBREN --device) are the log too:
// stats and check read them with it, or alone when no device wrote the log.
TEST(ReviewCommands, TheDevicesOwnFilesAreReadWithTheLog) {
  LoggedLesson f;
  const std::string header = common::REVIEW_LOG_HEADER;
  // The offset just past the third newline: the first part holds three answers and the rest three,
  // so the split falls between the two answers of the second day.
  const size_t half = f.log.find("\n", f.log.find("\n", f.log.find("\n") + 1) + 1) + 1;
  const std::string device = "FOREIA01.PIN.review.device-PHONE.tsv";
  const std::vector<std::string> stats = {"stats",        "FOREIA01.PIN.review.tsv",    "--lesson",
                                          "FOREIA01.PIN", "--now=2026-01-07T18:00:00Z", "--plots",
                                          "plots"};
  const std::string whole = cardtool(stats).out;
  // First the answers are divided between the log and the device file; then the log is absent and
  // the device file holds all six. Both must print what the single log printed.
  for (const bool logToo : {true, false}) {
    SCOPED_TRACE(logToo);
    std::filesystem::remove("FOREIA01.PIN.review.tsv");
    if (logToo)
      write("FOREIA01.PIN.review.tsv", header + f.log.substr(0, half));
    write(device, header + (logToo ? f.log.substr(half) : f.log));
    EXPECT_EQ(cardtool(stats).out, whole);
    EXPECT_EQ(cardtool({"check", "FOREIA01.PIN.review.tsv"}).out,
              "FOREIA01.PIN.review.tsv: review log of 6 answers, no findings\n");
  }
  write(device, header + f.log + "torn");
  EXPECT_EQ(
      cardtool({"check", "FOREIA01.PIN.review.tsv"}).out,
      "FOREIA01.PIN.review.tsv: line 8 of " + device + ": the last line is torn (cut short)\n");
  // Nothing else joins: another lesson's device file, a missing log alone.
  std::filesystem::remove(device);
  // The answers inside still name FOREIA01.PIN, but the file name belongs to another lesson, so
  // check finds nothing to read and ends with 2.
  write("FOREIA02.PIN.review.device-PHONE.tsv", header + f.log);
  EXPECT_EQ(cardtool({"check", "FOREIA01.PIN.review.tsv"}).code, 2);
}

}  // namespace
