/*
 * Keeps the result of replaying a review log in a checkpoint, so that a later reading replays only
 * the lines added since. A reading decodes the saved checkpoint and advances it by the tail of
 * each file; if any check refuses, all the files are read, put in order and replayed, and a new
 * checkpoint may be made. Both ways have to end in the same memory, so the checks turn down the
 * cases in which undo lines, equal times or changed bytes could make the added lines count
 * differently.
 */
#include "common/review_checkpoint.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "platform/storage/output_file.h"
#include "platform/storage/text_log.h"

namespace common {

namespace {

// decodeCheckpoint refuses any other first line, which leads to a whole replay; a change of the
// format therefore needs a new number here and no conversion.
constexpr std::string_view CHECKPOINT_VERSION = "review checkpoint 3";
// Sets both how much is hashed and how far before the recorded end a file is read again, so the
// two stay in step.
constexpr size_t HASHED_BYTES = 4096;
constexpr int64_t FUTURE_GRACE_MS = 24 * 3'600'000LL;  // as the log's reading

// A hash of `bytes`, the last ones of the first `total` bytes of a file.
uint64_t hashOf(std::string_view bytes, uint64_t total) {
  uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (const char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ULL;
  }
  // The length is mixed in, so the same last bytes in a file of another length give another hash.
  return h ^ total;
}

// The hash of the last (up to HASHED_BYTES) of the first `bytes` of a file
// whose bytes from `offset` on are `text`.
uint64_t hashOfLastBytes(std::string_view text, uint64_t offset, uint64_t bytes) {
  // Needs offset <= bytes and a text that reaches up to `bytes`. With offset 0, 10000 bytes are
  // hashed from 5904 on and 100 bytes from 0; a later offset would shorten the hashed part and
  // change the hash.
  const uint64_t from = std::max(bytes - std::min<uint64_t>(bytes, HASHED_BYTES), offset);
  return hashOf(text.substr(from - offset, bytes - from), bytes);
}

// The bytes up to and with the last newline: the whole lines.
size_t wholeLines(std::string_view text) {
  // An unfinished last line is left out: "a\nbc" gives 2, and a text without a newline gives 0.
  const size_t last = text.rfind('\n');
  return last == std::string_view::npos ? 0 : last + 1;
}

// Adds one answer to the memory in the way memoryOfLog adds a whole log; a field added to one
// needs its step in the other. Answers must come in time order, since emplace keeps the first time
// seen for a card and the last lesson and kinds are overwritten.
void replayOnto(LogMemory& memory, const ReviewEntry& e, const Scheduler& scheduler) {
  CardMemory& card = memory.cards[e.card];
  // Before the replay on the next line, because the tally takes the card as it stood when the
  // answer was given.
  memory.recent.add(e.time_ms, card, e.grade);
  card = replayAnswer(card, e, scheduler);
  memory.firstAnswer_ms.emplace(e.card, e.time_ms);
  ++memory.answers;
  memory.lastLesson = e.lesson;
  memory.lastGiven = e.given;
  memory.lastSelect = e.select;
}

int64_t recentFrom(int64_t latest_ms) {
  // INT64_MIN stands for no answers at all; subtracting from it would overflow.
  return latest_ms == INT64_MIN ? INT64_MIN : latest_ms - RECENT_DAYS * MS_PER_DAY;
}

// Hexadecimal notation holds the exact value, so strtod gives back the same double and advancing a
// saved memory does not drift from a whole replay.
std::string hexDouble(double d) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", d);
  return text;
}

}  // namespace

