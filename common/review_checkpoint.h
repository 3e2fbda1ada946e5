// The checkpoint: a cache beside a review log (FOREIA01.PIN.review.checkpoint)
// of every card's memory after the first bytes of the log's files, so that
// start-up reads only the lines added since. The log stays the truth: a checkpoint that does
// not match it (the log shorter or changed within those bytes, other scheduler
// parameters, a damaged file or another version) is not used, nor is one when
// the lines since could replay differently than the whole log would (an undo
// line, a time not after the one above, a line far ahead). Then the whole log
// is replayed. It may be deleted at any time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/review_log.h"
#include "common/review_plan.h"
#include "platform/storage/io_result.h"

namespace common {

constexpr const char* REVIEW_CHECKPOINT_SUFFIX = ".review.checkpoint";

// How long before a log's latest answer its answers are tallied for the
// statistics: their 30 days before now, with room for a line up to a day
// ahead and a day that begins up to a day off UTC's.
constexpr int64_t RECENT_DAYS = 33;

// What a review plan and the statistics need of one log: each card's memory,
// when its first answer still replayed was given, how many lines could not be
// used; the answers replayed, those of the last RECENT_DAYS tallied, and what
// the reading met (as LogReading counts it).
struct LogMemory {
  CardMemories cards;
  std::unordered_map<std::string, int64_t> firstAnswer_ms;
  int unusable = 0;  // torn + junk + future
  int64_t answers = 0;
  RecentAnswers recent;
  int torn = 0, junk = 0, future = 0, backwards = 0, undone = 0;
  // The last answer replayed: its lesson and kinds (0: none).
  std::string lastLesson;
  char lastGiven = 0, lastSelect = 0;
};

// The whole replay of an ordered reading.
LogMemory memoryOfLog(const LogReading& ordered, const Scheduler& scheduler);

// The memories of a course's lessons as one for its statistics: each card's
// key after its lesson's `prefix`.
void addLessonMemory(LogMemory& course, const std::string& prefix, LogMemory&& lesson);

// How many cards had their first answer on the day (by the rule) of `now_ms`.
int cardsBegunOn(const LogMemory& memory, int64_t now_ms, const platform::DayRule& day);

// The memory after the first bytes of each of a log's files (the log, the
// devices' own files, a sync tool's copies), with what identifies them.
struct CheckpointFile {
  std::string name;            // in the log's folder ("" for a text given alone)
  uint64_t bytes = 0;          // its whole lines
  uint64_t lastBytesHash = 0;  // of the last (up to 4096) of those bytes
};
struct ReviewCheckpoint {
  std::vector<CheckpointFile> files;
  std::string parameters;        // the scheduler's, as scheduleFingerprint writes them
  int64_t last_ms = 0;           // the time of the last answer or undo line in them
  int junk = 0;                  // unreadable lines in them
  std::vector<uint64_t> undone;  // ids the undo lines in them take back
  LogMemory memory;
};

std::string scheduleFingerprint(const ScheduleParameters& parameters);

// One file of a log as read: its name and its bytes from `offset` on.
struct LogFileText {
  std::string name;
  std::string_view text;
  uint64_t offset = 0;
};

// The checkpoint of the files `texts` (whole, read in this order into
// `ordered`) after their whole replay `memory`; false when they are not a log
// a checkpoint can stand for (times not strictly rising in a file or the same
// in two, a line read twice, a line far ahead, an undo of an answer it does
// not hold).
bool makeCheckpoint(const std::vector<LogFileText>& texts, const LogReading& ordered,
                    const LogMemory& memory, const ScheduleParameters& parameters,
                    ReviewCheckpoint& checkpoint);
// The same of the one file `text`.
bool makeCheckpoint(std::string_view text, const LogReading& ordered, const LogMemory& memory,
                    const ScheduleParameters& parameters, ReviewCheckpoint& checkpoint);

std::string encodeCheckpoint(const ReviewCheckpoint& checkpoint);
bool decodeCheckpoint(std::string_view text, ReviewCheckpoint& checkpoint);

// The checkpoint brought up to the whole of the log's files `texts` at
// `now_ms` (in the order the whole log is read; each from an offset no later
// than checkpointReadFrom of its file, a file new since from 0): true, with
// `checkpoint` covering all of their whole lines, only when the result is
// proved equal to the whole replay (each of its files still there, as long and
// with the same last bytes; the lines since all answers later than its last
// one, rising in each file, none far ahead nor taken back); false otherwise
// (the caller replays the whole log).
bool advanceCheckpoint(ReviewCheckpoint& checkpoint, const std::vector<LogFileText>& texts,
                       int64_t now_ms, const ScheduleParameters& parameters);
// The same of a checkpoint of one file, and its whole `text` or its bytes
// from `offset` on.
bool advanceCheckpoint(ReviewCheckpoint& checkpoint, std::string_view text, int64_t now_ms,
                       const ScheduleParameters& parameters);
bool advanceCheckpoint(ReviewCheckpoint& checkpoint, std::string_view text, uint64_t offset,
                       int64_t now_ms, const ScheduleParameters& parameters);
// Where the bytes its check of the file reads begin (of a one-file checkpoint: its file's).
uint64_t checkpointReadFrom(const CheckpointFile& file);
uint64_t checkpointReadFrom(const ReviewCheckpoint& checkpoint);

// The log `logName` replayed at `now_ms`, with the files beside it that are
// part of it (isReviewLogCopy): from its checkpoint and the lines since where
// that is proved the same, else whole, the checkpoint then made anew where it
// can be. Writing it (a new file renamed over the old) is never required: its
// failure is passed over.
LogMemory readLogMemory(const std::string& logName, int64_t now_ms,
                        const ScheduleParameters& parameters);

// The one file `logName` alone (no copies looked for) the same way; with
// CheckpointWrite::no a checkpoint there is used, none is made or brought up
// to date (for a command that only reads). The result is the log's read.
enum class CheckpointWrite { yes, no };
struct LogFileMemory {
  LogMemory memory;
  platform::IoResult result = platform::IO_OK;
  std::string unread;  // the first file that could not be read
};
LogFileMemory readLogFileMemory(const std::string& logName, int64_t now_ms,
                                const ScheduleParameters& parameters, CheckpointWrite write);
// The log `logName` as the files `files` (in the order they are read whole),
// through its checkpoint the same way.
LogFileMemory readLogFilesMemory(const std::vector<std::string>& files, const std::string& logName,
                                 int64_t now_ms, const ScheduleParameters& parameters,
                                 CheckpointWrite write);
std::string checkpointNameOf(const std::string& logName);

}  // namespace common
