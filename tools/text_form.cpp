/*
 * Turns the bytes of a character, lesson or settings file into editable text, and such text back
 * into bytes. dumpText walks the whole records, hands each one to the printer of its kind and
 * closes with the leftover bytes. packText goes the other way: tokenize splits each line, and a
 * RecordBuilder gathers the fields of the open record until the next record, header or trailing
 * line, or the end of the text, closes it. The field names and escapes written by one side are
 * those the other side reads, so they change together.
 */
#include "tools/text_form.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/record_layout.h"
#include "common/settings.h"

namespace cardtool {

namespace {

namespace character_layout = common::character_layout;
namespace lesson_layout = common::lesson_layout;
namespace settings_layout = common::settings_layout;

// ---------------------------------------------------------------- printing

std::string hexByte(uint8_t byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
  return buffer;
}

// A length-prefixed string as it stands on disk: the length byte (which may
// exceed the capacity in a damaged file), the significant characters, and the
// bytes after them when they are not blanks.
std::string stringValue(const uint8_t* at, int capacity) {
  const int length = at[0];
  // The smaller of length byte and capacity, so that a damaged length does not read past the
  // field. With capacity 5, length byte 2 and the bytes m, a and three blanks the value is 2 "ma";
  // with length byte 9 all five bytes are text and none are left for the rest.
  const int shown = length < capacity ? length : capacity;
  const std::string text(reinterpret_cast<const char*>(at + 1), static_cast<size_t>(shown));
  const std::string rest(reinterpret_cast<const char*>(at + 1 + shown),
                         static_cast<size_t>(capacity - shown));
  std::string value = std::to_string(length) + " " + quoted(text);
  // The rest is written whole, its blanks included, because shortString takes it only with exactly
  // as many bytes as the field has after its text.
  if (rest.find_first_not_of(' ') != std::string::npos)
    value += " rest " + quoted(rest);
  return value;
}

// Goes through quoted so that a blank or a control character stays visible and can be read back.
std::string charValue(char c) {
  return quoted(std::string(1, c));
}

// The characters of numbers as the character table names them ("?" for a
// number it lacks), short forms, then the long forms where they differ.
std::string charactersOf(const CharacterTable& table, const std::vector<int>& numbers) {
  // Both texts get a "?" for an unknown number, so a gap alone does not make them differ; the
  // second is added only when the joined forms are unequal.
  std::string shortForms, longForms;
  for (int n : numbers) {
    const auto found = table.find(n);
    shortForms += found == table.end() ? "?" : found->second.first;
    longForms += found == table.end() ? "?" : found->second.second;
  }
  return shortForms == longForms ? shortForms : shortForms + " " + longForms;
}

// The pinyin is printed from the raw bytes, not from the decoded record, because its length byte
// and the bytes behind the text must appear as they stand. The character itself goes into a #
// line, which packText skips; without a table, or with a number the table lacks, that line is
// absent.
void dumpCharacter(std::ostringstream& out, const uint8_t* bytes, const CharacterTable* table) {
  const common::CharacterRecord record = common::decodeCharacter(bytes);
  out << "dictionaryNumber " << record.dictionaryNumber << "\n";
  if (table != nullptr && table->count(record.dictionaryNumber))
    out << "# " << charactersOf(*table, {record.dictionaryNumber}) << "\n";
  out << "pinyin "
      << stringValue(bytes + character_layout::PINYIN, character_layout::PINYIN_LETTERS) << "\n";
  out << "toneNumber " << int{record.toneNumber} << "\n";
  out << "tonePlace " << int{record.tonePlace} << "\n";
  // Lines count from 1 in the text and from 0 in the array; lineField and strokeField subtract the
  // same 1.
  for (int j = 1; j <= common::STROKE_LINE_COUNT; ++j) {
    const common::StrokeLine& line = record.lines[j - 1];
    // Unused lines are left out; a line with x1 0 but other bytes set is kept,
    // so that the bytes come back as they were.
    if (line == common::StrokeLine{})
      continue;
    // The parts are uint8_t, which a stream would write as characters; int{} makes them numbers.
    out << "line " << j << " strokePart " << int{line.strokePart} << " x1 " << int{line.x1}
        << " y1 " << int{line.y1} << " x2 " << int{line.x2} << " y2 " << int{line.y2} << "\n";
  }
  out << "statusFlag " << charValue(record.statusFlag) << "\n";
}

// Each choice line comes before its meaning, sound and slots, since lessonField files these under
// the last choice read.
void dumpLessonScreen(std::ostringstream& out, const uint8_t* bytes, const CharacterTable* table) {
  const common::LessonScreen screen = common::decodeLessonScreen(bytes);
  out << "screenNumber " << screen.screenNumber << "\n";
  for (int c = 1; c <= 4; ++c) {
    out << "choice " << c << "\n";
    out << "meaning "
        << stringValue(bytes + lesson_layout::meaningAt(c - 1), lesson_layout::MEANING_LETTERS)
        << "\n";
    out << "sound "
        << stringValue(bytes + lesson_layout::soundAt(c - 1), lesson_layout::SOUND_LETTERS) << "\n";
    for (int s = 1; s <= 4; ++s) {
      out << "slot " << s << " toneNumber " << int{screen.toneNumber[c - 1][s - 1]} << " tonePlace "
          << int{screen.tonePlace[c - 1][s - 1]} << " characterNumber "
          << screen.characterNumber[c - 1][s - 1] << "\n";
    }
    // Slots with characterNumber 0 are passed over, and with no other number the comment line is
    // left out.
    std::vector<int> numbers;
    for (int n : screen.characterNumber[c - 1])
      if (n != 0)
        numbers.push_back(n);
    if (table != nullptr && !numbers.empty())
      out << "# " << charactersOf(*table, numbers) << "\n";
  }
  out << "statusFlag " << charValue(screen.statusFlag) << "\n";
}

// The names must match those settingsField compares with, and each value must have the form it
// expects there: a number, one quoted character or a length-prefixed string.
void dumpSettings(std::ostringstream& out, const uint8_t* bytes) {
  const common::SettingsRecord settings = common::decodeSettings(bytes);
  out << "letterColour " << settings.letterColour << "\n";
  out << "backgroundColour " << settings.backgroundColour << "\n";
  out << "lineWidth " << charValue(settings.lineWidth) << "\n";
  out << "characterForm " << charValue(settings.characterForm) << "\n";
  out << "characterFile "
      << stringValue(bytes + settings_layout::CHARACTER_FILE, settings_layout::FILE_NAME_LETTERS)
      << "\n";
  out << "lessonFile "
      << stringValue(bytes + settings_layout::LESSON_FILE, settings_layout::FILE_NAME_LETTERS)
      << "\n";
  out << "givenKind " << charValue(settings.givenKind) << "\n";
  out << "selectKind " << charValue(settings.selectKind) << "\n";
  out << "soundOn " << int{settings.soundOn} << "\n";
  out << "strokeDelay " << settings.strokeDelay << "\n";
}

// An empty result means that the kind has no header record: dumpText then compares nothing, and
// packText refuses a header line.
std::vector<uint8_t> standardHeader(FileKind kind) {
  if (kind == FileKind::characters) {
    const auto bytes = common::encodeCharacter(common::headerCharacterRecord());
    return {bytes.begin(), bytes.end()};
  }
  if (kind == FileKind::lesson) {
    const auto bytes = common::encodeLessonScreen(common::headerLessonScreen());
    return {bytes.begin(), bytes.end()};
  }
  return {};
}

// ----------------------------------------------------------------- parsing

struct Token {
  std::string text;
  // Tells a quoted "rest" from the word rest and a quoted "5" from the number 5, as the quotes are
  // not kept in text.
  bool quoted = false;
};

// Splits a line into words and quoted strings. False with a message on a bad
// quote or escape.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
  // No blank is needed next to a quote: a word ends before one and a quoted text ends at its
  // closing one, so pinyin"ma" gives two tokens.
  tokens.clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A word that begins with # outside quotes starts a comment to the end of the line.
    if (c == '#')
      break;
    Token token;
    if (c == '"') {
      token.quoted = true;
      ++i;
      // Stays false when the line ends inside the quotes, also right after a backslash; both cases
      // get the same message below.
      bool closed = false;
      while (i < line.size()) {
        const char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          token.text += d;
          continue;
        }
        if (i >= line.size())
          break;
        // After \x exactly two hex digits count: \x41B is the byte 0x41 and then the letter B. The
        // bounds test comes before the two digit tests, so neither reads past the line.
        const char e = line[i++];
        if (e == '"' || e == '\\') {
          token.text += e;
        } else if (e == 'x' && i + 2 <= line.size() &&
                   std::isxdigit(static_cast<unsigned char>(line[i])) &&
                   std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
          token.text += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
          i += 2;
        } else {
          error = std::string("unknown escape \\") + e + " (use \\\", \\\\ or \\xHH)";
          return false;
        }
      }
      if (!closed) {
        error = "a quoted text is not closed";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '"') {
        token.text += line[i++];
      }
    }
    tokens.push_back(token);
  }
  return true;
}

