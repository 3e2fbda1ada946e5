/*
 * Turns answers into tab-separated log lines and back, and works out card memories, review plans
 * and statistics from them. Text passes through readReviewLog, which appends the usable lines of
 * one file to a LogReading; once the files are read, sortEntries puts the entries in time order
 * and drops repeats. The replay, the count of cards begun and the statistics need that order,
 * because they take a card's first entry as its first answer or build each memory on the one
 * before. Large inputs are split among threads that write only to their own slots or maps, so no
 * locks are needed.
 */
#include "common/review_log.h"

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
// Without pthreads an Emscripten build cannot start a std::thread, so the same work then runs in
// one thread.
#define REVIEW_LOG_THREADS 1
#include <thread>
#else
#define REVIEW_LOG_THREADS 0
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <unordered_set>

namespace common {

// The leading "#" makes decodeLines pass over this line as a note, and the closing newline lets
// mergedLogText append the first entry directly behind it.
const char* const REVIEW_LOG_HEADER =
    "# review log: id\ttime (UTC)\tlesson\tscreen\tcard\tgiven\tselect\tgrade\tchoice\tanswer-ms\n";

namespace {

// encodeReviewEntry writes nine tabs for these ten fields; a change of the count must be made
// there and in decodeReviewEntry together.
constexpr int FIELDS = 10;
// Two programs answering at once append a little out of order (the lock's wait,
// clocks a little apart); an hour is far beyond that and far below a day.
constexpr int64_t BACKWARDS_GRACE_MS = 3'600'000;
// A time exactly one day ahead of now is still accepted, since the comparison in readReviewLog is
// strict.
constexpr int64_t FUTURE_GRACE_MS = MS_PER_DAY;

// Only blanks are cut, not tabs; a text of blanks alone becomes empty. The result points into the
// caller's characters and lives no longer than they do.
std::string_view trimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A tab left inside a field would add a field, and a line break would split the entry in two;
// either way the line could not be read back.
std::string fieldText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r')
      c = ' ';
  return out;
}

// The words must match those of gradeNamed, or lines written here would be counted as junk when
// read. Good is covered by the default branch.
const char* gradeName(Grade grade) {
  switch (grade) {
    case Grade::again:
      return "again";
    case Grade::hard:
      return "hard";
    case Grade::easy:
      return "easy";
    default:
      return "good";
  }
}

// The match is exact, letter case included; for an unknown word `grade` keeps its former value.
bool gradeNamed(std::string_view name, Grade& grade) {
  if (name == "again")
    grade = Grade::again;
  else if (name == "hard")
    grade = Grade::hard;
  else if (name == "good")
    grade = Grade::good;
  else if (name == "easy")
    grade = Grade::easy;
  else
    return false;
  return true;
}

// Digits, with a minus sign in front allowed; at most 18 digits.
template <typename Number>
bool wholeNumber(std::string_view text, Number& value) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative)
    text.remove_prefix(1);
  // Eighteen digits stay below the limit of int64_t (about 9.2 x 10^18), so the sum below cannot
  // overflow. An empty text and a lone minus sign are refused here too.
  if (text.empty() || text.size() > 18)
    return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + (c - '0');
  }
  v = negative ? -v : v;
  value = static_cast<Number>(v);
  // Converting back shows whether the number fitted: with a 32-bit int, 4294967297 would be stored
  // as 1, which differs from v, so the field is refused.
  return static_cast<int64_t>(value) == v;
}

// C, R, E: the kinds of the test; T: the tone drill's sounds (select only).
bool isKind(std::string_view text) {
  // Exactly one letter is accepted, which is why decodeReviewEntry can take character 0 of the
  // field without a further check.
  return text == "C" || text == "R" || text == "E" || text == "T";
}

// A day number since 1970-01-01 back to its proleptic Gregorian date.
void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  // The count is moved to start at 1 March of year 0, so that a leap day is the last day of its
  // counted year. Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of it, day 306 of
  // that year, month index 10. That gives 1 January, and 369 + 1600 + 1 = 1970.
  z += 719468;
  // Division truncates towards zero, so a negative day is first lowered by 146096 to round down;
  // doe then stays within 0..146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the counted year that began the March before, hence the one
  // added for them.
  y = yoe + era * 400 + (m <= 2);
}