// The entries must have been through orderEntries: the replay, the first answers and the last
// lesson all take them as they stand.
LogMemory memoryOfLog(const LogReading& ordered, const Scheduler& scheduler) {
  LogMemory memory;
  int64_t latest = INT64_MIN;
  for (const ReviewEntry& e : ordered.entries) latest = std::max(latest, e.time_ms);
  // The window is set before the replay fills the tallies, and is counted back from the latest
  // answer, not from the clock, so the same entries give the same window.
  memory.recent.keepFrom(recentFrom(latest));
  memory.cards = replayLog(ordered.entries, scheduler, &memory.recent);
  for (const ReviewEntry& e : ordered.entries) memory.firstAnswer_ms.emplace(e.card, e.time_ms);
  memory.unusable = ordered.unusable();
  memory.answers = static_cast<int64_t>(ordered.entries.size());
  memory.torn = ordered.torn;
  memory.junk = ordered.junk;
  memory.future = ordered.future;
  memory.backwards = ordered.backwards;
  memory.undone = ordered.undone;
  if (!ordered.entries.empty()) {
    memory.lastLesson = ordered.entries.back().lesson;
    memory.lastGiven = ordered.entries.back().given;
    memory.lastSelect = ordered.entries.back().select;
  }
  return memory;
}

// The prefix keeps equal card keys of different lessons apart. A key already in the course keeps
// its card while the counts are still added, so each lesson needs its own prefix and is added
// once; the course's last lesson and kinds stay as they were.
void addLessonMemory(LogMemory& course, const std::string& prefix, LogMemory&& lesson) {
  for (auto& [key, card] : lesson.cards) course.cards.emplace(prefix + key, card);
  for (auto& [key, first] : lesson.firstAnswer_ms)
    course.firstAnswer_ms.emplace(prefix + key, first);
  course.unusable += lesson.unusable;
  course.answers += lesson.answers;
  course.recent.add(lesson.recent);
  course.torn += lesson.torn;
  course.junk += lesson.junk;
  course.future += lesson.future;
  course.backwards += lesson.backwards;
  course.undone += lesson.undone;
}

// Counts by first answers, so a card answered five times today counts once, and one begun earlier
// does not count however often it is answered today.
int cardsBegunOn(const LogMemory& memory, int64_t now_ms, const platform::DayRule& day) {
  const int64_t today = dayNumber(now_ms, day);
  int count = 0;
  for (const auto& [card, first_ms] : memory.firstAnswer_ms)
    count += dayNumber(first_ms, day) == today;
  return count;
}

// Any difference in this text makes advanceCheckpoint refuse, since the saved cards were scheduled
// by the other values. A new parameter that affects the replay must be added here. The commas keep
// steps apart: 1 and 10 give "1,10,", 11 and 0 give "11,0,".
std::string scheduleFingerprint(const ScheduleParameters& p) {
  std::string text;
  for (double w : p.w) text += hexDouble(w) + ",";
  text += " r" + hexDouble(p.desiredRetention) + " max" + std::to_string(p.maximumInterval) + " l";
  for (int m : p.learningSteps_min) text += std::to_string(m) + ",";
  text += " rl";
  for (int m : p.relearningSteps_min) text += std::to_string(m) + ",";
  return text;
}

bool makeCheckpoint(std::string_view text, const LogReading& ordered, const LogMemory& memory,
                    const ScheduleParameters& parameters, ReviewCheckpoint& checkpoint) {
  return makeCheckpoint({{"", text}}, ordered, memory, parameters, checkpoint);
}