// Takes digits with an optional minus sign before them, but no plus sign and no quoted number.
// Leading zeros pass, so 007 is 7. value is written on success alone.
bool parseInteger(const Token& token, long low, long high, long& value) {
  if (token.quoted || token.text.empty())
    return false;
  size_t i = token.text[0] == '-' ? 1 : 0;
  if (i == token.text.size())
    return false;
  long result = 0;
  for (; i < token.text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(token.text[i])))
      return false;
    result = result * 10 + (token.text[i] - '0');
    // Stopping here keeps result small however many digits follow, so the multiplication cannot
    // overflow.
    if (result > 100000)
      return false;
  }
  if (token.text[0] == '-')
    result = -result;
  // The range is tested with the sign applied: -5 with low 0 gets through the digit loop and fails
  // here.
  if (result < low || result > high)
    return false;
  value = result;
  return true;
}

// What one source line is about, for the messages.
struct Place {
  // A reference, so the name given to packText must outlive the place; the place ends with that
  // call.
  const std::string& source;
  int line = 0;
  // -1 leaves the record out of the message, as for the type line and the trailing bytes.
  long record = -1;
};

std::string where(const Place& place) {
  std::string text = place.source + ":" + std::to_string(place.line) + ": ";
  if (place.record >= 0)
    text += "record " + std::to_string(place.record) + ": ";
  return text;
}

