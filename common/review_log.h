// The review log: one text line per answer of a test taken with --review, in a
// file beside the lesson file (FOREIA01.PIN.review.tsv beside FOREIA01.PIN; a
// lesson file name never has two dots, so no lesson file can take that name).
// The log is the truth: every card's schedule is worked out from it afresh.
//
// A line holds ten fields parted by tabs:
//   id  time  lesson  screen  card  given  select  grade  choice  answer-ms
// id is 16 hexadecimal digits, unique to the answer, so that two copies of a
// log merge by union; time is UTC as 2026-12-20T18:05:09.123Z; card is the
// card's key (below); given and select are the kinds C, R or E; grade is
// again, hard, good or easy; choice is the choice pressed (1 is the right one);
// answer-ms the time from the question's last stroke to the key. Lines that
// start with "#" are notes (the file's first line says what the fields are).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/lesson_file.h"
#include "common/review_schedule.h"
#include "platform/wall_clock.h"

namespace common {

struct ReviewEntry {
  uint64_t id = 0;  // written as 16 hexadecimal digits
  int64_t time_ms = 0;
  std::string lesson;
  int screen = 0;
  std::string card;
  char given = 'C';
  char select = 'E';
  Grade grade = Grade::good;
  int choice = 1;
  int64_t answer_ms = 0;
};

// The first line of a new log.
extern const char* const REVIEW_LOG_HEADER;
constexpr const char* REVIEW_LOG_SUFFIX = ".review.tsv";

// "FOREIA01.PIN" -> "FOREIA01.PIN.review.tsv" (trailing blanks dropped).
std::string reviewLogName(std::string_view lessonFileName);
// True for the log's own name and for the copies a file-sync tool leaves beside
// it: FOREIA01.PIN.review.sync-conflict-20261220-180509-ABCDEFG.tsv (Syncthing)
// and "FOREIA01.PIN.review (conflicted copy 2026-12-20 180509).tsv" (Nextcloud).
bool isReviewLogCopy(std::string_view logName, std::string_view fileName);

// A card is one screen asked one way: the screen number, the given and select
// kinds and a digest of the word the screen teaches, so that a screen changed
// in the lesson editor starts afresh: "12:CR:1f3a9c0e".
std::string cardKey(const LessonScreen& screen, char given, char select);

// One line with its newline. Tabs and line breaks inside a field are replaced
// by blanks.
std::string encodeReviewEntry(const ReviewEntry& entry);
// False for anything but a whole, well-formed line (without its newline); then
// `entry` may hold some of the fields.
bool decodeReviewEntry(std::string_view line, ReviewEntry& entry);

std::string formatUtcTime(int64_t ms);  // 2026-12-20T18:05:09.123Z
using platform::parseUtcTime;  // the log's time stamps, read back
std::string formatUtcMinute(int64_t ms);  // 2026-12-20 18:05

// What reading a log (and its copies) found.
struct LogReading {
  std::vector<ReviewEntry> entries;  // whole, good, distinct lines, in time order once sorted
  int lines = 0;                     // lines looked at, notes left out
  int torn = 0;                      // a last line without its newline (a write cut short)
  int junk = 0;                      // unreadable lines, wrong field counts
  int future = 0;                    // times after the reading's now (plus a day's grace)
  int backwards = 0;                 // times before an earlier line of the same file
  int duplicates = 0;                // lines read twice (copies, merges), once sorted
};

// Adds the lines of one file's text to `reading`. Lines are skipped (and
// counted) when torn, unreadable, in the future of `now_ms`, or earlier than a
// line above them in the same file by more than an hour (a clock set back).
void readReviewLog(std::string_view text, int64_t now_ms, LogReading& reading);
// Sorts the entries by time (then id), as the schedule and a merge need them,
// and keeps one of each line read twice (same id and time): copies merge by union.
void sortEntries(LogReading& reading);

// The merged log: the header and every distinct entry in time order.
std::string mergedLogText(const std::vector<ReviewEntry>& sortedEntries);

using CardMemories = std::unordered_map<std::string, CardMemory>;

// Every card's memory after the log's answers, which must be in time order.
CardMemories replayLog(const std::vector<ReviewEntry>& sortedEntries, const Scheduler& scheduler);

// The questions of a review test: the indexes (0-based) into `cards` (the
// lesson's keys in lesson order) of the cards that are due, the least likely
// to be recalled first, then of new cards in lesson order, at most `newLeft`.
// When nothing is asked, nextDue_ms is when the next card falls due (0: never).
struct ReviewPlan {
  std::vector<int> order;
  int64_t nextDue_ms = 0;
};
// `newPerDay` 0: new cards never come, so they are no next time.
ReviewPlan planReviews(const std::vector<std::string>& cards, const CardMemories& memory,
                       const Scheduler& scheduler, int64_t now_ms, int newLeft, int newPerDay = 1);
// How many cards had their first answer on the UTC day of `now_ms`.
int cardsBegunOn(const std::vector<ReviewEntry>& sortedEntries, int64_t now_ms);

// Figures for the statistics screen and `cardtool stats`.
struct ReviewStatistics {
  int64_t today_ms = 0;                  // 00:00 UTC of the day of `now`
  std::vector<int> answersPerDay;        // the last 30 days, oldest first, today last
  std::vector<int> reviewAnswersPerDay;  // answers to cards in review, same days
  std::vector<int> reviewPassedPerDay;   // of those, not Again
  std::vector<int> duePerDay;            // today (with the overdue) and the next 13 days
  int fresh = 0, learning = 0, review = 0, relearning = 0;
  int answers = 0;
};
constexpr int STATISTICS_DAYS = 30;
constexpr int DUE_DAYS = 14;

// `cards`: the keys of the cards in play (the lesson's, or every key of the
// log when empty); those without answers count as new.
ReviewStatistics reviewStatistics(const std::vector<ReviewEntry>& sortedEntries,
                                  const Scheduler& scheduler, int64_t now_ms,
                                  const std::vector<std::string>& cards = {});

}  // namespace common