bool makeCheckpoint(const std::vector<LogFileText>& texts, const LogReading& ordered,
                    const LogMemory& memory, const ScheduleParameters& parameters,
                    ReviewCheckpoint& checkpoint) {
  // Every file given must be in the reading. Lines counted as ahead of the clock could be judged
  // otherwise at a later reading, so a log with such lines gets no checkpoint.
  if (texts.empty() || ordered.files != static_cast<int>(texts.size()) || ordered.future != 0 ||
      ordered.duplicates != 0)
    return false;
  // Every good line's time strictly after the one above in its file (the
  // running latest is its own time) and no time in two files, so that no line
  // of it is read twice.
  std::vector<int64_t> times;
  times.reserve(ordered.entries.size() + ordered.kept.size());
  std::vector<uint64_t> undone;
  std::unordered_set<uint64_t> takenBack;
  for (const auto* lines : {&ordered.entries, &ordered.kept})
    for (const ReviewEntry& e : *lines) {
      if (e.order_ms != e.time_ms)
        return false;
      times.push_back(e.time_ms);
      // An undo line carries the id of the answer it takes back; the other kept lines are those
      // answers themselves.
      if (e.undoes != 0)
        undone.push_back(e.undoes);
      else if (lines == &ordered.kept)
        takenBack.insert(e.id);
    }
  // Sorting brings equal times next to each other, whichever files they come from.
  std::sort(times.begin(), times.end());
  if (std::adjacent_find(times.begin(), times.end()) != times.end())
    return false;
  // decodeCheckpoint counts one answer taken back for each different id in this list, which is
  // right only if each of those answers is among the lines.
  for (uint64_t id : undone)
    if (!takenBack.count(id))
      return false;
  // Reached only after the checks, so a refusal leaves the caller's checkpoint untouched.
  checkpoint = {};
  for (const LogFileText& file : texts) {
    const uint64_t bytes = wholeLines(file.text);
    checkpoint.files.push_back({file.name, bytes, hashOfLastBytes(file.text, 0, bytes)});
  }
  checkpoint.parameters = scheduleFingerprint(parameters);
  checkpoint.last_ms = times.empty() ? INT64_MIN : times.back();
  checkpoint.junk = ordered.junk;  // a torn line is a file's last, past its whole lines
  checkpoint.undone = std::move(undone);
  checkpoint.memory = memory;
  // The torn line lies past the recorded bytes and is read again next time; counted here, it would
  // count twice.
  checkpoint.memory.unusable = ordered.junk;
  checkpoint.memory.torn = 0;
  return true;
}

// After the version come the counts, the parameters and the last lesson, then the files, undone
// ids, quarters and cards, and a closing hash. The lines carry no labels, so decodeCheckpoint must
// read the same order, and the counts tell it where each group ends.
std::string encodeCheckpoint(const ReviewCheckpoint& c) {
  std::string text = std::string(CHECKPOINT_VERSION) + "\n";
  char line[200];
  const RecentAnswers& recent = c.memory.recent;
  // A kind not set is written as '-', because a zero character would end the C string and cut the
  // line short.
  std::snprintf(line, sizeof line, "%zu %" PRId64 " %d %zu %zu %" PRId64 " %" PRId64 " %zu %c%c\n",
                c.files.size(), c.last_ms, c.junk, c.undone.size(), c.memory.cards.size(),
                c.memory.answers, recent.from_ms, recent.quarter.size(),
                c.memory.lastGiven ? c.memory.lastGiven : '-',
                c.memory.lastSelect ? c.memory.lastSelect : '-');
  text += line;
  text += c.parameters + "\n";
  text += c.memory.lastLesson + "\n";
  for (const CheckpointFile& file : c.files) {
    std::snprintf(line, sizeof line, "%" PRIu64 " %016" PRIx64 " ", file.bytes, file.lastBytesHash);
    // The name comes last and is added outside the buffer, so it may contain blanks and be of any
    // length.
    text += line + file.name + "\n";
  }
  for (uint64_t id : c.undone) {
    std::snprintf(line, sizeof line, "%016" PRIx64 "\n", id);
    text += line;
  }
  for (const auto& [q, tally] : recent.quarter) {
    std::snprintf(line, sizeof line, "%" PRId64 " %d %d %d\n", q, tally.answers, tally.inReview,
                  tally.passed);
    text += line;
  }
  for (const auto& [key, m] : c.memory.cards) {
    const auto first = c.memory.firstAnswer_ms.find(key);
    // The tab ends the key for the reader, and INT64_MIN marks a card without a first answer.
    std::snprintf(
        line, sizeof line, "\t%d %s %s %" PRId64 " %" PRId64 " %d %d %d %d %d %" PRId64 "\n",
        static_cast<int>(m.state), hexDouble(m.stability).c_str(), hexDouble(m.difficulty).c_str(),
        m.due_ms, m.lastReview_ms, m.scheduledDays, m.elapsedDays, m.learningStep, m.reps, m.lapses,
        first == c.memory.firstAnswer_ms.end() ? INT64_MIN : first->second);
    text += key;
    text += line;
  }
  std::snprintf(line, sizeof line, "end %016" PRIx64 "\n", hashOf(text, text.size()));
  return text + line;
}