// Builds the bytes of one record from its field lines.
class RecordBuilder {
 public:
  // Fills the record of this kind with its starting values. A field the source leaves out keeps
  // them, since no later step asks whether every field was given.
  explicit RecordBuilder(FileKind kind) : kind_(kind) {
    if (kind == FileKind::characters) {
      character_ = common::newCharacter();
    } else if (kind == FileKind::lesson) {
      common::clearLessonScreen(screen_);
    } else {
      settings_ = common::defaultSettings(common::ProgramId::tibren);
    }
  }

  // One field line; false with a message (without the place) on an error.
  bool field(const std::vector<Token>& t, std::string& error) {
    // t must hold at least the field name; packText passes over lines without tokens.
    const std::string& name = t[0].text;
    switch (kind_) {
      case FileKind::characters:
        return characterField(name, t, error);
      case FileKind::lesson:
        return lessonField(name, t, error);
      case FileKind::settings:
        break;
    }
    return settingsField(name, t, error);
  }

  std::vector<uint8_t> bytes() const {
    if (kind_ == FileKind::characters) {
      const auto b = common::encodeCharacter(character_);
      return {b.begin(), b.end()};
    }
    if (kind_ == FileKind::lesson) {
      const auto b = common::encodeLessonScreen(screen_);
      return {b.begin(), b.end()};
    }
    const auto b = common::encodeSettings(settings_);
    return {b.begin(), b.end()};
  }

 private:
  // Each field once per record: a second one is a slip of the pen.
  bool once(const std::string& key, std::string& error) {
    // insert tells in second whether the key is new, so test and entry are one step. The key stays
    // entered even when its value turns out bad, which does not matter as the first error ends the
    // parse.
    if (seen_.insert(key).second)
      return true;
    error = key + " is given twice";
    return false;
  }

  // n counts the field name too: n 2 means one value, and the message names n - 1.
  static bool count(const std::vector<Token>& t, size_t n, std::string& error) {
    if (t.size() == n)
      return true;
    error = t[0].text + " takes " + std::to_string(n - 1) + (n == 2 ? " value" : " values");
    return false;
  }

  // low and high must lie within the range of T, because the cast at the end does not check. A
  // missing value and a bad one share the message; the part with "not" is added only when there is
  // a token to show.
  template <typename T>
  static bool number(const std::vector<Token>& t, size_t at, long low, long high, T& out,
                     std::string& error) {
    long value = 0;
    if (at >= t.size() || !parseInteger(t[at], low, high, value)) {
      error = t[0].text + " needs a whole number " + std::to_string(low) + ".." +
              std::to_string(high) + (at < t.size() ? ", not " + t[at].text : "");
      return false;
    }
    out = static_cast<T>(value);
    return true;
  }

