// The review log's lines, its reading (torn, junk, future, backwards and
// doubled lines), the names of its sync copies, the card keys and the
// figures worked out of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/review_plan.h"
#include "common/review_statistics.h"

namespace {

using common::Grade;
using common::ReviewEntry;

constexpr int64_t DAY = common::MS_PER_DAY;
// 2026-01-05T09:00:00Z
constexpr int64_t MONDAY_9 = 20458 * DAY + 9 * 3600 * 1000;

// The id is read as hex, so "000000000000000a" gives 10. The screen number comes from the front of
// the card key, because std::stoi stops at the first character that is no digit: "7:CE:89abcdef"
// gives 7. A key that doesn't start with a number would throw, so the test cards all start with
// one.
ReviewEntry entry(const std::string& id, int64_t time, const std::string& card,
                  Grade grade = Grade::good) {
  ReviewEntry e;
  e.id = std::stoull(id, nullptr, 16);
  e.time_ms = time;
  e.lesson = "FOREIA01.PIN";
  e.screen = std::stoi(card);
  e.card = card;
  e.given = 'C';
  e.select = 'E';
  e.grade = grade;
  // A failed answer carries choice 3 and any other grade choice 1; both are values the decoder
  // accepts, unlike the 5 among the malformed lines.
  e.choice = grade == Grade::again ? 3 : 1;
  e.answer_ms = 2500;
  return e;
}

// The encoded line brings its own newline, so the tests build a whole log by joining these
// strings.
std::string line(const ReviewEntry& e) {
  return common::encodeReviewEntry(e);
}

TEST(ReviewLog, LinesRoundTripAndTimesAreUtc) {
  ReviewEntry e = entry("0123456789abcdef", MONDAY_9 + 123, "7:CE:89abcdef", Grade::hard);
  e.lesson = "ODD\tNAME";  // a tab inside a field cannot part the fields
  const std::string text = line(e);
  EXPECT_EQ(
      text,
      "0123456789abcdef\t2026-01-05T09:00:00.123Z\tODD NAME\t7\t7:CE:89abcdef\tC\tE\thard\t1\t"
      "2500\n");
  // The decoder takes a line without its newline, so the last character is cut off before the text
  // goes back in.
  ReviewEntry back;
  ASSERT_TRUE(common::decodeReviewEntry(text.substr(0, text.size() - 1), back));
  EXPECT_EQ(back.time_ms, e.time_ms);
  EXPECT_EQ(back.lesson, "ODD NAME");
  EXPECT_EQ(back.grade, Grade::hard);
  EXPECT_EQ(back.card, e.card);
  EXPECT_EQ(common::formatUtcTime(0), "1970-01-01T00:00:00.000Z");
  // 29 * 60000 ms is 29 minutes past nine; the minute format drops seconds and milliseconds and
  // puts a blank where the full format has a T.
  EXPECT_EQ(common::formatUtcMinute(MONDAY_9 + 29 * 60000), "2026-01-05 09:29");
  int64_t ms = 0;
  // 2024 is a leap year, so 29 February must parse; formatting the result again shows that no day
  // or millisecond was lost on the way.
  EXPECT_TRUE(common::parseUtcTime("2024-02-29T23:59:59.999Z", ms));
  EXPECT_EQ(common::formatUtcTime(ms), "2024-02-29T23:59:59.999Z");
}

TEST(ReviewLog, RefusesEveryMalformedLine) {
  // The sound line must decode first. After the first two, every line below differs from it in one
  // place, so a refusal can only come from that place. An answer time of 0 is still valid here,
  // while -3 is not.
  const std::string good =
      "0123456789abcdef\t2026-01-05T09:00:00.123Z\tL.PIN\t7\t7:CE:1\tC\tE\tgood\t1\t0";
  ReviewEntry e;
  ASSERT_TRUE(common::decodeReviewEntry(good, e));
  // Among the faults are ten fields made nine or eleven, an id in capitals or one digit short, a
  // 31 April, a blank for the T, an unknown side X, a grade with a capital, choice 5 and an empty
  // lesson name.
  const char* bad[] = {
      "",
      "garbage",
      "0123456789abcdef\t2026-01-05T09:00:00.123Z\tL.PIN\t7\t7:CE:1\tC\tE\tgood\t1",  // 9 fields
      "0123456789abcdef\t2026-01-05T09:00:00.123Z\tL.PIN\t7\t7:CE:1\tC\tE\tgood\t1\t0\tx",
      "0123456789ABCDEF\t2026-01-05T09:00:00.123Z\tL.PIN\t7\t7:CE:1\tC\tE\tgood\t1\t0",  // case
      "0123456789abcde\t2026-01-05T09:00:00.123Z\tL.PIN\t7\t7:CE:1\tC\tE\tgood\t1\t0",
      "0123456789abcdef\t2026-04-31T09:00:00.123Z\tL.PIN\t7\t7:CE:1\tC\tE\tgood\t1\t0",
      "0123456789abcdef\t2026-01-05 09:00:00.123Z\tL.PIN\t7\t7:CE:1\tC\tE\tgood\t1\t0",
      "0123456789abcdef\t2026-01-05T09:00:00.123Z\tL.PIN\tseven\t7:CE:1\tC\tE\tgood\t1\t0",
      "0123456789abcdef\t2026-01-05T09:00:00.123Z\tL.PIN\t7\t7:CE:1\tX\tE\tgood\t1\t0",
      "0123456789abcdef\t2026-01-05T09:00:00.123Z\tL.PIN\t7\t7:CE:1\tC\tE\tGood\t1\t0",
      "0123456789abcdef\t2026-01-05T09:00:00.123Z\tL.PIN\t7\t7:CE:1\tC\tE\tgood\t5\t0",
      "0123456789abcdef\t2026-01-05T09:00:00.123Z\tL.PIN\t7\t7:CE:1\tC\tE\tgood\t1\t-3",
      "0123456789abcdef\t2026-01-05T09:00:00.123Z\t\t7\t7:CE:1\tC\tE\tgood\t1\t0",
  };
  for (const char* text : bad) EXPECT_FALSE(common::decodeReviewEntry(text, e)) << text;
}

// Torn, unreadable and far-ahead lines are counted and listed by number; a
// line from a clock set back is counted and kept in its place.
TEST(ReviewLog, ReadingSkipsAndCountsWhatCannotBeTrusted) {
  const ReviewEntry a = entry("000000000000000a", MONDAY_9, "1:CE:1");
  const ReviewEntry b = entry("000000000000000b", MONDAY_9 + 5000, "2:CE:2", Grade::again);
  const ReviewEntry future = entry("000000000000000c", MONDAY_9 + 3 * DAY, "1:CE:1");
  const ReviewEntry back = entry("000000000000000d", MONDAY_9 - 3600 * 1000, "2:CE:2");
  const ReviewEntry c = entry("000000000000000e", MONDAY_9 + 9000, "1:CE:1");
  std::string text = common::REVIEW_LOG_HEADER + line(a) + "# a note\n" + "junk\n" + line(b) +
                     "\n" + line(future) + line(back) + line(a) + line(c);
  text += line(entry("000000000000000f", MONDAY_9 + 10000, "3:CE:3")).substr(0, 30);  // torn
  common::LogReading reading;
  common::readReviewLog(text, MONDAY_9 + 60000, reading);
  common::orderEntries(reading);
  std::vector<uint64_t> ids;
  for (const ReviewEntry& e : reading.entries) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<uint64_t>{0xa, 0xb, 0xd, 0xe}));
  std::vector<int64_t> badLines;
  for (const common::BadLine& bad : reading.bad) badLines.push_back(bad.line);
  EXPECT_EQ(badLines, (std::vector<int64_t>{4, 7, 11}));
  EXPECT_EQ(reading.torn, 1);
  EXPECT_EQ(reading.junk, 1);
  EXPECT_EQ(reading.future, 1);
  EXPECT_EQ(reading.backwards, 1);
  EXPECT_EQ(reading.duplicates, 1);
  EXPECT_EQ(reading.lines, 8);  // notes and empty lines left out
  // A second copy of the same lines adds nothing: copies merge by union.
  common::readReviewLog(line(c) + line(b), MONDAY_9 + 60000, reading);
  common::orderEntries(reading);
  EXPECT_EQ(reading.entries.size(), 4u);
  EXPECT_EQ(reading.duplicates, 3);
}