namespace {

// Reads the next line of `text` from `at` (without its newline).
bool nextLine(std::string_view text, size_t& at, std::string& line) {
  // Text without a newline is no line, so a checkpoint cut off in the middle is refused.
  const size_t end = text.find('\n', at);
  if (end == std::string_view::npos)
    return false;
  line.assign(text.substr(at, end - at));
  at = end + 1;
  return true;
}

}  // namespace

bool decodeCheckpoint(std::string_view text, ReviewCheckpoint& c) {
  // Filled as the lines are read, so after a false return it may be half filled and must not be
  // used.
  c = {};
  size_t at = 0;
  std::string line;
  if (!nextLine(text, at, line) || line != CHECKPOINT_VERSION || !nextLine(text, at, line))
    return false;
  size_t files = 0, undone = 0, cards = 0, quarters = 0;
  int used = 0;
  RecentAnswers& recent = c.memory.recent;
  char given = 0, select = 0;
  // The last item stores how many characters were read and is not among the 10 counted; comparing
  // it with the line's length refuses anything left over at the end.
  if (std::sscanf(line.c_str(), "%zu %" SCNd64 " %d %zu %zu %" SCNd64 " %" SCNd64 " %zu %c%c%n",
                  &files, &c.last_ms, &c.junk, &undone, &cards, &c.memory.answers, &recent.from_ms,
                  &quarters, &given, &select, &used) != 10 ||
      static_cast<size_t>(used) != line.size() || !nextLine(text, at, c.parameters) ||
      !nextLine(text, at, c.memory.lastLesson))
    return false;
  c.memory.lastGiven = given == '-' ? 0 : given;
  c.memory.lastSelect = select == '-' ? 0 : select;
  for (size_t i = 0; i < files; ++i) {
    CheckpointFile file;
    if (!nextLine(text, at, line) ||
        std::sscanf(line.c_str(), "%" SCNu64 " %" SCNx64 " %n", &file.bytes, &file.lastBytesHash,
                    &used) != 2 ||
        static_cast<size_t>(used) > line.size())
      return false;
    file.name = line.substr(static_cast<size_t>(used));
    c.files.push_back(std::move(file));
  }
  for (size_t i = 0; i < undone; ++i) {
    uint64_t id = 0;
    if (!nextLine(text, at, line) || std::sscanf(line.c_str(), "%" SCNx64 "%n", &id, &used) != 1 ||
        static_cast<size_t>(used) != line.size())
      return false;
    c.undone.push_back(id);
  }
  for (size_t i = 0; i < quarters; ++i) {
    int64_t q = 0;
    AnswerTally tally;
    // A quarter that appears twice is refused as well, since emplace then inserts nothing.
    if (!nextLine(text, at, line) ||
        std::sscanf(line.c_str(), "%" SCNd64 " %d %d %d%n", &q, &tally.answers, &tally.inReview,
                    &tally.passed, &used) != 4 ||
        static_cast<size_t>(used) != line.size() || !recent.quarter.emplace(q, tally).second)
      return false;
  }
  c.memory.cards.reserve(cards);
  for (size_t i = 0; i < cards; ++i) {
    if (!nextLine(text, at, line))
      return false;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0)
      return false;
    CardMemory m;
    int state = 0;
    int64_t first = 0;
    char stability[40], difficulty[40];
    // The two doubles are taken as text of at most 39 characters, which leaves room for the
    // closing zero. The count starts after the tab, so tab + 1 is added before comparing: a tab at
    // 14 and 80 characters read make a line of 95. The state must be 0..3 before it is cast to
    // CardState.
    if (std::sscanf(line.c_str() + tab + 1,
                    "%d %39s %39s %" SCNd64 " %" SCNd64 " %d %d %d %d %d %" SCNd64 "%n", &state,
                    stability, difficulty, &m.due_ms, &m.lastReview_ms, &m.scheduledDays,
                    &m.elapsedDays, &m.learningStep, &m.reps, &m.lapses, &first, &used) != 11 ||
        tab + 1 + static_cast<size_t>(used) != line.size() || state < 0 || state > 3)
      return false;
    char* end = nullptr;
    m.stability = std::strtod(stability, &end);
    // strtod stops at the first character it cannot use, so anything but the closing zero here
    // means a damaged number.
    if (*end != '\0')
      return false;
    m.difficulty = std::strtod(difficulty, &end);
    if (*end != '\0')
      return false;
    m.state = static_cast<CardState>(state);
    const std::string key = line.substr(0, tab);
    if (!c.memory.cards.emplace(key, m).second)
      return false;
    if (first != INT64_MIN)
      c.memory.firstAnswer_ms.emplace(key, first);
  }
  c.memory.unusable = c.memory.junk = c.junk;
  // Each undo line's answer is in its bytes (as makeCheckpoint makes sure).
  c.memory.undone =
      static_cast<int>(std::unordered_set<uint64_t>(c.undone.begin(), c.undone.end()).size());
  // The whole file's hash: a damaged number would read as another number.
  const size_t body = at;
  char end[40];
  std::snprintf(end, sizeof end, "end %016" PRIx64, hashOf(text.substr(0, body), body));
  // The hash line must match and be the last: text after it is refused too.
  return nextLine(text, at, line) && line == end && at == text.size();
}