  static bool character(const std::vector<Token>& t, char& out, std::string& error) {
    if (!count(t, 2, error))
      return false;
    // The size is counted in bytes after the escapes are resolved: "\x00" is one character, while
    // a UTF-8 letter of two bytes is refused.
    if (!t[1].quoted || t[1].text.size() != 1) {
      error = t[0].text + " needs one character in double quotes, for example \" \"";
      return false;
    }
    out = t[1].text[0];
    return true;
  }

  // NAME [LENGTH] "TEXT" [rest "TEXT"]: the length may exceed the capacity
  // (as in a damaged file), the text may not.
  template <int CAPACITY>
  static bool shortString(const std::vector<Token>& t, common::ShortString<CAPACITY>& out,
                          std::string& error) {
    // The first token after the name decides: an unquoted one must be the length, a quoted one is
    // already the text. length -1 means that none was given.
    size_t at = 1;
    long length = -1;
    if (at < t.size() && !t[at].quoted) {
      if (!parseInteger(t[at], 0, 255, length)) {
        error = t[0].text + " needs its length 0..255 before the text, not " + t[at].text;
        return false;
      }
      ++at;
    }
    if (at >= t.size() || !t[at].quoted) {
      error = t[0].text + " needs its text in double quotes";
      return false;
    }
    const std::string text = t[at++].text;
    // limit is how long the text may be, shown how many bytes of the field count as text. With a
    // capacity of 6, 4 "ma" gives 4 and 4, "ma" alone gives 6 and 2, and 9 "ma" gives 6 and 6, the
    // length byte still being stored as 9.
    const long limit = length < 0 || length > CAPACITY ? CAPACITY : length;
    const long shown = length < 0 ? static_cast<long>(text.size()) : limit;
    if (static_cast<long>(text.size()) > limit) {
      error = t[0].text + " text \"" + text + "\" is longer than " +
              (length < 0 || length > CAPACITY ? "the capacity " + std::to_string(CAPACITY)
                                               : "its length " + std::to_string(length));
      return false;
    }
    std::string rest;
    if (at < t.size()) {
      // The tests run from left to right: t[at + 1] is touched only after at + 2 == t.size() has
      // shown that it exists.
      if (t[at].text != "rest" || t[at].quoted || at + 2 != t.size() || !t[at + 1].quoted) {
        error = t[0].text + ": after the text only rest \"...\" may follow";
        return false;
      }
      rest = t[at + 1].text;
      // With a capacity of 6 and 4 "ma" the rest must hold 2 bytes, so that the padded text and
      // the rest fill the field exactly.
      if (static_cast<long>(rest.size()) != CAPACITY - shown) {
        error = t[0].text + ": rest must hold the " + std::to_string(CAPACITY - shown) +
                " bytes after the text";
        return false;
      }
    }
    // A text shorter than its stated length gets blanks up to it: 4 "ma" becomes m, a and two
    // blanks. The subtraction relies on the length test above; with a text longer than shown it
    // would wrap round.
    const std::string padded = text + std::string(static_cast<size_t>(shown) - text.size(), ' ');
    out.assign(padded);
    // The tail and the length byte are set after assign so that the source decides them: blanks
    // where no rest is given, and a length that may exceed the capacity.
    for (int i = static_cast<int>(shown); i < CAPACITY; ++i) {
      out.chars[i] = rest.empty() ? ' ' : rest[static_cast<size_t>(i - shown)];
    }
    out.length = static_cast<uint8_t>(length < 0 ? text.size() : static_cast<size_t>(length));
    return true;
  }

