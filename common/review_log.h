// The review log: one text line per answer of a test taken with --review, in a
// file beside the lesson file (FOREIA01.PIN.review.tsv beside FOREIA01.PIN; a
// lesson file name never has two dots, so no lesson file can take that name).
// The log is the truth: every card's schedule is worked out from it afresh.
//
// An answer's line holds ten fields parted by tabs:
//   id  time  lesson  screen  card  given  select  grade  choice  answer-ms
// id is 16 hexadecimal digits, unique to the answer, so that two copies of a
// log merge by union; time is UTC as 2026-12-20T18:05:09.123Z; card is the
// card's key (common/review_cards.h); given and select are the kinds C, R or E; grade is
// again, hard, good or easy; choice is the choice pressed (1 is the right one);
// answer-ms the time from the question's last stroke to the key. Lines that
// start with "#" are notes (the file's first line says what the fields are).
// An undo line takes an answer back (the log stays append-only):
//   id  time  undo  id-of-the-answer
// The answer and its undo stay in the log and in merges; the schedule is as if
// the answer had never been given. A byte order mark, CR LF line ends and times
// without their milliseconds (2026-12-20T18:05:09Z) are read too.
//
// The order of the lines is the order the answers were given in (they are
// appended under the folder's lock), whatever their clocks said: a line whose
// time is earlier than the one above it (a clock set back, a line copied from
// a machine with a wrong clock) keeps its place, and counts as given no earlier
// than its card's answer before it. A line more than a day ahead of now is
// kept, reported and left out until its time comes; it hides nothing after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/review_cards.h"
#include "common/review_schedule.h"
#include "platform/calendar.h"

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
  uint64_t undoes = 0;  // an undo line: the id of the answer it takes back
  // Worked out when read, never written: where the line stands in the order of
  // its file (the latest time of it and the lines above it), and which file.
  int64_t order_ms = 0;
  int file = 0;
};

// The first line of a new log.
extern const char* const REVIEW_LOG_HEADER;
constexpr const char* REVIEW_LOG_SUFFIX = ".review.tsv";

// "FOREIA01.PIN" -> "FOREIA01.PIN.review.tsv" (trailing blanks dropped).
std::string reviewLogName(std::string_view lessonFileName);
// True for the log's own name, for the copies a file-sync tool leaves beside
// it: FOREIA01.PIN.review.sync-conflict-20261220-180509-ABCDEFG.tsv (Syncthing)
// and "FOREIA01.PIN.review (conflicted copy 2026-12-20 180509).tsv" (Nextcloud),
// and for the devices' own files of it (FOREIA01.PIN.review.device-LAPTOP.tsv,
// TIBREN --device) and their copies: together they are the log, read as the
// union of their lines, each file in its own order, the files by time.
bool isReviewLogCopy(std::string_view logName, std::string_view fileName);
// True for the devices' own files of the log and their copies only.
bool isDeviceLogOf(std::string_view logName, std::string_view fileName);

// One line with its newline. Tabs and line breaks inside a field are replaced
// by blanks.
std::string encodeReviewEntry(const ReviewEntry& entry);
// False for anything but a whole, well-formed line (without its newline); then
// `entry` may hold some of the fields.
bool decodeReviewEntry(std::string_view line, ReviewEntry& entry);

using platform::formatUtcMinute;
using platform::formatUtcTime;
using platform::parseUtcTime;

// A line that could not be used: its number in its file and why.
struct BadLine {
  int64_t line = 0;
  std::string why;
  int file = 0;  // the how-manieth file read, from 0
};
constexpr size_t MOST_BAD_LINES = 1000;  // listed; all are counted

// What reading a log (and its copies) found.
struct LogReading {
  std::vector<ReviewEntry> entries;  // the answers to replay, in order once ordered
  std::vector<ReviewEntry> kept;     // good lines not replayed: undos, undone, far ahead
  std::vector<BadLine> bad;          // the first MOST_BAD_LINES lines not used
  int files = 0;                     // files read
  int lines = 0;                     // lines looked at, notes and empty lines left out
  int torn = 0;                      // a last line without its newline (a write cut short)
  int junk = 0;                      // unreadable lines, wrong field counts
  int future = 0;                    // times more than a day after the reading's now
  int backwards = 0;                 // times over an hour before a line above (kept, replayed)
  int duplicates = 0;                // lines read twice (copies, merges), once ordered
  int undone = 0;                    // answers taken back, once ordered

  // Lines that could not be used: torn, unreadable or far ahead.
  int unusable() const { return torn + junk + future; }
};

// Adds the lines of one file's text to `reading`, in file order. Torn and
// unreadable lines are counted (and listed); memory grows with the good lines.
void readReviewLog(std::string_view text, int64_t now_ms, LogReading& reading);
// After the last file: the answers in the order to replay them (each file's
// own order, the files interleaved by time), each line read twice kept once
// (same id and time: copies merge by union), undone answers taken out.
void orderEntries(LogReading& reading);

// The merged log: the header and every distinct line of the reading, answers
// taken back and lines far ahead included, in order.
std::string mergedLogText(const LogReading& reading);

}  // namespace common