TEST(ReviewLog, TwoFoldersAnsweringApartMergeIntoTheScheduleOfOne) {
  // Each folder saw half the answers; the merge is the log of one that saw all.
  std::vector<ReviewEntry> all;
  for (int day = 0; day < 20; ++day)
    for (int card = 1; card <= 3; ++card)
      all.push_back(entry(std::string(13, '0') + std::to_string(100 + day * 3 + card),
                          MONDAY_9 + day * DAY + card * 60000, std::to_string(card) + ":CE:0",
                          (day + card) % 4 == 0 ? Grade::again : Grade::good));
  std::string home, work, whole;
  for (size_t i = 0; i < all.size(); ++i) {
    (i % 3 == 0 ? home : work) += line(all[i]);
    whole += line(all[i]);
  }
  const int64_t now = MONDAY_9 + 30 * DAY;
  common::LogReading merged;
  common::readReviewLog(work, now, merged);
  common::readReviewLog(home, now, merged);
  common::readReviewLog(whole, now, merged);  // and once more, as a sync tool's copy
  common::orderEntries(merged);
  common::LogReading one;
  common::readReviewLog(whole, now, one);
  const common::Scheduler scheduler;
  const auto a = common::replayLog(merged.entries, scheduler);
  const auto b = common::replayLog(one.entries, scheduler);
  ASSERT_EQ(a.size(), 3u);
  for (const auto& [key, card] : b) {
    EXPECT_EQ(a.at(key).due_ms, card.due_ms);
    EXPECT_EQ(a.at(key).stability, card.stability);
    EXPECT_EQ(a.at(key).reps, 20);
  }
  EXPECT_EQ(common::mergedLogText(merged), common::REVIEW_LOG_HEADER + whole);
}