  // In each chain once comes first and && stops at the first failure, so error holds the message
  // of the first thing wrong. line and stroke are passed on without it, because they enter one key
  // per line number.
  bool characterField(const std::string& name, const std::vector<Token>& t, std::string& error) {
    common::CharacterRecord& r = character_;
    if (name == "dictionaryNumber") {
      return once(name, error) && count(t, 2, error) &&
             number(t, 1, -32768, 32767, r.dictionaryNumber, error);
    }
    if (name == "pinyin")
      return once(name, error) && shortString(t, r.pinyin, error);
    if (name == "toneNumber") {
      return once(name, error) && count(t, 2, error) && number(t, 1, 0, 255, r.toneNumber, error);
    }
    if (name == "tonePlace") {
      return once(name, error) && count(t, 2, error) && number(t, 1, 0, 255, r.tonePlace, error);
    }
    if (name == "statusFlag")
      return once(name, error) && character(t, r.statusFlag, error);
    if (name == "line")
      return lineField(t, error);
    if (name == "stroke")
      return strokeField(t, error);
    error = "unknown field " + name + " in a character record";
    return false;
  }

  // line J strokePart P x1 A y1 B x2 C y2 D (the five bytes in any order).
  bool lineField(const std::vector<Token>& t, std::string& error) {
    int j = 0;
    if (!number(t, 1, 1, common::STROKE_LINE_COUNT, j, error))
      return false;
    // The key is the line number and is shared with strokeField, so a line that a stroke has
    // already filled cannot be given again.
    if (!once("line " + std::to_string(j), error))
      return false;
    common::StrokeLine& line = character_.lines[j - 1];
    std::set<std::string> given;
    // Names and values alternate from t[2] on, hence the steps of 2. The value is looked for only
    // after the name is accepted, so a line that ends in a name gets its own message.
    for (size_t at = 2; at < t.size(); at += 2) {
      const std::string& part = t[at].text;
      uint8_t* target = part == "strokePart" ? &line.strokePart
                        : part == "x1"       ? &line.x1
                        : part == "y1"       ? &line.y1
                        : part == "x2"       ? &line.x2
                        : part == "y2"       ? &line.y2
                                             : nullptr;
      if (target == nullptr || t[at].quoted) {
        error = "line " + std::to_string(j) + ": unknown part " + part +
                " (strokePart, x1, y1, x2, y2)";
        return false;
      }
      if (!given.insert(part).second) {
        error = "line " + std::to_string(j) + ": " + part + " is given twice";
        return false;
      }
      if (at + 1 >= t.size()) {
        error = "line " + std::to_string(j) + ": " + part + " needs a value";
        return false;
      }
      long value = 0;
      if (!parseInteger(t[at + 1], 0, 255, value)) {
        error = "line " + std::to_string(j) + ": " + part + " needs a whole number 0..255, not " +
                t[at + 1].text;
        return false;
      }
      *target = static_cast<uint8_t>(value);
    }
    if (j > lastLine_)
      lastLine_ = j;
    return true;
  }

  // stroke X,Y X,Y ...: one segment per pair of neighbouring points, at the
  // lines after the last one used so far; all but the last go on (strokePart 1).
  bool strokeField(const std::vector<Token>& t, std::string& error) {
    if (t.size() < 3) {
      error = "stroke needs at least two points x,y";
      return false;
    }
    std::vector<std::array<uint8_t, 2>> points;
    for (size_t at = 1; at < t.size(); ++at) {
      const std::string& p = t[at].text;
      // 12,30 is cut at its first comma; a second comma would land in the y part, which
      // parseInteger refuses.
      const auto comma = p.find(',');
      long x = 0, y = 0;
      if (t[at].quoted || comma == std::string::npos ||
          !parseInteger(Token{p.substr(0, comma)}, 0, 255, x) ||
          !parseInteger(Token{p.substr(comma + 1)}, 0, 255, y)) {
        error = "stroke: " + p + " is not a point x,y of whole numbers 0..255";
        return false;
      }
      points.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
    }
    // All points are read and the room is checked before a line is written. With 38 lines used,
    // four points make 3 segments; 38 + 3 is 41, more than 40, so the stroke is refused whole.
    const int segments = static_cast<int>(points.size()) - 1;
    if (lastLine_ + segments > common::STROKE_LINE_COUNT) {
      error = "stroke: more than " + std::to_string(common::STROKE_LINE_COUNT) +
              " lines in the character";
      return false;
    }
    for (int k = 0; k < segments; ++k) {
      const int j = ++lastLine_;
      if (!once("line " + std::to_string(j), error))
        return false;
      character_.lines[j - 1] =
          common::StrokeLine{static_cast<uint8_t>(k + 1 < segments ? 1 : 0), points[k][0],
                             points[k][1], points[k + 1][0], points[k + 1][1]};
    }
    return true;
  }