struct Clock {
  int64_t year;
  int month, day, hour, minute, second, milli;
};

Clock clockOf(int64_t ms) {
  const int64_t dayStart = utcDayStart(ms);
  Clock c{};
  civilFromDays(dayStart / MS_PER_DAY, c.year, c.month, c.day);
  int64_t rest = ms - dayStart;
  c.hour = static_cast<int>(rest / 3'600'000);
  rest %= 3'600'000;
  c.minute = static_cast<int>(rest / 60'000);
  rest %= 60'000;
  c.second = static_cast<int>(rest / 1000);
  c.milli = static_cast<int>(rest % 1000);
  return c;
}

// The hash goes into the card keys stored in logs, so a change to it would part the cards from
// their earlier answers. The multiplication wraps modulo 2^32 by the rules of unsigned arithmetic.
uint32_t fnv1a(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (unsigned char b : bytes) {
    hash ^= b;
    hash *= 16777619u;
  }
  return hash;
}

// Sixteen digits of four bits fill the 64 bits exactly. Capitals are refused, as encodeReviewEntry
// writes small letters; after a failure `id` may hold part of the number.
bool hexId(std::string_view text, uint64_t& id) {
  if (text.size() != 16)
    return false;
  id = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      id = id << 4 | static_cast<uint64_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      id = id << 4 | static_cast<uint64_t>(c - 'a' + 10);
    else
      return false;
  }
  return true;
}

}  // namespace

std::string reviewLogName(std::string_view lessonFileName) {
  return std::string(trimmedRight(lessonFileName)) + REVIEW_LOG_SUFFIX;
}

bool isReviewLogCopy(std::string_view logName, std::string_view fileName) {
  // Letter case aside, as the files' names everywhere (a copy from an upload or
  // from a case-blind disk may come in capitals).
  std::string log(logName), file(fileName);
  for (char& c : log) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (file == log)
    return true;
  const std::string tsv = ".tsv";
  if (log.size() <= tsv.size() || log.compare(log.size() - tsv.size(), tsv.size(), tsv) != 0)
    return false;
  // For FOREIA01.PIN.review.tsv the stem is "foreia01.pin.review"; what a copy's name has between
  // this stem and the final ".tsv" decides the answer.
  const std::string stem = log.substr(0, log.size() - tsv.size());
  // The length test comes first: it keeps stem and ending from overlapping and leaves at least one
  // character between them.
  if (file.size() <= stem.size() + tsv.size() || file.compare(0, stem.size(), stem) != 0 ||
      file.compare(file.size() - tsv.size(), tsv.size(), tsv) != 0)
    return false;
  const std::string middle = file.substr(stem.size(), file.size() - stem.size() - tsv.size());
  return middle.rfind(".sync-conflict-", 0) == 0 || middle.rfind(" (conflicted copy ", 0) == 0;
}

std::string cardKey(const LessonScreen& screen, char given, char select) {
  // The zero bytes keep meaning and sound apart: "ab" with "c" and "a" with "bc" would otherwise
  // give the same bytes. Only choice 1, the right answer, enters the digest, so editing the wrong
  // choices keeps the card's history.
  std::string word = screen.meaning[0].str() + '\0' + screen.sound[0].str() + '\0';
  for (int s = 0; s < 4; ++s) {
    const int16_t number = screen.characterNumber[0][s];
    // Taking the low byte first by shifting, rather than copying memory, gives the same digest
    // whatever the machine's byte order.
    word += static_cast<char>(number & 0xFF);
    word += static_cast<char>((number >> 8) & 0xFF);
    word += static_cast<char>(screen.toneNumber[0][s]);
    word += static_cast<char>(screen.tonePlace[0][s]);
  }
  // Eight hexadecimal digits and the terminating zero.
  char digest[9];
  std::snprintf(digest, sizeof digest, "%08x", fnv1a(word));
  return std::to_string(screen.screenNumber) + ":" + given + select + ":" + digest;
}

std::string formatUtcTime(int64_t ms) {
  const Clock c = clockOf(ms);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ",
                static_cast<long long>(c.year), c.month, c.day, c.hour, c.minute, c.second,
                c.milli);
  return text;
}

std::string formatUtcMinute(int64_t ms) {
  const Clock c = clockOf(ms);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d", static_cast<long long>(c.year),
                c.month, c.day, c.hour, c.minute);
  return text;
}

