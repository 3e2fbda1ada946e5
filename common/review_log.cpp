#include "common/review_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "common/conflict_copies.h"
#include "common/side_by_side.h"

namespace common {

// The leading "#" makes decodeLines pass over this line as a note, and the closing newline lets
// mergedLogText append the first entry directly behind it.
const char* const REVIEW_LOG_HEADER =
    "# review log: id\ttime (UTC)\tlesson\tscreen\tcard\tgiven\tselect\tgrade\tchoice\tanswer-ms\n";

namespace {

constexpr int FIELDS = 10;
constexpr int UNDO_FIELDS = 4;
constexpr std::string_view UNDO = "undo";
constexpr int64_t FUTURE_GRACE_MS = MS_PER_DAY;
// Two programs answering at once append a little out of order (the lock's
// wait, clocks a little apart): only a line earlier by more than an hour is
// counted as from a clock set back. Either way it keeps its place.
constexpr int64_t BACKWARDS_GRACE_MS = 3'600'000;
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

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
  return file == log || isConflictCopyOf(logName, fileName) || isDeviceLogOf(logName, fileName);
}

bool isDeviceLogOf(std::string_view logName, std::string_view fileName) {
  return isDeviceFileOf(logName, fileName) || isDeviceFileCopyOf(logName, fileName);
}

namespace {

std::string hexText(uint64_t id) {
  static const char* digits = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, id >>= 4) text[static_cast<size_t>(i)] = digits[id & 15];
  return text;
}

}  // namespace

std::string encodeReviewEntry(const ReviewEntry& e) {
  std::string line = hexText(e.id);
  line += '\t' + formatUtcTime(e.time_ms);
  if (e.undoes != 0)
    return line + '\t' + std::string(UNDO) + '\t' + hexText(e.undoes) + '\n';
  line += '\t' + fieldText(e.lesson);
  line += '\t' + std::to_string(e.screen);
  line += '\t' + fieldText(e.card);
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
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != '\t')
      continue;
    if (count == FIELDS)
      return false;
    fields[count++] = line.substr(start, i - start);
    start = i + 1;
  }
  ReviewEntry& e = entry;
  e.undoes = 0;
  if (count == UNDO_FIELDS && fields[2] == UNDO)
    return hexId(fields[0], e.id) && parseUtcTime(fields[1], e.time_ms) &&
           hexId(fields[3], e.undoes) && e.undoes != 0;
  if (count != FIELDS)
    return false;
  if (!hexId(fields[0], e.id) || !parseUtcTime(fields[1], e.time_ms) || fields[2].empty() ||
      !wholeNumber(fields[3], e.screen) || fields[4].empty() || fields[5].size() != 1 ||
      !isGivenKind(fields[5][0]) || fields[6].size() != 1 || !isSelectKind(fields[6][0]) ||
      !gradeNamed(fields[7], e.grade) || !wholeNumber(fields[8], e.choice) ||
      !wholeNumber(fields[9], e.answer_ms) || e.choice < 1 || e.choice > 4 || e.answer_ms < 0)
    return false;
  e.lesson.assign(fields[2]);
  e.card.assign(fields[4]);
  e.given = fields[5][0];
  e.select = fields[6][0];
  return true;
}

namespace {

// What one piece of a file's text held: its good lines in file order, and
// what was wrong with the others.
struct Piece {
  std::string_view text;
  int64_t firstLine = 1;  // the number of its first line in the file
  std::vector<ReviewEntry> entries;
  std::vector<int64_t> lineOf;  // each entry's line number
  std::vector<BadLine> bad;     // at most MOST_BAD_LINES
  int lines = 0, torn = 0, junk = 0;
};

void noteBad(Piece& piece, int64_t line, const char* why) {
  if (piece.bad.size() < MOST_BAD_LINES)
    piece.bad.push_back({line, why});
}

// Why `line` is no line of the log, for the data tool's check.
const char* whyUnreadable(std::string_view line) {
  const size_t fields = static_cast<size_t>(std::count(line.begin(), line.end(), '\t')) + 1;
  if (fields != FIELDS && fields != UNDO_FIELDS)
    return "not a line of the log (wrong number of fields)";
  return "a field that cannot be read";
}

void decodePiece(Piece& piece) {
  const std::string_view text = piece.text;
  int64_t number = piece.firstLine - 1;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const bool whole = end != std::string_view::npos;
    std::string_view line = text.substr(start, whole ? end - start : std::string_view::npos);
    start = whole ? end + 1 : text.size();
    ++number;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.empty() || line[0] == '#')
      continue;
    ++piece.lines;
    if (!whole) {
      ++piece.torn;
      noteBad(piece, number, "the last line is torn (cut short)");
      continue;
    }
    ReviewEntry e;
    if (!decodeReviewEntry(line, e)) {
      ++piece.junk;
      noteBad(piece, number, whyUnreadable(line));
      continue;
    }
    piece.entries.push_back(std::move(e));
    piece.lineOf.push_back(number);
  }
}

}  // namespace