// Whatever a clock did, no good answer is lost: every one is replayed in the
// order it was given, and a merge keeps every line.
TEST(ReviewLog, AClockSetWrongLosesNoAnswer) {
  struct Case {
    const char* what;
    std::vector<int64_t> offsets;  // each answer's time, from MONDAY_9
  };
  const int64_t H = 3600 * 1000;
  const Case cases[] = {
      // A session with the clock 3 hours ahead, then 7 answers with the right one.
      {"3 hours ahead, then right", {3 * H, 3 * H + 10, 3 * H + 20, 10, 20, 30, 40, 50, 60, 70}},
      // One line copied in from a machine 20 hours ahead, then 13 answers.
      {"one line 20 hours ahead",
       {0, 20 * H, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130}},
      // A clock set back a day in the middle.
      {"a day back", {DAY, DAY + 10, 0, 10, 20}},
  };
  const common::Scheduler scheduler;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (size_t i = 0; i < c.offsets.size(); ++i)
      text += line(entry(std::string(12, '0') + std::to_string(1000 + i), MONDAY_9 + c.offsets[i],
                         std::to_string(i % 3) + ":CE:0"));
    common::LogReading reading;
    common::readReviewLog(text, MONDAY_9 + 2 * DAY, reading);
    common::orderEntries(reading);
    ASSERT_EQ(reading.entries.size(), c.offsets.size());
    for (size_t i = 0; i < c.offsets.size(); ++i)  // in the order given
      EXPECT_EQ(reading.entries[i].time_ms, MONDAY_9 + c.offsets[i]);
    EXPECT_EQ(common::mergedLogText(reading), common::REVIEW_LOG_HEADER + text);
    // Every answer counts: each card has all its answers, never earlier than
    // the one before.
    const auto memory = common::replayLog(reading.entries, scheduler);
    int reps = 0;
    for (const auto& [key, card] : memory) reps += card.reps;
    EXPECT_EQ(reps, static_cast<int>(c.offsets.size()));
  }
  // A line far ahead is kept and reported, not replayed, and hides nothing.
  std::string text = line(entry("00000000000000a1", MONDAY_9, "1:CE:0")) +
                     line(entry("00000000000000a2", MONDAY_9 + 30 * DAY, "1:CE:0")) +
                     line(entry("00000000000000a3", MONDAY_9 + 10, "2:CE:0"));
  common::LogReading reading;
  common::readReviewLog(text, MONDAY_9 + 60000, reading);
  common::orderEntries(reading);
  EXPECT_EQ(reading.entries.size(), 2u);
  EXPECT_EQ(reading.future, 1);
  EXPECT_EQ(reading.backwards, 0);
  EXPECT_EQ(common::mergedLogText(reading), common::REVIEW_LOG_HEADER + text);
}

