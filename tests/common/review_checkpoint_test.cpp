// The checkpoint beside a review log: the memories from a checkpoint and the
// lines since equal the whole log's replay, whatever happened to the log,
// the checkpoint or the options in between.
#include "common/review_checkpoint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "common/review_statistics.h"
#include "platform/storage/text_log.h"
#include "tests/support/temp_dir.h"
#include "tests/support/time_zone.h"

namespace {

using common::Grade;
using common::ReviewEntry;

constexpr int64_t MINUTE = 60'000;
constexpr int64_t DAY = common::MS_PER_DAY;
// Log times in these tests are offsets from START, so the order of two lines can be read from
// their offsets alone.
constexpr int64_t START = 20458 * DAY + 9 * 3600 * 1000;  // 2026-01-05T09:00:00Z
// The lines of firstDays and laterDays end at most 9 days after START, so at NOW they all lie in
// the past.
constexpr int64_t NOW = START + 30 * DAY;

// Gives a whole log line with its newline, so texts can be joined with +. The card number is both
// the screen and the start of the key: card 2 gives the key 2:CE:0000abcd. An undo names its
// answer by the id, so ids differ within a log unless a case wants a line repeated.
std::string answer(uint64_t id, int64_t time, int card, Grade grade = Grade::good) {
  ReviewEntry e;
  e.id = id;
  e.time_ms = time;
  e.lesson = "FOREIA01.PIN";
  e.screen = card;
  e.card = std::to_string(card) + ":CE:0000abcd";
  e.grade = grade;
  e.choice = grade == Grade::again ? 2 : 1;
  e.answer_ms = 2000;
  return common::encodeReviewEntry(e);
}

// Setting undoes is what makes encodeReviewEntry write the short undo form, with no lesson, card
// or grade. The undone id has to be that of an answer in the log.
std::string undo(uint64_t id, int64_t time, uint64_t undone) {
  ReviewEntry e;
  e.id = id;
  e.time_ms = time;
  e.undoes = undone;
  return common::encodeReviewEntry(e);
}

// Three cards over a few days, a lapse among them.
std::string firstDays() {
  // The times rise from line to line and end at START + 3 days. The cases below depend on that
  // end: a line added with an earlier time is a step back, one with a later time is not.
  std::string text = common::REVIEW_LOG_HEADER;
  text += answer(1, START, 1) + answer(2, START + MINUTE, 2, Grade::again) +
          answer(3, START + 2 * MINUTE, 2) + answer(4, START + DAY, 1, Grade::easy) +
          answer(5, START + DAY + MINUTE, 3, Grade::hard) + answer(6, START + 3 * DAY, 2);
  return text;
}
// Begins at day 5, after firstDays and after the undo lines some cases put at day 4, so appending
// it is no step back in time. Cards 1 and 3 go on from earlier answers; card 4 is new.
std::string laterDays() {
  return answer(20, START + 5 * DAY, 1, Grade::again) + answer(21, START + 5 * DAY + MINUTE, 4) +
         answer(22, START + 6 * DAY, 3) + answer(23, START + 9 * DAY, 1, Grade::hard);
}

common::ScheduleParameters defaults() {
  return common::defaultScheduleParameters();
}

// The expected result, worked out from the first byte of the text without a checkpoint. The calls
// keep this order: readReviewLog fills the reading, orderEntries settles it, memoryOfLog replays
// it.
common::LogMemory wholeReplay(const std::string& text, int64_t now,
                              const common::ScheduleParameters& parameters) {
  common::LogReading reading;
  common::readReviewLog(text, now, reading);
  common::orderEntries(reading);
  return common::memoryOfLog(reading, common::Scheduler(parameters));
}

// The tuple holds references into m, so it may be used only while m lives; expectSame compares two
// of them within one expression.
auto fields(const common::CardMemory& m) {
  return std::tie(m.state, m.stability, m.difficulty, m.due_ms, m.lastReview_ms, m.scheduledDays,
                  m.elapsedDays, m.learningStep, m.reps, m.lapses);
}

// The ASSERT lines leave only this function, so a caller goes on after a failure here.
void expectSame(const common::LogMemory& got, const common::LogMemory& want) {
  // With equal sizes, finding each wanted key below also proves that got has no extra card.
  ASSERT_EQ(got.cards.size(), want.cards.size());
  for (const auto& [key, card] : want.cards) {
    const auto found = got.cards.find(key);
    ASSERT_NE(found, got.cards.end()) << key;
    // The floating-point fields are compared exactly, without a tolerance, so a checkpoint must
    // bring them back from its text with no rounding.
    EXPECT_TRUE(fields(found->second) == fields(card)) << key;
  }
  EXPECT_EQ(got.firstAnswer_ms, want.firstAnswer_ms);
  EXPECT_EQ(got.unusable, want.unusable);
  // What the statistics take of it.
  EXPECT_EQ(got.answers, want.answers);
  // Of recent only quarter is compared here; from_ms is compared separately in the statistics
  // test.
  EXPECT_EQ(got.recent.quarter, want.recent.quarter);
  EXPECT_EQ(std::tie(got.torn, got.junk, got.future, got.backwards, got.undone, got.lastLesson,
                     got.lastGiven, got.lastSelect),
            std::tie(want.torn, want.junk, want.future, want.backwards, want.undone,
                     want.lastLesson, want.lastGiven, want.lastSelect));
}

// What is done to the saved text before it is decoded. In the cases below, any damage must lead to
// the whole replay.
enum class Damage { none, truncated, digit, otherVersion };

// The cases fill the members by position, so their order matters. One that sets nowAfter has to
// spell out parametersAfter and damage before it.
struct Case {
  const char* what;
  std::string before;  // the log when the checkpoint was made
  std::string after;   // the log read now
  bool made;           // a checkpoint can stand for `before`
  // Looked at only when made is true, as the loop leaves a case for which no checkpoint could be
  // made.
  bool used;           // it is brought up to `after` (else: the whole replay)
  common::ScheduleParameters parametersAfter = defaults();
  Damage damage = Damage::none;
  int64_t nowAfter = NOW;
};

TEST(ReviewCheckpoint, CheckpointAndTheLinesSinceEqualTheWholeReplay) {
  const std::string log = firstDays();
  // Three days ahead of NOW, so a reading at NOW counts it as a future line and does not replay
  // it.
  const std::string lineAhead = answer(30, NOW + 3 * DAY, 1);
  common::ScheduleParameters retention = defaults();
  retention.desiredRetention = 0.85;
  common::ScheduleParameters steps = defaults();
  steps.learningSteps_min = {5};
  // One byte within the last line differs and the size stays the same, so the log's length alone
  // cannot tell the two apart.
  std::string otherLog = log;
  otherLog[otherLog.size() - 30] = otherLog[otherLog.size() - 30] == '0' ? '1' : '0';

  // A checkpoint can be carried on when the lines since only follow what it holds. An undo of
  // answer 3, or an answer at day 2 when the log had reached day 3, would change what is already
  // worked in, so used is false. The undo of answer 5 was there before the checkpoint was made, so
  // its effect is in the memories already. With the clock at START, lines the checkpoint has
  // counted lie up to 3 days ahead, and a whole replay would leave those far ahead out.
  const std::vector<Case> cases = {
      {"lines appended", log, log + laterDays(), true, true},
      {"nothing appended", log, log, true, true},
      {"an undo before, lines after", log + undo(7, START + 4 * DAY, 5),
       log + undo(7, START + 4 * DAY, 5) + laterDays(), true, true},
      {"an undo since, of an answer before", log, log + undo(7, START + 4 * DAY, 3) + laterDays(),
       true, false},
      {"a clock set back since", log, log + answer(7, START + 2 * DAY, 3) + laterDays(), true,
       false},
      {"a clock set back before", log + answer(7, START, 3),
       log + answer(7, START, 3) + laterDays(), false, false},
      {"the same line again since", log, log + answer(6, START + 3 * DAY, 2), true, false},
      {"a line far ahead since", log, log + lineAhead + laterDays(), true, false},
      {"a line far ahead before", log + lineAhead, log + lineAhead + laterDays(), false, false},
      {"junk lines before and since", log + "junk\n" + "a\tb\tc\n",
       log + "junk\n" + "a\tb\tc\n" + laterDays() + "more junk\n", true, true},
      {"a torn last line, closed and added to", log + "0000000000000040\t20",
       log + "0000000000000040\t20\n" + laterDays(), true, true},
      {"a torn last line since", log, log + laterDays() + "0000000000000041\t2026", true, true},
      {"a checkpoint of another log", log, otherLog + laterDays(), true, false},
      {"the log shorter", log + laterDays(), log, true, false},
      {"a damaged checkpoint (cut short)", log, log + laterDays(), true, false, defaults(),
       Damage::truncated},
      {"a damaged checkpoint (a digit changed)", log, log + laterDays(), true, false, defaults(),
       Damage::digit},
      {"a checkpoint of another version", log, log + laterDays(), true, false, defaults(),
       Damage::otherVersion},
      {"the retention changed", log, log + laterDays(), true, false, retention},
      {"the learning steps changed", log, log + laterDays(), true, false, steps},
      {"its lines ahead of a clock set back", log, log + laterDays(), true, false, defaults(),
       Damage::none, START},
      {"a byte order mark and CR LF", "\xEF\xBB\xBF" + log,
       "\xEF\xBB\xBF" + log +
           "0000000000000050\t2026-01-12T09:00:00Z\tFOREIA01.PIN\t1\t1:CE:"
           "0000abcd\tC\tE\tgood\t1\t2000\r\n",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    common::LogReading reading;
    common::readReviewLog(c.before, NOW, reading);
    common::orderEntries(reading);
    // Checkpoints are made with the default parameters at NOW; only the later reading uses the
    // case's own clock and parameters.
    const common::LogMemory before = common::memoryOfLog(reading, common::Scheduler(defaults()));
    common::ReviewCheckpoint made;
    ASSERT_EQ(common::makeCheckpoint(c.before, reading, before, defaults(), made), c.made);
    if (!c.made)
      continue;
    std::string saved = common::encodeCheckpoint(made);
    if (c.damage == Damage::truncated)
      saved.resize(saved.size() / 2);
    // Looks for the first hexadecimal floating-point number and flips the lowest bit of the digit
    // after its point, so an 8 becomes a 9. The text keeps its length and shape, and only its
    // content can give the damage away.
    if (c.damage == Damage::digit)
      saved[saved.find("0x1.") + 4] ^= 1;
    // The case counts on the first 1 in the text being the version number.
    if (c.damage == Damage::otherVersion)
      saved[saved.find('1')] = '2';
    common::ReviewCheckpoint checkpoint;
    // The checkpoint is advanced only if it was decoded; a false from either call means that its
    // memories must not be taken.
    const bool used = common::decodeCheckpoint(saved, checkpoint) &&
                      common::advanceCheckpoint(checkpoint, c.after, c.nowAfter, c.parametersAfter);
    EXPECT_EQ(used, c.used);
    const common::LogMemory whole = wholeReplay(c.after, c.nowAfter, c.parametersAfter);
    // A refused checkpoint has no result to compare: the whole replay stands in its place.
    if (!used)
      continue;
    expectSame(checkpoint.memory, whole);
    // Saved and brought up again with more lines, still the same.
    common::ReviewCheckpoint again;
    ASSERT_TRUE(common::decodeCheckpoint(common::encodeCheckpoint(checkpoint), again));
    // Day 20 lies after all lines of the cases that come this far and before NOW. Where the log
    // ends in a torn line, this answer is glued to it and both become one unreadable line; the two
    // ways of reading must agree on that too.
    const std::string more = c.after + answer(99, START + 20 * DAY, 2, Grade::again);
    ASSERT_TRUE(common::advanceCheckpoint(again, more, NOW, c.parametersAfter));
    expectSame(again.memory, wholeReplay(more, NOW, c.parametersAfter));
  }
}

// Replaces the whole file. The stream is a temporary, closed at the end of the statement, so the
// text is on hand for the next read. Binary mode keeps the line ends as given, and with them the
// byte positions a checkpoint relies on.
void write(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// Beside the files: made, used, not used while a conflict copy lies beside
// the log, and its failure to be written changes nothing.
TEST(ReviewCheckpoint, BesideTheLog) {
  testsupport::TempDir folder;
  const std::string log = "FOREIA01.PIN.review.tsv";
  const std::string saved = common::checkpointNameOf(log);
  EXPECT_EQ(saved, "FOREIA01.PIN.review.checkpoint");
  write(log, firstDays());
  const auto want = [&] { return wholeReplay(firstDays() + laterDays(), NOW, defaults()); };

  // The first read finds no checkpoint and leaves one behind, which the read after the append can
  // start from.
  expectSame(common::readLogMemory(log, NOW, defaults()),
             wholeReplay(firstDays(), NOW, defaults()));
  ASSERT_TRUE(std::filesystem::exists(saved));
  write(log, firstDays() + laterDays());
  expectSame(common::readLogMemory(log, NOW, defaults()), want());

  // A conflict copy with an answer of its own: the whole replay of both.
  const std::string copy = "FOREIA01.PIN.review.sync-conflict-20260201-090000-ABCDEFG.tsv";
  // Day 12 is later than the last line of laterDays at day 9, so the expected text can simply have
  // this answer at its end.
  const std::string own = answer(40, START + 12 * DAY, 4, Grade::again);
  write(copy, std::string(common::REVIEW_LOG_HEADER) + own);
  expectSame(common::readLogMemory(log, NOW, defaults()),
             wholeReplay(firstDays() + laterDays() + own, NOW, defaults()));
  std::filesystem::remove(copy);

  // The checkpoint's name taken by a folder: it cannot be written, the memories stand.
  std::filesystem::remove(saved);
  std::filesystem::create_directory(saved);
  expectSame(common::readLogMemory(log, NOW, defaults()), want());
}

// Read from the file, a checkpoint is checked by the last 4 KB of its bytes
// and only the bytes from there on are read. A checkpoint whose memories were
// marked shows whether it was used; either way the memories equal the whole
// replay's when it is not marked.
TEST(ReviewCheckpoint, ReadFromTheLastBytesOfTheLog) {
  testsupport::TempDir folder;
  const std::string log = "FOREIA01.PIN.review.tsv";
  const std::string saved = common::checkpointNameOf(log);
  std::string longLog = common::REVIEW_LOG_HEADER;  // about 20 KB
  // The ids 100 to 299 keep clear of those in laterDays, and the last answer is only 199 minutes
  // after START, so laterDays still follows in time. Every fifth answer is a lapse.
  for (int i = 0; i < 200; ++i)
    longLog += answer(100 + i, START + i * MINUTE, i % 7 + 1, i % 5 ? Grade::good : Grade::again);
  // The last answer (i = 199) is good, so rfind hits the last line. Both grades have four letters,
  // which keeps the size.
  std::string sameSize = longLog;  // a grade in the last 4 KB changed, the size kept
  sameSize.replace(sameSize.rfind("\tgood\t"), 6, "\teasy\t");
  struct FileCase {
    const char* what;
    std::string before, after;
    bool used;
  };
  // In the case shortened by a line, the search starts before the final newline and finds the one
  // that ends the line before it; the cut comes just after that. The 2000 bytes of the next case
  // end well before the last 4 KB of a log of about 20 KB.
  const std::vector<FileCase> cases = {
      {"a long log, lines appended", longLog, longLog + laterDays(), true},
      {"a long log, nothing appended", longLog, longLog, true},
      {"rewritten with the same size, the last 4 KB changed", longLog, sameSize, false},
      {"rewritten with the same size, then lines appended", longLog, sameSize + laterDays(), false},
      {"shortened by a line", longLog,
       longLog.substr(0, longLog.rfind('\n', longLog.size() - 2) + 1), false},
      {"shortened to before the checked bytes", longLog, longLog.substr(0, 2000), false},
      {"emptied", longLog, "", false},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The unmarked pass checks that the memories are right, the marked pass where they came from.
    // Neither can do both, as a mark makes the memories differ from the replay.
    for (const bool marked : {false, true}) {
      // Without this the read below could start from the checkpoint of the pass before.
      std::filesystem::remove(saved);
      write(log, c.before);
      // Called only for the checkpoint it writes; the memories are not needed.
      common::readLogMemory(log, NOW, defaults());
      common::ReviewCheckpoint checkpoint;
      std::string text;
      ASSERT_EQ(platform::readTextFile(saved, text), platform::IO_OK);
      ASSERT_TRUE(common::decodeCheckpoint(text, checkpoint));
      // Above 0, part of the log is left unread. At 0 the cases would say nothing about reading
      // from the last bytes.
      ASSERT_GT(common::checkpointReadFrom(checkpoint), 0u);
      if (marked) {
        // The log has just over 200 answers at most, so no replay can reach 1000 reps on a card.
        // The marked checkpoint is encoded anew, so it decodes like any other.
        checkpoint.memory.cards.begin()->second.reps += 1000;
        write(saved, common::encodeCheckpoint(checkpoint));
      }
      write(log, c.after);
      const common::LogMemory got = common::readLogMemory(log, NOW, defaults());
      const common::LogMemory whole = wholeReplay(c.after, NOW, defaults());
      if (!marked) {
        expectSame(got, whole);
        continue;
      }
      const auto& [key, card] = *checkpoint.memory.cards.begin();
      const auto found = got.cards.find(key);
      // The card may be missing altogether, as after the emptied log, and that too means the
      // checkpoint was not used.
      const bool used = found != got.cards.end() && found->second.reps >= 1000;
      EXPECT_EQ(used, c.used);
    }
  }
}

// The answers the statistics count by day go with the checkpoint: a month and
// more of answers appended since, the statistics of the checkpoint's memories
// are the whole log's, by a day that begins at half past the hour (22:30 UTC;
// the answers ten minutes before and after it).
TEST(ReviewCheckpoint, TheStatisticsOfTheCheckpointAreTheWholeLogs) {
  std::string log = firstDays();
  common::LogReading reading;
  common::readReviewLog(log, NOW, reading);
  common::orderEntries(reading);
  common::ReviewCheckpoint checkpoint;
  ASSERT_TRUE(common::makeCheckpoint(log, reading,
                                     common::memoryOfLog(reading, common::Scheduler(defaults())),
                                     defaults(), checkpoint));
  // Seventeen answers, on days 10 to 58. START is at 09:00 UTC, so 800 minutes later is 22:20 and
  // 820 minutes is 22:40: odd days fall just before the change of day, even days just after it.
  for (int day = 10; day < 60; day += 3)
    log += answer(200 + day, START + day * DAY + (day % 2 ? 800 : 820) * MINUTE, day % 4 + 1,
                  day % 9 ? Grade::good : Grade::again);
  const int64_t now = START + 61 * DAY;
  ASSERT_TRUE(common::advanceCheckpoint(checkpoint, log, now, defaults()));
  const common::LogMemory whole = wholeReplay(log, now, defaults());
  expectSame(checkpoint.memory, whole);
  // expectSame leaves this one out.
  EXPECT_EQ(checkpoint.memory.recent.from_ms, whole.recent.from_ms);

  common::LogReading all;
  common::readReviewLog(log, now, all);
  common::orderEntries(all);
  // In this notation the sign is reversed: -5:30 is five and a half hours ahead of UTC, so 22:30
  // UTC is 04:00 there, the hour given in the rules. The zone has to stay in force for the
  // dayNumber calls below as well.
  const testsupport::TimeZone zone("IST-5:30");
  const common::StatisticsRules rules{{4, true}, 8};
  const common::ReviewStatistics stats =
      common::reviewStatistics(checkpoint.memory, now, {}, rules);
  // Each answer counted on its own day, as replayed one by one.
  std::vector<int> answers(common::STATISTICS_DAYS), inReview(common::STATISTICS_DAYS),
      passed(common::STATISTICS_DAYS);
  const common::Scheduler scheduler(defaults());
  common::CardMemories cards;
  for (const ReviewEntry& e : all.entries) {
    // The first answer of a card creates its memory here, in the state of a new card.
    common::CardMemory& card = cards[e.card];
    const int64_t ago =
        platform::dayNumber(now, rules.day) - platform::dayNumber(e.time_ms, rules.day);
    // Answers outside the days counted are left out of the figures but still replayed below, since
    // later states rest on them.
    if (ago >= 0 && ago < common::STATISTICS_DAYS) {
      // Today is the last element and older days come before it: ago 0 gives STATISTICS_DAYS - 1,
      // ago 1 the one before.
      const size_t day = static_cast<size_t>(common::STATISTICS_DAYS - 1 - ago);
      ++answers[day];
      // The state is the one before this answer, so the counting has to come ahead of
      // replayAnswer: an answer that first brings a card into review is not a review answer
      // itself.
      if (card.state == common::CardState::review) {
        ++inReview[day];
        passed[day] += e.grade != Grade::again;
      }
    }
    card = common::replayAnswer(card, e, scheduler);
  }
  EXPECT_EQ(stats.answersPerDay, answers);
  EXPECT_EQ(stats.reviewAnswersPerDay, inReview);
  EXPECT_EQ(stats.reviewPassedPerDay, passed);
  EXPECT_EQ(stats.answers, static_cast<int>(all.entries.size()));
  // Guards against the comparisons above passing on days that are all empty.
  EXPECT_GT(std::accumulate(answers.begin(), answers.end(), 0), 5);
}

// A log of several files (the devices' own files beside it, a sync tool's
// copy): one checkpoint over them all, brought up to the lines since in every
// file where that is proved the same as the whole replay of them all.
TEST(ReviewCheckpoint, OverTheFilesOfALog) {
  testsupport::TempDir folder;
  const std::string log = "FOREIA01.PIN.review.tsv";
  const std::string laptop = "FOREIA01.PIN.review.device-LAPTOP.tsv";
  const std::string phone = "FOREIA01.PIN.review.device-PHONE.tsv";
  const std::string copy = "FOREIA01.PIN.review.sync-conflict-20260201-090000-ABCDEFG.tsv";
  const std::string header = common::REVIEW_LOG_HEADER;
  // The laptop's and the phone's answers are at day 4, after the log's last at day 3, with ids of
  // their own, so the three files together hold no line twice.
  const std::string laptopDays = header + answer(60, START + 4 * DAY, 1) +
                                 answer(61, START + 4 * DAY + MINUTE, 2, Grade::again);
  const std::string phoneDays = header + answer(70, START + 4 * DAY + 30 * MINUTE, 3);
  const std::string later = answer(80, START + 10 * DAY, 2);
  using Files = std::map<std::string, std::string>;
  const Files before = {{log, firstDays()}, {laptop, laptopDays}, {phone, phoneDays}};
  struct FilesCase {
    const char* what;
    Files before, after;
    bool used;
  };
  // What counts is the time of the new lines against all that the checkpoint covers, not the file
  // they are in. A new file with an answer at day 10 can be added, one with an answer at day 2
  // cannot, as that answer belongs before others already replayed. A line that two files have both
  // gained since counts once.
  const std::vector<FilesCase> cases = {
      {"lines appended to two files",
       before,
       {{log, firstDays()},
        {laptop, laptopDays + laterDays()},
        {phone, phoneDays + answer(90, START + 9 * DAY + MINUTE, 3)}},
       true},
      {"a new device's file",
       before,
       {{log, firstDays()},
        {laptop, laptopDays},
        {phone, phoneDays},
        {"FOREIA01.PIN.review.device-TABLET.tsv", header + later}},
       true},
      {"a new file with an answer from before",
       before,
       {{log, firstDays()},
        {laptop, laptopDays},
        {phone, phoneDays},
        {"FOREIA01.PIN.review.device-TABLET.tsv", header + answer(91, START + 2 * DAY, 1)}},
       false},
      {"the same line since in two files",
       before,
       {{log, firstDays() + later}, {laptop, laptopDays + later}, {phone, phoneDays}},
       true},
      {"two files' lines since at the same time",
       before,
       {{log, firstDays() + later},
        {laptop, laptopDays + answer(81, START + 10 * DAY, 3, Grade::again)},
        {phone, phoneDays}},
       true},
      {"a file gone", before, {{log, firstDays()}, {laptop, laptopDays}}, false},
      {"a file changed at its end",
       before,
       {{log, firstDays()}, {laptop, laptopDays}, {phone, header + answer(70, START, 3)}},
       false},
  };
  for (const FilesCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool marked : {false, true}) {
      // Empties the current folder, the checkpoint included, so no file of the case before is read
      // as part of this log.
      for (const auto& entry : std::filesystem::directory_iterator("."))
        std::filesystem::remove(entry.path());
      for (const auto& [name, text] : c.before) write(name, text);
      common::readLogMemory(log, NOW, defaults());
      common::ReviewCheckpoint checkpoint;
      std::string text;
      ASSERT_EQ(platform::readTextFile(common::checkpointNameOf(log), text), platform::IO_OK);
      ASSERT_TRUE(common::decodeCheckpoint(text, checkpoint));
      // The checkpoint keeps one record for each file of the log, three here.
      ASSERT_EQ(checkpoint.files.size(), c.before.size());
      if (marked) {
        checkpoint.memory.cards.begin()->second.reps += 1000;
        write(common::checkpointNameOf(log), common::encodeCheckpoint(checkpoint));
      }
      // Writing the new files would not take away one that is missing from them, so the old ones
      // go first. The checkpoint stays.
      for (const auto& [name, _] : c.before) std::filesystem::remove(name);
      std::string all;
      for (const auto& [name, text] : c.after) write(name, text);
      const common::LogMemory got = common::readLogMemory(log, NOW, defaults());
      if (!marked) {
        common::LogReading reading;
        // All files go into one reading, so that a line found in two of them is seen as a double.
        // The folder part of the name is cut off, as c.after is keyed by bare names; at would
        // throw for a file that is not in the case.
        for (const std::string& name : platform::filesBeside(log, common::isReviewLogCopy))
          common::readReviewLog(c.after.at(name.substr(name.rfind('/') + 1)), NOW, reading);
        common::orderEntries(reading);
        expectSame(got, common::memoryOfLog(reading, common::Scheduler(defaults())));
        continue;
      }
      const auto& [key, card] = *checkpoint.memory.cards.begin();
      const auto found = got.cards.find(key);
      // These logs hold only a few answers to a card, so 1000 reps can only come from the marked
      // checkpoint.
      EXPECT_EQ(found != got.cards.end() && found->second.reps >= 1000, c.used);
    }
  }
  // A sync tool's copy holds the log's lines again: no checkpoint stands for
  // the two (a line read twice), the whole replay every time.
  for (const auto& entry : std::filesystem::directory_iterator("."))
    std::filesystem::remove(entry.path());
  write(log, firstDays());
  write(copy, firstDays() + later);
  common::readLogMemory(log, NOW, defaults());
  EXPECT_FALSE(std::filesystem::exists(common::checkpointNameOf(log)));
}

}  // namespace