void readReviewLog(std::string_view text, int64_t now_ms, LogReading& reading) {
  if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
    text.remove_prefix(BYTE_ORDER_MARK.size());
  // The text in pieces that end after a newline, so that no line is cut in two.
  std::vector<Piece> pieces;
  const size_t count = piecesFor(text.size());
  size_t start = 0;
  for (size_t i = 1; i < count; ++i) {
    const size_t cut = text.find('\n', std::max(start, text.size() * i / count));
    if (cut == std::string_view::npos)
      break;
    pieces.emplace_back().text = text.substr(start, cut + 1 - start);
    start = cut + 1;
  }
  pieces.emplace_back().text = text.substr(start);
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view before = pieces[i - 1].text;
    pieces[i].firstLine = pieces[i - 1].firstLine + std::count(before.begin(), before.end(), '\n');
  }
  sideBySide(pieces.size(), [&](size_t i) { decodePiece(pieces[i]); });

  // The times, in file order. A line far in the future is kept for merges
  // but not replayed (nor does it move the order of the lines after it); a
  // line earlier than the one above it (a clock set back) keeps its place.
  const int file = reading.files++;
  const size_t firstBad = reading.bad.size();
  int64_t latest = INT64_MIN;
  size_t total = reading.entries.size();
  for (const Piece& piece : pieces) total += piece.entries.size();
  reading.entries.reserve(total);
  for (Piece& piece : pieces) {
    reading.lines += piece.lines;
    reading.torn += piece.torn;
    reading.junk += piece.junk;
    for (BadLine& bad : piece.bad)
      if (reading.bad.size() < MOST_BAD_LINES) {
        bad.file = file;
        reading.bad.push_back(std::move(bad));
      }
    for (size_t at = 0; at < piece.entries.size(); ++at) {
      ReviewEntry& e = piece.entries[at];
      e.file = file;
      if (e.time_ms > now_ms + FUTURE_GRACE_MS) {
        ++reading.future;
        if (reading.bad.size() < MOST_BAD_LINES)
          reading.bad.push_back({piece.lineOf[at], "its time is more than a day ahead", file});
        e.order_ms = latest;  // where it stands, for merges
        reading.kept.push_back(std::move(e));
        continue;
      }
      if (latest != INT64_MIN && e.time_ms < latest - BACKWARDS_GRACE_MS)
        ++reading.backwards;
      latest = std::max(latest, e.time_ms);
      e.order_ms = latest;
      reading.entries.push_back(std::move(e));
    }
  }
  std::stable_sort(reading.bad.begin() + static_cast<std::ptrdiff_t>(firstBad), reading.bad.end(),
                   [](const BadLine& a, const BadLine& b) { return a.line < b.line; });
}

namespace {

uint64_t lineKey(const ReviewEntry& e) {
  uint64_t z = e.id ^ (static_cast<uint64_t>(e.time_ms) * 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 31)) * 0xbf58476d1ce4e5b9ULL;
  return z ^ (z >> 29);
}

struct KeyHash {
  size_t operator()(uint64_t key) const { return static_cast<size_t>(key); }
};

}  // namespace

void orderEntries(LogReading& reading) {
  // Each file's lines stand in their file's order (their order time never
  // falls within a file); the files' lines interleave by it.
  const auto earlier = [](const ReviewEntry& a, const ReviewEntry& b) {
    return a.order_ms < b.order_ms;
  };
  std::vector<ReviewEntry>& entries = reading.entries;
  if (!std::is_sorted(entries.begin(), entries.end(), earlier))
    std::stable_sort(entries.begin(), entries.end(), earlier);
  // A line met twice (a copy of a copy, a merge) counts once, where first met.
  // A line twice has its time twice: one file whose times only rise has none.
  bool rising = reading.files <= 1 && reading.kept.empty();
  for (size_t at = 1; rising && at < entries.size(); ++at)
    rising = entries[at].time_ms > entries[at - 1].time_ms;
  std::unordered_set<uint64_t, KeyHash> seen;
  if (!rising)
    seen.reserve(entries.size() + reading.kept.size());
  std::unordered_set<uint64_t> undone;
  const auto firstTime = [&](const ReviewEntry& e) {
    if (rising || seen.insert(lineKey(e)).second)
      return true;
    ++reading.duplicates;
    return false;
  };
  size_t kept = 0;
  for (size_t at = 0; at < entries.size(); ++at) {
    if (!firstTime(entries[at]))
      continue;
    if (entries[at].undoes != 0)
      undone.insert(entries[at].undoes);
    if (kept != at)
      entries[kept] = std::move(entries[at]);
    ++kept;
  }
  entries.resize(kept);
  std::vector<ReviewEntry> ahead;
  for (ReviewEntry& e : reading.kept)
    if (firstTime(e))
      ahead.push_back(std::move(e));
  reading.kept = std::move(ahead);
  // Undo lines and the answers they take back are kept for merges, not replayed.
  if (undone.empty() && std::none_of(entries.begin(), entries.end(),
                                     [](const ReviewEntry& e) { return e.undoes != 0; }))
    return;
  kept = 0;
  for (size_t at = 0; at < entries.size(); ++at) {
    ReviewEntry& e = entries[at];
    if (e.undoes != 0 || undone.count(e.id)) {
      reading.undone += e.undoes == 0;
      reading.kept.push_back(std::move(e));
      continue;
    }
    if (kept != at)
      entries[kept] = std::move(e);
    ++kept;
  }
  entries.resize(kept);
}

std::string mergedLogText(const LogReading& reading) {
  std::vector<const ReviewEntry*> lines;
  lines.reserve(reading.entries.size() + reading.kept.size());
  for (const ReviewEntry& e : reading.entries) lines.push_back(&e);
  for (const ReviewEntry& e : reading.kept) lines.push_back(&e);
  std::stable_sort(lines.begin(), lines.end(), [](const ReviewEntry* a, const ReviewEntry* b) {
    return a->order_ms < b->order_ms;
  });
  std::string text = REVIEW_LOG_HEADER;
  for (const ReviewEntry* e : lines) text += encodeReviewEntry(*e);
  return text;
}

}  // namespace common