// A byte order mark, CR LF line ends and times without milliseconds.
TEST(ReviewLog, ReadsWhatOtherEditorsWrite) {
  std::string text = std::string("\xEF\xBB\xBF") + common::REVIEW_LOG_HEADER;
  text.insert(text.size() - 1, "\r");
  text += "0123456789abcdef\t2026-01-05T09:00:00Z\tL.PIN\t7\t7:CE:1\tC\tE\tgood\t1\t0\r\n";
  text += line(entry("00000000000000b1", MONDAY_9 + 5, "1:CE:0"));
  common::LogReading reading;
  common::readReviewLog(text, MONDAY_9 + 60000, reading);
  common::orderEntries(reading);
  ASSERT_EQ(reading.entries.size(), 2u);
  EXPECT_EQ(reading.entries[0].time_ms, MONDAY_9);
  EXPECT_EQ(reading.lines, 2);
  EXPECT_EQ(reading.junk, 0);
}

// An undo line takes its answer back: the schedule is as if it had never been
// given, and the merge keeps both lines.
TEST(ReviewLog, AnUndoTakesItsAnswerBack) {
  const ReviewEntry first = entry("00000000000000c1", MONDAY_9, "1:CE:0");
  const ReviewEntry wrong = entry("00000000000000c2", MONDAY_9 + 60000, "1:CE:0", Grade::again);
  ReviewEntry undo;
  undo.id = 0xc3;
  undo.time_ms = MONDAY_9 + 65000;
  undo.undoes = wrong.id;
  EXPECT_EQ(line(undo), "00000000000000c3\t2026-01-05T09:01:05.000Z\tundo\t00000000000000c2\n");
  const std::string text = line(first) + line(wrong) + line(undo);
  common::LogReading reading, without;
  common::readReviewLog(text, MONDAY_9 + DAY, reading);
  common::orderEntries(reading);
  common::readReviewLog(line(first), MONDAY_9 + DAY, without);
  common::orderEntries(without);
  EXPECT_EQ(reading.undone, 1);
  const common::Scheduler scheduler;
  const auto a = common::replayLog(reading.entries, scheduler);
  const auto b = common::replayLog(without.entries, scheduler);
  EXPECT_EQ(a.at("1:CE:0").due_ms, b.at("1:CE:0").due_ms);
  EXPECT_EQ(a.at("1:CE:0").reps, 1);
  EXPECT_EQ(common::mergedLogText(reading), common::REVIEW_LOG_HEADER + text);
  ReviewEntry back;
  EXPECT_FALSE(
      common::decodeReviewEntry("00000000000000c3\t2026-01-05T09:01:05.000Z\tundo\t0", back));
}