uint64_t checkpointReadFrom(const CheckpointFile& file) {
  // 10000 bytes are read from 5904 on, 1000 bytes from 0; the minimum keeps the unsigned
  // difference from wrapping.
  return file.bytes - std::min<uint64_t>(file.bytes, HASHED_BYTES);
}

uint64_t checkpointReadFrom(const ReviewCheckpoint& checkpoint) {
  // One offset cannot serve several files, so these are read from the start.
  return checkpoint.files.size() == 1 ? checkpointReadFrom(checkpoint.files[0]) : 0;
}

bool advanceCheckpoint(ReviewCheckpoint& c, std::string_view text, int64_t now_ms,
                       const ScheduleParameters& parameters) {
  return advanceCheckpoint(c, text, 0, now_ms, parameters);
}

bool advanceCheckpoint(ReviewCheckpoint& c, std::string_view text, uint64_t offset, int64_t now_ms,
                       const ScheduleParameters& parameters) {
  // The name is taken from the checkpoint itself, so the look-up by name finds the one file.
  return c.files.size() == 1 &&
         advanceCheckpoint(c, {{c.files[0].name, text, offset}}, now_ms, parameters);
}

bool advanceCheckpoint(ReviewCheckpoint& c, const std::vector<LogFileText>& texts, int64_t now_ms,
                       const ScheduleParameters& parameters) {
  uint64_t total = 0;
  for (const CheckpointFile& file : c.files) total += file.bytes;
  // A checkpoint that covers no bytes is refused too. From here to the replay only local copies
  // change, so every false return leaves `c` as it was.
  if (c.parameters != scheduleFingerprint(parameters) || total == 0)
    return false;
  // Its lines must all still be replayed now (none far ahead of a clock set back).
  if (c.last_ms != INT64_MIN && c.last_ms > now_ms + FUTURE_GRACE_MS)
    return false;
  // Each of its files still there, as long, the last of its bytes the same; a
  // file new since is read whole.
  std::vector<CheckpointFile> files;
  LogReading reading;
  for (const LogFileText& t : texts) {
    const auto old = std::find_if(c.files.begin(), c.files.end(),
                                  [&](const CheckpointFile& f) { return f.name == t.name; });
    // A new file starts with 0 bytes and the hash of nothing, so it passes the same checks and its
    // whole text becomes the tail.
    CheckpointFile file =
        old == c.files.end() ? CheckpointFile{t.name, 0, hashOfLastBytes({}, 0, 0)} : *old;
    // The order matters: the first test keeps the offset at or before the hashed bytes, so the
    // subtraction cannot wrap, and the second makes sure the text reaches the old end before it is
    // indexed. For 10000 bytes read from 5904, the text needs at least 4096 bytes with a newline
    // at index 4095.
    if (t.offset > checkpointReadFrom(file) || file.bytes - t.offset > t.text.size() ||
        (file.bytes > 0 && t.text[file.bytes - t.offset - 1] != '\n') ||
        hashOfLastBytes(t.text, t.offset, file.bytes) != file.lastBytesHash)
      return false;
    const std::string_view tail = t.text.substr(file.bytes - t.offset);
    // Read at the start, a byte order mark would go.
    if (file.bytes > 0 && tail.substr(0, 3) == "\xEF\xBB\xBF")
      return false;
    readReviewLog(tail, now_ms, reading);
    // Only whole lines move the end forward; a torn one stays past it and is read again when it
    // may be complete.
    file.bytes += wholeLines(tail);
    file.lastBytesHash = hashOfLastBytes(t.text, t.offset, file.bytes);
    files.push_back(std::move(file));
  }
  for (const CheckpointFile& file : c.files)
    if (std::none_of(files.begin(), files.end(),
                     [&](const CheckpointFile& f) { return f.name == file.name; }))
      return false;
  if (reading.future != 0)
    return false;
  // The lines since: answers, each later than all of the checkpoint's and
  // than the one above in its file.
  const std::unordered_set<uint64_t> undone(c.undone.begin(), c.undone.end());
  // `last` starts again for each file, while `latest` runs over all of them. The loop relies on
  // the entries still standing file by file, so it must come before orderEntries.
  int64_t last = c.last_ms, latest = c.last_ms;
  for (size_t at = 0; at < reading.entries.size(); ++at) {
    const ReviewEntry& e = reading.entries[at];
    if (at > 0 && e.file != reading.entries[at - 1].file)
      last = c.last_ms;
    // An undo line would have to take an answer out of cards already replayed, which the memory
    // cannot do; the whole replay handles it.
    if (e.undoes != 0 || e.time_ms <= last || undone.count(e.id))
      return false;
    last = e.time_ms;
    latest = std::max(latest, last);
  }
  // In the whole log's order (the files interleaved by time; a line in two
  // files once).
  orderEntries(reading);
  const Scheduler scheduler(parameters);
  for (const ReviewEntry& e : reading.entries) replayOnto(c.memory, e, scheduler);
  // The tallies from RECENT_DAYS before the latest answer on, as memoryOfLog's.
  if (!reading.entries.empty())
    c.memory.recent.keepFrom(recentFrom(latest));
  // Junk lines lie within the recorded bytes and add up; torn lines are replaced by this
  // reading's, as an earlier torn line has just been read again.
  c.junk += reading.junk;
  c.memory.junk = c.junk;
  c.memory.torn = reading.torn;
  c.memory.unusable = c.junk + reading.torn;
  c.last_ms = latest;
  c.files = std::move(files);
  return true;
}

