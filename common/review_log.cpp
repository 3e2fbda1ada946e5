#include "common/review_log.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace common {

const char* const REVIEW_LOG_HEADER =
    "# review log: id\ttime (UTC)\tlesson\tscreen\tcard\tgiven\tselect\tgrade\tchoice\tanswer-ms\n";

namespace {

constexpr int FIELDS = 10;
constexpr int64_t BACKWARDS_GRACE_MS = 60'000;
constexpr int64_t FUTURE_GRACE_MS = MS_PER_DAY;

std::string_view trimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string fieldText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r')
      c = ' ';
  return out;
}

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

template <typename Number>
bool wholeNumber(std::string_view text, Number& value) {
  if (text.empty() || text.size() > 18)
    return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool isKind(std::string_view text) {
  return text == "C" || text == "R" || text == "E";
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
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

uint32_t fnv1a(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (unsigned char b : bytes) {
    hash ^= b;
    hash *= 16777619u;
  }
  return hash;
}

bool isHexId(std::string_view text) {
  if (text.size() != 16)
    return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string reviewLogName(std::string_view lessonFileName) {
  return std::string(trimmedRight(lessonFileName)) + REVIEW_LOG_SUFFIX;
}

bool isReviewLogCopy(std::string_view logName, std::string_view fileName) {
  if (fileName == logName)
    return true;
  constexpr std::string_view tsv = ".tsv";
  if (logName.size() <= tsv.size() || logName.substr(logName.size() - tsv.size()) != tsv)
    return false;
  const std::string_view stem = logName.substr(0, logName.size() - tsv.size());
  if (fileName.size() <= stem.size() + tsv.size() || fileName.substr(0, stem.size()) != stem ||
      fileName.substr(fileName.size() - tsv.size()) != tsv)
    return false;
  const std::string_view middle =
      fileName.substr(stem.size(), fileName.size() - stem.size() - tsv.size());
  return middle.rfind(".sync-conflict-", 0) == 0 || middle.rfind(" (conflicted copy ", 0) == 0;
}

std::string cardKey(const LessonScreen& screen, char given, char select) {
  std::string word = screen.meaning[0].str() + '\0' + screen.sound[0].str() + '\0';
  for (int s = 0; s < 4; ++s) {
    const int16_t number = screen.characterNumber[0][s];
    word += static_cast<char>(number & 0xFF);
    word += static_cast<char>((number >> 8) & 0xFF);
    word += static_cast<char>(screen.toneNumber[0][s]);
    word += static_cast<char>(screen.tonePlace[0][s]);
  }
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

bool parseUtcTime(std::string_view text, int64_t& ms) {
  // Exactly YYYY-MM-DDTHH:MM:SS.mmmZ.
  if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || text[23] != 'Z')
    return false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
  if (!wholeNumber(text.substr(0, 4), year) || !wholeNumber(text.substr(5, 2), month) ||
      !wholeNumber(text.substr(8, 2), day) || !wholeNumber(text.substr(11, 2), hour) ||
      !wholeNumber(text.substr(14, 2), minute) || !wholeNumber(text.substr(17, 2), second) ||
      !wholeNumber(text.substr(20, 3), milli))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
    return false;
  const int64_t days = daysFromCivil(year, month, day);
  int64_t y = 0;
  int m = 0, d = 0;
  civilFromDays(days, y, m, d);
  if (m != month || d != day)
    return false;  // 31 April and the like
  ms = days * MS_PER_DAY + ((hour * 60 + minute) * 60 + second) * 1000LL + milli;
  return true;
}

std::string encodeReviewEntry(const ReviewEntry& e) {
  std::string line = fieldText(e.id);
  line += '\t' + formatUtcTime(e.time_ms);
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
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (count == FIELDS)
      return false;
    fields[count++] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
    if (tab == std::string_view::npos)
      break;
    start = tab + 1;
  }
  if (count != FIELDS)
    return false;
  ReviewEntry e;
  if (!isHexId(fields[0]) || !parseUtcTime(fields[1], e.time_ms) || fields[2].empty() ||
      !wholeNumber(fields[3], e.screen) || fields[4].empty() || !isKind(fields[5]) ||
      !isKind(fields[6]) || !gradeNamed(fields[7], e.grade) || !wholeNumber(fields[8], e.choice) ||
      !wholeNumber(fields[9], e.answer_ms) || e.choice < 1 || e.choice > 4 || e.answer_ms < 0)
    return false;
  e.id = std::string(fields[0]);
  e.lesson = std::string(fields[2]);
  e.card = std::string(fields[4]);
  e.given = fields[5][0];
  e.select = fields[6][0];
  entry = std::move(e);
  return true;
}

void readReviewLog(std::string_view text, int64_t now_ms, LogReading& reading) {
  int64_t latest = INT64_MIN;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const bool whole = end != std::string_view::npos;
    std::string_view line = text.substr(start, whole ? end - start : std::string_view::npos);
    start = whole ? end + 1 : text.size();
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.empty() || line[0] == '#')
      continue;
    ++reading.lines;
    if (!whole) {
      ++reading.torn;
      continue;
    }
    ReviewEntry e;
    if (!decodeReviewEntry(line, e)) {
      ++reading.junk;
      continue;
    }
    if (e.time_ms > now_ms + FUTURE_GRACE_MS) {
      ++reading.future;
      continue;
    }
    if (latest != INT64_MIN && e.time_ms < latest - BACKWARDS_GRACE_MS) {
      ++reading.backwards;
      continue;
    }
    latest = std::max(latest, e.time_ms);
    if (!reading.ids.insert(e.id).second) {
      ++reading.duplicates;
      continue;
    }
    reading.entries.push_back(std::move(e));
  }
}