  bool lessonField(const std::string& name, const std::vector<Token>& t, std::string& error) {
    common::LessonScreen& s = screen_;
    if (name == "screenNumber") {
      return once(name, error) && count(t, 2, error) &&
             number(t, 1, -32768, 32767, s.screenNumber, error);
    }
    if (name == "statusFlag")
      return once(name, error) && character(t, s.statusFlag, error);
    if (name == "choice") {
      // number stores the choice, which then holds for the meaning, sound and slot lines that
      // follow until the next choice line. Going back to an earlier choice fails in once.
      return count(t, 2, error) && number(t, 1, 1, 4, choice_, error) &&
             once("choice " + std::to_string(choice_), error);
    }
    if (name != "meaning" && name != "sound" && name != "slot") {
      error = "unknown field " + name + " in a lesson screen";
      return false;
    }
    if (choice_ == 0) {
      error = name + " needs a choice line (choice 1..4) before it";
      return false;
    }
    // The keys carry the choice, as in "choice 2 slot 3", so the same field may stand once in each
    // of the four choices.
    const std::string prefix = "choice " + std::to_string(choice_) + " ";
    const int c = choice_ - 1;
    if (name == "meaning")
      return once(prefix + name, error) && shortString(t, s.meaning[c], error);
    if (name == "sound")
      return once(prefix + name, error) && shortString(t, s.sound[c], error);
    // slot S toneNumber T tonePlace P characterNumber N (in any order).
    int slot = 0;
    if (!number(t, 1, 1, 4, slot, error))
      return false;
    const std::string slotName = prefix + "slot " + std::to_string(slot);
    if (!once(slotName, error))
      return false;
    std::set<std::string> given;
    for (size_t at = 2; at < t.size(); at += 2) {
      const std::string& part = t[at].text;
      if (t[at].quoted ||
          (part != "toneNumber" && part != "tonePlace" && part != "characterNumber")) {
        error = slotName + ": unknown part " + part + " (toneNumber, tonePlace, characterNumber)";
        return false;
      }
      if (!given.insert(part).second) {
        error = slotName + ": " + part + " is given twice";
        return false;
      }
      if (at + 1 >= t.size()) {
        error = slotName + ": " + part + " needs a value";
        return false;
      }
      long value = 0;
      // characterNumber is kept as a signed 16-bit number and the tone parts as one byte each, so
      // these ranges fit the casts below.
      const long low = part == "characterNumber" ? -32768 : 0;
      const long high = part == "characterNumber" ? 32767 : 255;
      if (!parseInteger(t[at + 1], low, high, value)) {
        error = slotName + ": " + part + " needs a whole number " + std::to_string(low) + ".." +
                std::to_string(high) + ", not " + t[at + 1].text;
        return false;
      }
      if (part == "toneNumber")
        s.toneNumber[c][slot - 1] = static_cast<uint8_t>(value);
      if (part == "tonePlace")
        s.tonePlace[c][slot - 1] = static_cast<uint8_t>(value);
      if (part == "characterNumber")
        s.characterNumber[c][slot - 1] = static_cast<int16_t>(value);
    }
    return true;
  }

  bool settingsField(const std::string& name, const std::vector<Token>& t, std::string& error) {
    common::SettingsRecord& s = settings_;
    // One call covers all settings fields, as each is given by its plain name. An unknown name is
    // entered too, but still ends in the message at the bottom.
    if (!once(name, error))
      return false;
    if (name == "letterColour")
      return count(t, 2, error) && number(t, 1, -32768, 32767, s.letterColour, error);
    if (name == "backgroundColour") {
      return count(t, 2, error) && number(t, 1, -32768, 32767, s.backgroundColour, error);
    }
    if (name == "lineWidth")
      return character(t, s.lineWidth, error);
    if (name == "characterForm")
      return character(t, s.characterForm, error);
    if (name == "characterFile")
      return shortString(t, s.characterFile, error);
    if (name == "lessonFile")
      return shortString(t, s.lessonFile, error);
    if (name == "givenKind")
      return character(t, s.givenKind, error);
    if (name == "selectKind")
      return character(t, s.selectKind, error);
    if (name == "soundOn")
      return count(t, 2, error) && number(t, 1, 0, 255, s.soundOn, error);
    if (name == "strokeDelay") {
      return count(t, 2, error) && number(t, 1, -32768, 32767, s.strokeDelay, error);
    }
    error = "unknown field " + name + " in the settings record";
    return false;
  }