TEST(ReviewLog, NamesOfTheLogAndOfItsSyncCopies) {
  EXPECT_EQ(common::reviewLogName("FOREIA01.PIN   "), "FOREIA01.PIN.review.tsv");
  const std::string log = "FOREIA01.PIN.review.tsv";
  struct Case {
    const char* name;
    bool belongs;
  };
  const Case cases[] = {
      {"FOREIA01.PIN.review.tsv", true},
      {"FOREIA01.PIN.review.sync-conflict-20261220-180509-ABCDEFG.tsv", true},
      {"FOREIA01.PIN.review (conflicted copy 2026-12-20 180509).tsv", true},
      {"FOREIA01.PIN.REVIEW.TSV", true},  // as the page's upload names it
      {"foreia01.pin.review.sync-conflict-20261220-180509-ABCDEFG.TSV", true},
      {"FOREIA01.PIN", false},
      {"FOREIA02.PIN.review.tsv", false},
      {"FOREIA01.PIN.review.tsv.tmp", false},
      {"FOREIA01.PIN.reviewx.tsv", false},
      // The devices' own files (TIBREN --device) and their copies are the log too.
      {"FOREIA01.PIN.review.device-LAPTOP.tsv", true},
      {"FOREIA01.PIN.review.DEVICE-phone2.TSV", true},
      {"FOREIA01.PIN.review.device-LAPTOP.sync-conflict-20261220-180509-ABCDEFG.tsv", true},
      {"FOREIA01.PIN.review.device-.tsv", false},
      {"FOREIA01.PIN.review.device-LAP.TOP.tsv", false},
      {"FOREIA01.PIN.review.device-ABCDEFGHIJKLMNOPQ.tsv", false},  // 17 letters
      {"FOREIA02.PIN.review.device-LAPTOP.tsv", false},
  };
  for (const Case& c : cases) EXPECT_EQ(common::isReviewLogCopy(log, c.name), c.belongs) << c.name;
}

TEST(ReviewLog, CardKeysFollowTheWordNotItsAlternatives) {
  common::LessonScreen screen;
  common::clearLessonScreen(screen);
  screen.screenNumber = 12;
  screen.meaning[0].assign("to learn                 ");
  screen.characterNumber[0][0] = 1234;
  const std::string key = common::cardKey(screen, 'C', 'R');
  // The key is the screen number, the two sides asked and eight more characters: 6 + 8 = 14.
  EXPECT_EQ(key.substr(0, 6), "12:CR:");
  EXPECT_EQ(key.size(), 14u);
  EXPECT_NE(common::cardKey(screen, 'R', 'C'), key);
  common::LessonScreen other = screen;
  // Only an alternative meaning changes, and the key must hold; otherwise editing a wrong answer
  // would cut a card off from its history.
  other.meaning[2].assign("a wrong one              ");
  EXPECT_EQ(common::cardKey(other, 'C', 'R'), key);
  other.characterNumber[0][0] = 1235;
  EXPECT_NE(common::cardKey(other, 'C', 'R'), key);
  // Going back to the first screen makes the screen number the only difference.
  other = screen;
  other.screenNumber = 13;
  EXPECT_NE(common::cardKey(other, 'C', 'R'), key);
}