std::string encodeReviewEntry(const ReviewEntry& e) {
  static const char* digits = "0123456789abcdef";
  std::string line(16, '0');
  uint64_t id = e.id;
  // The digits are filled in from the right, the lowest four bits first; id 0x1f ends in "1f"
  // behind fourteen zeros.
  for (int i = 15; i >= 0; --i, id >>= 4) line[static_cast<size_t>(i)] = digits[id & 15];
  line += '\t' + formatUtcTime(e.time_ms);
  line += '\t' + fieldText(e.lesson);
  line += '\t' + std::to_string(e.screen);
  line += '\t' + fieldText(e.card);
  // Tab and letter are appended separately: '\t' + e.given would add two characters as integers
  // instead of joining them.
  line += '\t';
  line += e.given;
  line += '\t';
  line += e.select;
  line += '\t';
  line += gradeName(e.grade);
  line += '\t' + std::to_string(e.choice);
  line += '\t' + std::to_string(e.answer_ms);
  line += '\n';
  return line;
}

bool decodeReviewEntry(std::string_view line, ReviewEntry& entry) {
  std::string_view fields[FIELDS];
  int count = 0;
  size_t start = 0;
  // Running one step past the last character treats the end of the line as a tab, which closes the
  // last field, even an empty one.
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != '\t')
      continue;
    // An eleventh field is refused before it could be written past the array.
    if (count == FIELDS)
      return false;
    fields[count++] = line.substr(start, i - start);
    start = i + 1;
  }
  if (count != FIELDS)
    return false;
  ReviewEntry& e = entry;
  // The checks write id, time and numbers straight into the entry and stop at the first failure,
  // so a refused line can leave a valid-looking time behind; decodeLines resets it for that
  // reason.
  if (!hexId(fields[0], e.id) || !parseUtcTime(fields[1], e.time_ms) || fields[2].empty() ||
      !wholeNumber(fields[3], e.screen) || fields[4].empty() || !isKind(fields[5]) ||
      !isKind(fields[6]) || !gradeNamed(fields[7], e.grade) || !wholeNumber(fields[8], e.choice) ||
      !wholeNumber(fields[9], e.answer_ms) || e.choice < 1 || e.choice > 4 || e.answer_ms < 0)
    return false;
  e.lesson.assign(fields[2]);
  e.card.assign(fields[4]);
  e.given = fields[5][0];
  e.select = fields[6][0];
  return true;
}

namespace {

// A slot that holds no answer: the line was empty, a note, torn or junk.
constexpr int64_t NO_ANSWER = INT64_MIN;

// Each piece counts into its own set, so threads do not share a counter; readReviewLog adds them
// up after the threads have ended.
struct PieceCounts {
  int lines = 0, torn = 0, junk = 0;
};

// The lines of `text` decoded into slots from `out` on, one slot for each line
// (the last one too when it lacks its newline); the times are judged
// afterwards, in file order, by readReviewLog.
void decodeLines(std::string_view text, ReviewEntry* out, PieceCounts& counts) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const bool whole = end != std::string_view::npos;
    std::string_view line = text.substr(start, whole ? end - start : std::string_view::npos);
    start = whole ? end + 1 : text.size();
    ReviewEntry& e = *out++;
    // The slot is marked before the line is looked at, so that each early `continue` leaves it
    // marked as holding no answer.
    e.time_ms = NO_ANSWER;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.empty() || line[0] == '#')
      continue;
    ++counts.lines;
    // A line without its newline is dropped even if it would decode: an answer time of 1234 cut
    // down to 12 still looks like a good number.
    if (!whole) {
      ++counts.torn;
      continue;
    }
    if (!decodeReviewEntry(line, e)) {
      e.time_ms = NO_ANSWER;
      ++counts.junk;
    }
  }
}