namespace {

// Written as a new file renamed over the old; its failure is passed over.
void writeCheckpoint(const std::string& name, const ReviewCheckpoint& checkpoint) {
  // If the write fails, the next reading works from whatever checkpoint it finds, or replays the
  // whole log.
  std::string error;
  const std::string bytes = encodeCheckpoint(checkpoint);
  (void)platform::writeOutputFile(name, std::vector<uint8_t>(bytes.begin(), bytes.end()), error);
}

}  // namespace

std::string checkpointNameOf(const std::string& logName) {
  const std::string_view suffix = REVIEW_LOG_SUFFIX;
  // The length is tested first, as the difference would wrap for a name shorter than the suffix. A
  // name without the suffix is kept whole and the checkpoint's suffix is added to it.
  const bool isLog = logName.size() >= suffix.size() &&
                     logName.compare(logName.size() - suffix.size(), suffix.size(), suffix) == 0;
  return (isLog ? logName.substr(0, logName.size() - suffix.size()) : logName) +
         REVIEW_CHECKPOINT_SUFFIX;
}

namespace {

// Checkpoints hold names without their folder, so they still match when the folder is reached by
// another path: "a/b" and "c/b" both give "b".
std::string nameInFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The log that is the files `paths` (in the order they are read whole), through
// the checkpoint `name`.
LogFileMemory readFilesMemory(const std::vector<std::string>& paths, const std::string& name,
                              int64_t now_ms, const ScheduleParameters& parameters,
                              CheckpointWrite write) {
  LogFileMemory read;
  ReviewCheckpoint checkpoint;
  std::string saved;
  // A missing or damaged checkpoint is no error here; it only leads to the whole replay below.
  const bool decoded =
      platform::readTextFile(name, saved) == platform::IO_OK && decodeCheckpoint(saved, checkpoint);
  // Of each file only the bytes from just before the checkpoint's end are
  // read: the last of its bytes to check, then the lines since.
  std::vector<std::string> texts(paths.size());
  // These hold views into `texts`, which is therefore given its full size beforehand and must not
  // grow while they are in use.
  std::vector<LogFileText> files;
  for (size_t i = 0; decoded && i < paths.size(); ++i) {
    const std::string own = nameInFolder(paths[i]);
    const auto file = std::find_if(checkpoint.files.begin(), checkpoint.files.end(),
                                   [&](const CheckpointFile& f) { return f.name == own; });
    const uint64_t offset = file == checkpoint.files.end() ? 0 : checkpointReadFrom(*file);
    // Stopping leaves fewer files than paths, and that sends the reading to the whole replay.
    if (platform::readTextFileFrom(paths[i], offset, texts[i]) != platform::IO_OK)
      break;
    files.push_back({own, texts[i], offset});
  }
  if (decoded && files.size() == paths.size()) {
    // Copied because a successful advance replaces the checkpoint's files.
    const std::vector<CheckpointFile> before = checkpoint.files;
    if (advanceCheckpoint(checkpoint, files, now_ms, parameters)) {
      // True when each file's recorded length is as before; then there is nothing new to save, and
      // a mere reading of the log writes nothing.
      const bool moved = std::equal(
          before.begin(), before.end(), checkpoint.files.begin(), checkpoint.files.end(),
          [](const CheckpointFile& a, const CheckpointFile& b) { return a.bytes == b.bytes; });
      if (!moved && write == CheckpointWrite::yes)
        writeCheckpoint(name, checkpoint);
      read.memory = std::move(checkpoint.memory);
      return read;
    }
  }
  // The whole replay, of every file that can be read.
  LogReading reading;
  files.clear();
  bool all = true;
  for (size_t i = 0; i < paths.size(); ++i) {
    const platform::IoResult result = platform::readTextFile(paths[i], texts[i]);
    if (result != platform::IO_OK) {
      all = false;
      // The first failure is the one reported. The other files are still replayed, but `all` keeps
      // this partial memory from being saved as a checkpoint.
      if (read.result == platform::IO_OK) {
        read.result = result;
        read.unread = paths[i];
      }
      continue;
    }
    readReviewLog(texts[i], now_ms, reading);
    files.push_back({nameInFolder(paths[i]), texts[i], 0});
  }
  orderEntries(reading);
  read.memory = memoryOfLog(reading, Scheduler(parameters));
  // Made anew even of the same bytes (other parameters, a log rewritten). A
  // torn last line counts in the memory's unusable lines, not in the
  // checkpoint's: it lies past its bytes.
  if (write == CheckpointWrite::yes && all &&
      makeCheckpoint(files, reading, read.memory, parameters, checkpoint))
    writeCheckpoint(name, checkpoint);
  return read;
}

}  // namespace

LogMemory readLogMemory(const std::string& logName, int64_t now_ms,
                        const ScheduleParameters& parameters) {
  const std::vector<std::string> files = platform::filesBeside(logName, isReviewLogCopy);
  if (files.empty())
    return {};
  // Only the memory is passed on; a caller that must know of a file that could not be read needs
  // one of the two functions below.
  return readFilesMemory(files, checkpointNameOf(logName), now_ms, parameters, CheckpointWrite::yes)
      .memory;
}

LogFileMemory readLogFileMemory(const std::string& logName, int64_t now_ms,
                                const ScheduleParameters& parameters, CheckpointWrite write) {
  // The checkpoint's name is the one readLogMemory uses. If it was made from more files than this
  // one, advanceCheckpoint misses them and refuses, and this file is replayed whole.
  return readFilesMemory({logName}, checkpointNameOf(logName), now_ms, parameters, write);
}

LogFileMemory readLogFilesMemory(const std::vector<std::string>& files, const std::string& logName,
                                 int64_t now_ms, const ScheduleParameters& parameters,
                                 CheckpointWrite write) {
  return readFilesMemory(files, checkpointNameOf(logName), now_ms, parameters, write);
}

}  // namespace common