  // Decides which one of the three records below is filled and encoded; the other two are not
  // used.
  FileKind kind_;
  common::CharacterRecord character_;
  common::LessonScreen screen_;
  common::SettingsRecord settings_;
  // Keys of what this record has been given so far; packText makes a new builder for each record,
  // so the set starts empty.
  std::set<std::string> seen_;
  // The highest line number filled so far, 0 for none; strokeField starts one after it.
  int lastLine_ = 0;
  // 0 until a choice line is read, which is how lessonField notices a field that comes too early.
  int choice_ = 0;
};

}  // namespace

// Bytes outside printable ASCII are escaped, line feeds too, so a string stays on one line, as
// packText needs when it reads line by line. The bytes 0x41, 0x0A and a double quote come out as
// "A\x0A\"".
std::string quoted(const std::string& bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte < 32 || byte > 126) {
      text += hexByte(byte);
    } else {
      text += c;
    }
  }
  return text + "\"";
}

std::vector<StringField> stringFields(FileKind kind) {
  switch (kind) {
    case FileKind::characters:
      return {{"pinyin", character_layout::PINYIN, character_layout::PINYIN_LETTERS}};
    case FileKind::lesson: {
      std::vector<StringField> fields;
      static const char* MEANINGS[] = {"choice 1 meaning", "choice 2 meaning", "choice 3 meaning",
                                       "choice 4 meaning"};
      static const char* SOUNDS[] = {"choice 1 sound", "choice 2 sound", "choice 3 sound",
                                     "choice 4 sound"};
      // The meanings of all choices come first and then the sounds, not a pair per choice. The
      // name arrays hold four entries each, so CHOICES must not exceed 4.
      for (int c = 0; c < lesson_layout::CHOICES; ++c)
        fields.push_back(
            {MEANINGS[c], lesson_layout::meaningAt(c), lesson_layout::MEANING_LETTERS});
      for (int c = 0; c < lesson_layout::CHOICES; ++c)
        fields.push_back({SOUNDS[c], lesson_layout::soundAt(c), lesson_layout::SOUND_LETTERS});
      return fields;
    }
    case FileKind::settings:
      break;
  }
  return {{"characterFile", settings_layout::CHARACTER_FILE, settings_layout::FILE_NAME_LETTERS},
          {"lessonFile", settings_layout::LESSON_FILE, settings_layout::FILE_NAME_LETTERS}};
}

std::string dumpText(const std::string& fileName, FileKind kind, const std::vector<uint8_t>& bytes,
                     const CharacterTable* table) {
  const size_t size = static_cast<size_t>(recordSize(kind));
  // Integer division counts the whole records: with records of 10 bytes, 25 bytes would give 2
  // records and 5 bytes for the trailing line.
  const size_t count = bytes.size() / size;
  std::ostringstream out;
  out << "# " << fileName << ": " << kindTitle(kind) << ", " << count << " record"
      << (count == 1 ? "" : "s") << " of " << size << " bytes";
  if (bytes.size() % size != 0)
    out << " and " << bytes.size() % size << " bytes more";
  out << "\n";
  out << "type " << kindWord(kind) << "\n";
  const std::vector<uint8_t> header = standardHeader(kind);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = bytes.data() + i * size;
    out << "\n";
    // A record equal to the standard header shrinks to the word header at any index, not just the
    // first, since packText writes the same bytes for that word. One that differs in a single byte
    // is written field by field.
    if (!header.empty() && std::equal(header.begin(), header.end(), record)) {
      out << "header\n";
      continue;
    }
    if (i == 0 && !header.empty())
      out << "# record 0 is not the standard header record\n";
    out << "record " << i << "\n";
    if (kind == FileKind::characters) {
      dumpCharacter(out, record, table);
    } else if (kind == FileKind::lesson) {
      dumpLessonScreen(out, record, table);
    } else {
      dumpSettings(out, record);
    }
  }
  if (bytes.size() % size != 0) {
    const std::string rest(bytes.begin() + static_cast<long>(count * size), bytes.end());
    out << "\n# bytes after the last whole record\ntrailing " << quoted(rest) << "\n";
  }
  return out.str();
}