// The result must equal the number of slots decodeLines uses, or a piece would write into the next
// one's run: "a\nb" gives 2, "a\n" gives 1, an empty text 0.
size_t lineCount(std::string_view text) {
  const size_t newlines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  return newlines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

#if REVIEW_LOG_THREADS
// Large logs are decoded in pieces side by side, where there are threads.
constexpr size_t PIECE_BYTES = 4 << 20;
constexpr unsigned MOST_PIECES = 4;

// Index 0 is worked on in the calling thread, and all workers are joined before the return, so
// what `work` refers to outlives them. Calls run at the same time and must write only to what
// belongs to their own index.
template <typename Work>
void sideBySide(size_t count, const Work& work) {
  std::vector<std::thread> workers;
  for (size_t i = 1; i < count; ++i) workers.emplace_back([&, i] { work(i); });
  work(0);
  for (std::thread& worker : workers) worker.join();
}
#else
template <typename Work>
void sideBySide(size_t count, const Work& work) {
  for (size_t i = 0; i < count; ++i) work(i);
}
#endif

}  // namespace

void readReviewLog(std::string_view text, int64_t now_ms, LogReading& reading) {
  std::vector<std::string_view> pieces;
#if REVIEW_LOG_THREADS
  // hardware_concurrency may return 0 when the number is unknown; that counts as one thread.
  const unsigned threads = std::min(MOST_PIECES, std::max(1u, std::thread::hardware_concurrency()));
  // Ten MiB give 10 / 4 + 1 = 3 pieces if there are that many threads; anything below 4 MiB stays
  // in one.
  const size_t count = std::min<size_t>(threads, text.size() / PIECE_BYTES + 1);
  size_t start = 0;
  for (size_t i = 1; i < count; ++i) {
    // Each piece ends after a newline, so that no line is cut in two.
    size_t cut = text.find('\n', std::max(start, text.size() * i / count));
    // No newline is left, so the rest, however long, becomes the last piece.
    if (cut == std::string_view::npos)
      break;
    pieces.push_back(text.substr(start, cut + 1 - start));
    start = cut + 1;
  }
  pieces.push_back(text.substr(start));
#else
  pieces.push_back(text);
#endif
  // A slot for every line, each piece decoding into its own run of them.
  std::vector<size_t> first(pieces.size() + 1, 0);
  std::vector<size_t> lines(pieces.size(), 0);
  sideBySide(pieces.size(), [&](size_t i) { lines[i] = lineCount(pieces[i]); });
  const size_t old = reading.entries.size();
  first[0] = old;
  // With 10 entries from earlier files and pieces of 3 and 5 lines, the runs start at 10 and 13
  // and end at 18.
  for (size_t i = 0; i < pieces.size(); ++i) first[i + 1] = first[i] + lines[i];
  // The vector gets its full size before the threads start; growing it later would move the slots
  // they are writing to.
  reading.entries.resize(first.back());
  std::vector<PieceCounts> counts(pieces.size());
  sideBySide(pieces.size(), [&](size_t i) {
    decodeLines(pieces[i], reading.entries.data() + first[i], counts[i]);
  });
  for (const PieceCounts& c : counts) {
    reading.lines += c.lines;
    reading.torn += c.torn;
    reading.junk += c.junk;
  }
  // The times, in file order: in the future, or set back within this file.
  // What is skipped leaves its slot; the answers close up behind it.
  int64_t latest = INT64_MIN;
  // `kept` is where the next accepted entry goes; it does not pass `at`, so no unread slot is
  // overwritten. `latest` starts anew with each call, so files are not judged against each other.
  size_t kept = old;
  for (size_t at = old; at < reading.entries.size(); ++at) {
    ReviewEntry& e = reading.entries[at];
    if (e.time_ms == NO_ANSWER)
      continue;
    if (e.time_ms > now_ms + FUTURE_GRACE_MS) {
      ++reading.future;
      // Skipping before `latest` is raised keeps one line from a fast clock from making the good
      // lines after it look set back.
      continue;
    }
    if (latest != INT64_MIN && e.time_ms < latest - BACKWARDS_GRACE_MS) {
      ++reading.backwards;
      continue;
    }
    // The maximum is kept, so small steps back do not add up: after 12:00 a line of 11:30 is
    // accepted, but one of 10:59 is still measured against 12:00 and skipped.
    latest = std::max(latest, e.time_ms);
    if (kept != at)
      reading.entries[kept] = std::move(e);
    ++kept;
  }
  reading.entries.resize(kept);
}