TEST(ReviewLog, APlanAsksTheLeastRecalledFirstThenNewCardsUpToTheLimit) {
  const common::Scheduler scheduler;
  common::CardMemories memory;
  // Card a reviewed long ago, card b lately: both due a week on, a the more forgotten.
  common::CardMemory card;
  card = scheduler.review(card, MONDAY_9, Grade::good);
  card = scheduler.review(card, MONDAY_9 + DAY, Grade::good);
  memory["a"] = card;
  common::CardMemory other;
  other = scheduler.review(other, MONDAY_9 + 2 * DAY, Grade::good);
  other = scheduler.review(other, MONDAY_9 + 3 * DAY, Grade::good);
  memory["b"] = other;
  const int64_t later = MONDAY_9 + 30 * DAY;
  const std::vector<std::string> cards{"n1", "b", "n2", "a", "n3"};
  // The order holds indices into cards. At day 30, a was last answered 29 days ago and b 27 after
  // the same spacing of answers, so a (3) comes before b (1). The limit of 2 then admits n1 (0)
  // and n2 (2) and leaves n3 out.
  common::ReviewPlan plan = common::planReviews(cards, memory, scheduler, later, 2);
  EXPECT_EQ(plan.order, (std::vector<int>{3, 1, 0, 2}));
  // Nothing due and no new card left today: the next time is the earliest due day,
  // or tomorrow's new cards; with no new cards a day, never those.
  plan = common::planReviews(cards, memory, scheduler, MONDAY_9 + 3 * DAY + 60000, 0, 10);
  EXPECT_TRUE(plan.order.empty());
  // With ten new cards a day but none left today, the next moment is the midnight that starts day
  // 4, earlier than either card's due day.
  EXPECT_EQ(plan.nextDue_ms, common::utcDayStart(MONDAY_9 + 4 * DAY));
  plan = common::planReviews({"a", "b"}, memory, scheduler, MONDAY_9 + 3 * DAY + 60000, 0, 0);
  EXPECT_EQ(plan.nextDue_ms, common::utcDayStart(memory["a"].due_ms));
  plan = common::planReviews({"n1"}, memory, scheduler, MONDAY_9, 0, 0);
  // Zero means that nothing will come due: the only card is new and no new cards are allowed.
  EXPECT_EQ(plan.nextDue_ms, 0);
}

TEST(ReviewLog, StatisticsCountDaysDueCardsAndStates) {
  std::vector<ReviewEntry> log;
  // Card 1: new two days ago (Good), then Good the next day, then reviewed
  // today (Again). Card 2: answered once today, Good.
  log.push_back(entry("0000000000000001", MONDAY_9 - 2 * DAY, "1:CE:1"));
  log.push_back(entry("0000000000000002", MONDAY_9 - DAY, "1:CE:1"));
  log.push_back(entry("0000000000000003", MONDAY_9, "2:CE:2"));
  const common::Scheduler scheduler;
  // The first three answers are replayed to learn when card 1 falls due, so that the failed answer
  // can be given at that very moment.
  const auto memory = common::replayLog(log, scheduler);
  ASSERT_EQ(memory.at("1:CE:1").state, common::CardState::review);
  const int64_t reviewDue = memory.at("1:CE:1").due_ms;
  log.push_back(entry("0000000000000004", reviewDue, "1:CE:1", Grade::again));
  const common::ReviewStatistics s =
      common::reviewStatistics(log, scheduler, reviewDue + 60000, {"1:CE:1", "2:CE:2", "3:CE:3"});
  EXPECT_EQ(s.answers, 4);
  // Card 3 was never answered and is the fresh one; card 1 is relearning after its failure and
  // card 2 still learning after one Good, which leaves none in review.
  EXPECT_EQ(s.fresh, 1);
  EXPECT_EQ(s.relearning, 1);
  EXPECT_EQ(s.learning, 1);
  EXPECT_EQ(s.review, 0);
  // The per-day answer counts end with today, so today is their last index. Only the failed answer
  // met a card in review, hence one review answer and none passed.
  const int today = common::STATISTICS_DAYS - 1;
  EXPECT_EQ(s.reviewAnswersPerDay[today], 1);
  EXPECT_EQ(s.reviewPassedPerDay[today], 0);
  int answered = 0;
  for (int n : s.answersPerDay) answered += n;
  EXPECT_EQ(answered, 4);
  // Both cards in play are due today: one in ten minutes, one overdue.
  EXPECT_EQ(s.duePerDay[0], 2);
}

}  // namespace