void sortEntries(LogReading& reading) {
  std::stable_sort(reading.entries.begin(), reading.entries.end(),
                   [](const ReviewEntry& a, const ReviewEntry& b) {
                     return a.time_ms != b.time_ms ? a.time_ms < b.time_ms : a.id < b.id;
                   });
}

std::string mergedLogText(const std::vector<ReviewEntry>& sortedEntries) {
  std::string text = REVIEW_LOG_HEADER;
  for (const ReviewEntry& e : sortedEntries) text += encodeReviewEntry(e);
  return text;
}

std::map<std::string, CardMemory> replayLog(const std::vector<ReviewEntry>& sortedEntries,
                                            const Scheduler& scheduler) {
  std::map<std::string, CardMemory> cards;
  for (const ReviewEntry& e : sortedEntries) {
    CardMemory& card = cards[e.card];
    card = scheduler.review(card, e.time_ms, e.grade);
  }
  return cards;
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
  const int64_t firstDay = stats.today_ms - (STATISTICS_DAYS - 1) * MS_PER_DAY;

  std::map<std::string, CardMemory> memory;
  for (const ReviewEntry& e : sortedEntries) {
    CardMemory& card = memory[e.card];
    if (e.time_ms >= firstDay && e.time_ms < stats.today_ms + MS_PER_DAY) {
      const size_t day = static_cast<size_t>((utcDayStart(e.time_ms) - firstDay) / MS_PER_DAY);
      ++stats.answersPerDay[day];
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
    const int64_t day = std::max(utcDayStart(card.due_ms), stats.today_ms);
    const int64_t index = (day - stats.today_ms) / MS_PER_DAY;
    if (index < DUE_DAYS)
      ++stats.duePerDay[static_cast<size_t>(index)];
  };
  if (cards.empty()) {
    for (const auto& [key, card] : memory) count(card);
  } else {
    for (const std::string& key : cards) {
      const auto found = memory.find(key);
      count(found == memory.end() ? CardMemory{} : found->second);
    }
  }
  return stats;
}

}  // namespace common