void sortEntries(LogReading& reading) {
  const auto earlier = [](const ReviewEntry& a, const ReviewEntry& b) {
    return a.time_ms != b.time_ms ? a.time_ms < b.time_ms : a.id < b.id;
  };
  // One log written by one program is in order already.
  if (!std::is_sorted(reading.entries.begin(), reading.entries.end(), earlier))
    std::sort(reading.entries.begin(), reading.entries.end(), earlier);
  // A line met twice (a copy of a copy, a merge) stands next to itself now.
  const auto same = [](const ReviewEntry& a, const ReviewEntry& b) {
    return a.id == b.id && a.time_ms == b.time_ms;
  };
  // std::unique compares neighbours only, so it depends on the order by time and then id made
  // above.
  const auto end = std::unique(reading.entries.begin(), reading.entries.end(), same);
  reading.duplicates += static_cast<int>(reading.entries.end() - end);
  reading.entries.erase(end, reading.entries.end());
}

// Notes from the files read are not carried over, since they left no entry; only the standard
// header is written.
std::string mergedLogText(const std::vector<ReviewEntry>& sortedEntries) {
  std::string text = REVIEW_LOG_HEADER;
  for (const ReviewEntry& e : sortedEntries) text += encodeReviewEntry(e);
  return text;
}

namespace {

// The cards whose key hashes to `part` modulo `parts`.
void replayPart(const std::vector<ReviewEntry>& sortedEntries, const Scheduler& scheduler,
                size_t part, size_t parts, CardMemories& cards) {
  // A key has the same hash throughout the run, so all answers of one card fall to the same part
  // and are replayed there in time order.
  const std::hash<std::string> hash;
  for (const ReviewEntry& e : sortedEntries) {
    if (parts > 1 && hash(e.card) % parts != part)
      continue;
    // A card's first answer creates a default memory here; each later one continues from the
    // memory stored by the answer before.
    CardMemory& card = cards[e.card];
    card = scheduler.review(card, e.time_ms, e.grade);
  }
}

}  // namespace

CardMemories replayLog(const std::vector<ReviewEntry>& sortedEntries, const Scheduler& scheduler) {
  // An entry is reckoned at about 100 bytes, so the cards are divided only from 41,944 entries on.
  size_t parts = 1;
#if REVIEW_LOG_THREADS
  // Cards are independent: a large log's cards are worked out side by side.
  if (sortedEntries.size() * 100 > PIECE_BYTES)
    parts = std::min(MOST_PIECES, std::max(1u, std::thread::hardware_concurrency()));
#endif
  std::vector<CardMemories> results(parts);
  if (parts == 1) {
    replayPart(sortedEntries, scheduler, 0, 1, results[0]);
    // An element of a vector is not moved by a plain return; without std::move the whole map would
    // be copied.
    return std::move(results[0]);
  }
#if REVIEW_LOG_THREADS
  std::vector<std::thread> workers;
  for (size_t i = 0; i < parts; ++i)
    workers.emplace_back([&, i] { replayPart(sortedEntries, scheduler, i, parts, results[i]); });
  for (std::thread& worker : workers) worker.join();
#endif
  CardMemories cards = std::move(results[0]);
  // No key occurs in two parts, so merge takes over each node and no memory is lost to a clash.
  for (size_t i = 1; i < parts; ++i) cards.merge(results[i]);
  return cards;
}

ReviewPlan planReviews(const std::vector<std::string>& cards, const CardMemories& memory,
                       const Scheduler& scheduler, int64_t now_ms, int newLeft, int newPerDay) {
  struct Due {
    int index;
    double recall;
  };
  std::vector<Due> due;
  std::vector<int> fresh;
  ReviewPlan plan;
  // Keeps the earliest of the times offered; 0 stands for none so far.
  const auto later = [&](int64_t when) {
    if (plan.nextDue_ms == 0 || when < plan.nextDue_ms)
      plan.nextDue_ms = when;
  };
  bool freshWaiting = false;
  for (size_t i = 0; i < cards.size(); ++i) {
    const auto found = memory.find(cards[i]);
    if (found == memory.end()) {
      // With `newLeft` at 0 or below no new card is taken, but the waiting ones are still noted
      // for the next due time.
      if (static_cast<int>(fresh.size()) < newLeft)
        fresh.push_back(static_cast<int>(i));
      else
        freshWaiting = true;
      continue;
    }
    const CardMemory& card = found->second;
    // A card not yet due offers its next time instead: the start of its UTC day if it is scheduled
    // in whole days, otherwise the exact moment.
    if (isDue(card, now_ms))
      due.push_back({static_cast<int>(i), scheduler.retrievabilityAt(card, now_ms)});
    else
      later(card.scheduledDays > 0 ? utcDayStart(card.due_ms) : card.due_ms);
  }
  // New cards wait for tomorrow's allowance.
  if (freshWaiting && newPerDay > 0)
    later(utcDayStart(now_ms) + MS_PER_DAY);
  // The stable sort leaves cards of equal recall in lesson order.
  std::stable_sort(due.begin(), due.end(),
                   [](const Due& a, const Due& b) { return a.recall < b.recall; });
  for (const Due& d : due) plan.order.push_back(d.index);
  plan.order.insert(plan.order.end(), fresh.begin(), fresh.end());
  return plan;
}