bool packText(const std::string& sourceName, const std::string& text, FileKind& kind,
              std::vector<uint8_t>& bytes, std::string& error) {
  // When the result is false, bytes may already hold the records closed before the error, and kind
  // may be set from the type line; both count only with true.
  bytes.clear();
  bool typed = false;
  bool ended = false;  // after the trailing bytes nothing may follow
  // Null while no record is open: before the first one, after a header and after the trailing
  // bytes.
  std::unique_ptr<RecordBuilder> record;
  long index = 0;  // of the record being built
  Place place{sourceName};
  // Closes the open record, if there is one, by adding its bytes and moving index on. The record,
  // header and trailing lines call it before anything else, which keeps the bytes in source order.
  auto finish = [&]() {
    if (!record)
      return;
    const std::vector<uint8_t> b = record->bytes();
    bytes.insert(bytes.end(), b.begin(), b.end());
    record.reset();
    ++index;
  };
  std::istringstream in(text);
  std::string line;
  std::vector<Token> tokens;
  while (std::getline(in, line)) {
    ++place.line;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#')
      continue;
    if (!tokenize(line, tokens, error)) {
      error = where(place) + error;
      return false;
    }
    if (tokens.empty())
      continue;
    const std::string& word = tokens[0].text;
    if (ended) {
      error = where(place) + "nothing may follow the trailing bytes";
      return false;
    }
    if (!typed) {
      // The size is tested before kindFromWord, so tokens[1] is read only when it exists.
      if (word != "type" || tokens.size() != 2 || !kindFromWord(tokens[1].text, kind)) {
        error =
            where(place) + "the first line must be: type characters, type lesson or type settings";
        return false;
      }
      typed = true;
      continue;
    }
    if (word == "type") {
      error = where(place) + "type is given twice";
      return false;
    }
    if (word == "record" || word == "header") {
      finish();
      // finish has already moved index past the record just closed, so messages from here on name
      // the new one.
      place.record = index;
      if (word == "header") {
        if (tokens.size() != 1) {
          error = where(place) + "header stands alone on its line";
          return false;
        }
        const std::vector<uint8_t> header = standardHeader(kind);
        if (header.empty()) {
          error = where(place) + "a settings file has no header record";
          return false;
        }
        // The header goes straight into bytes without a builder, so index is moved by hand, and
        // field lines are refused until the next record line.
        bytes.insert(bytes.end(), header.begin(), header.end());
        ++index;
        continue;
      }
      long number = 0;
      if (tokens.size() > 2 ||
          (tokens.size() == 2 && !parseInteger(tokens[1], 0, 1000000, number))) {
        error = where(place) + "record takes at most its index";
        return false;
      }
      // The number is optional and serves as a check on the order: after a header as record 0,
      // both record and record 1 are accepted, while record 2 is refused.
      if (tokens.size() == 2 && number != index) {
        error = where(place) + "this is record " + std::to_string(index) + ", not " +
                std::to_string(number) + " (records are numbered from 0 in file order)";
        return false;
      }
      record = std::make_unique<RecordBuilder>(kind);
      continue;
    }
    if (word == "trailing") {
      finish();
      place.record = -1;
      if (tokens.size() != 2 || !tokens[1].quoted) {
        error = where(place) + "trailing needs its bytes in double quotes";
        return false;
      }
      // With a whole record's worth of bytes the file would read back as one record more, since
      // dumpText counts records by size alone.
      if (tokens[1].text.size() >= static_cast<size_t>(recordSize(kind))) {
        error = where(place) + "trailing bytes must be fewer than a whole record (" +
                std::to_string(recordSize(kind)) + ")";
        return false;
      }
      bytes.insert(bytes.end(), tokens[1].text.begin(), tokens[1].text.end());
      ended = true;
      continue;
    }
    if (!record) {
      error = where(place) + word + " stands outside a record (begin one with: record)";
      return false;
    }
    // The message comes back without its place, which is put in front here, as for tokenize above.
    if (!record->field(tokens, error)) {
      error = where(place) + error;
      return false;
    }
  }
  if (!typed) {
    error = sourceName +
            ": empty source (the first line must be: type characters, type lesson or "
            "type settings)";
    return false;
  }
  // The last record has no following line to close it. After a header or trailing line this does
  // nothing, and a source with the type line alone gives no bytes and still succeeds.
  finish();
  return true;
}

}  // namespace cardtool