int cardsBegunOn(const std::vector<ReviewEntry>& sortedEntries, int64_t now_ms) {
  const int64_t today = utcDayStart(now_ms);
  // The views point into the entries' own strings, which stay unchanged while the set exists.
  std::unordered_set<std::string_view> begun;
  int count = 0;
  // The insertion comes before the test of the day, so a card first answered yesterday is already
  // in the set and is not counted for an answer today.
  for (const ReviewEntry& e : sortedEntries)
    if (begun.insert(e.card).second && utcDayStart(e.time_ms) == today)
      ++count;
  return count;
}

ReviewStatistics reviewStatistics(const std::vector<ReviewEntry>& sortedEntries,
                                  const Scheduler& scheduler, int64_t now_ms,
                                  const std::vector<std::string>& cards) {
  ReviewStatistics stats;
  stats.today_ms = utcDayStart(now_ms);
  stats.answersPerDay.assign(STATISTICS_DAYS, 0);
  stats.reviewAnswersPerDay.assign(STATISTICS_DAYS, 0);
  stats.reviewPassedPerDay.assign(STATISTICS_DAYS, 0);
  stats.duePerDay.assign(DUE_DAYS, 0);
  // Today is one of the 30 days, so the first lies 29 days back; an answer from yesterday gets
  // index 28.
  const int64_t firstDay = stats.today_ms - (STATISTICS_DAYS - 1) * MS_PER_DAY;

  CardMemories memory;
  for (const ReviewEntry& e : sortedEntries) {
    CardMemory& card = memory[e.card];
    // Both bounds are needed: they keep the index within 0..29, as the log may hold older answers
    // and ones up to a day ahead.
    if (e.time_ms >= firstDay && e.time_ms < stats.today_ms + MS_PER_DAY) {
      const size_t day = static_cast<size_t>((utcDayStart(e.time_ms) - firstDay) / MS_PER_DAY);
      ++stats.answersPerDay[day];
      // The state is the one before this answer, so the memory may be updated only after the
      // counting.
      if (card.state == CardState::review) {
        ++stats.reviewAnswersPerDay[day];
        if (e.grade != Grade::again)
          ++stats.reviewPassedPerDay[day];
      }
    }
    card = scheduler.review(card, e.time_ms, e.grade);
    ++stats.answers;
  }

  auto count = [&](const CardMemory& card) {
    switch (card.state) {
      case CardState::fresh:
        // A card without answers has no due day, so it returns before the day count.
        ++stats.fresh;
        return;
      case CardState::learning:
        ++stats.learning;
        break;
      case CardState::review:
        ++stats.review;
        break;
      case CardState::relearning:
        ++stats.relearning;
        break;
    }
    // Overdue cards are moved up to today, index 0; a card due in 14 days or more is counted by
    // its state but in no day.
    const int64_t day = std::max(utcDayStart(card.due_ms), stats.today_ms);
    const int64_t index = (day - stats.today_ms) / MS_PER_DAY;
    if (index < DUE_DAYS)
      ++stats.duePerDay[static_cast<size_t>(index)];
  };
  if (cards.empty()) {
    for (const auto& [key, card] : memory) count(card);
  } else {
    // The given keys limit only the counts by state and due day; the answer counts above cover the
    // whole log.
    for (const std::string& key : cards) {
      const auto found = memory.find(key);
      count(found == memory.end() ? CardMemory{} : found->second);
    }
  }
  return stats;
}

}  // namespace common
