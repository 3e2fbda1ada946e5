/*
 * Turns the bytes of a character, lesson or settings file into a text that can be edited, and
 * packs such a text back into bytes. Both directions go by the same field tables of common, so a
 * field's name, place and kind are the same when written and when read. Going out, dumpText cuts
 * the bytes into whole records and hands each to the dump function of its kind. Coming back,
 * packText tokenizes line by line and feeds a TextPacker, which opens a RecordBuilder per record
 * line and appends its bytes when the next record, the trailing bytes or the end of the text
 * closes it. The type line must come first, because the record size, the header and the fields all
 * depend on it. What quoted and stringValue write, tokenize and shortString must be able to read,
 * so a change to one side needs its match on the other.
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
  // An escape is four characters, such as \x0A, and the terminating zero makes five, so the buffer
  // has room to spare.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
  return buffer;
}

// A length-prefixed string as it stands on disk: the length byte (which may
// exceed the capacity in a damaged file), the significant characters, and the
// bytes after them when they are not blanks.
std::string stringValue(const uint8_t* at, int capacity) {
  // A length of 200 with a capacity of 10 shows all 10 characters and leaves no rest; the 200
  // itself is still written before the text, so that packing restores the byte.
  const int length = at[0];
  const int shown = length < capacity ? length : capacity;
  const std::string text(reinterpret_cast<const char*>(at + 1), static_cast<size_t>(shown));
  const std::string rest(reinterpret_cast<const char*>(at + 1 + shown),
                         static_cast<size_t>(capacity - shown));
  std::string value = std::to_string(length) + " " + quoted(text);
  // The rest is written whole, its blanks included, because shortString asks for exactly the bytes
  // between the text and the capacity. With capacity 5, length 2 and the characters AB, blank, C,
  // blank, the value is 2 "AB" rest " C ". A rest of blanks alone can be left out, since
  // shortString fills with blanks.
  if (rest.find_first_not_of(' ') != std::string::npos)
    value += " rest " + quoted(rest);
  return value;
}

std::string charValue(char c) {
  return quoted(std::string(1, c));
}

// The characters of numbers as the character table names them ("?" for a
// number it lacks), short forms, then the long forms where they differ.
std::string charactersOf(const CharacterTable& table, const std::vector<int>& numbers) {
  std::string shortForms, longForms;
  for (int n : numbers) {
    // Both strings grow by one entry per number, also for a number the table lacks, so the short
    // and the long forms stay in step.
    const auto found = table.find(n);
    shortForms += found == table.end() ? "?" : found->second.first;
    longForms += found == table.end() ? "?" : found->second.second;
  }
  return shortForms == longForms ? shortForms : shortForms + " " + longForms;
}

using common::FieldKind;
using common::FieldLevel;
using common::FieldSpec;

// One field's value as the text form writes it: a number, a character in
// quotes, or a string as it stands on disk.
std::string fieldValue(const uint8_t* record, const FieldSpec& field, int c = 0, int s = 0) {
  // Strings and letters return from inside the switch; the two number kinds leave it and share the
  // conversion below. The choice c and the slot s count from 0 and keep their default for fields
  // that stand once in a record.
  switch (field.kind) {
    case FieldKind::string:
      return stringValue(record + field.at(c, s), field.letters);
    case FieldKind::letter:
      return charValue(static_cast<char>(record[field.at(c, s)]));
    case FieldKind::int16:
    case FieldKind::byte:
      break;
  }
  return std::to_string(common::fieldNumber(record, field, c, s));
}

void dumpLines(std::ostringstream& out, const uint8_t* bytes) {
  // The text counts lines from 1 and lineAt from 0, hence the j - 1. The number j is written out,
  // so leaving out an unused line does not shift the ones after it.
  for (int j = 1; j <= common::STROKE_LINE_COUNT; ++j) {
    const uint8_t* line = bytes + character_layout::lineAt(j - 1);
    // Unused lines are left out; a line with x1 0 but other bytes set is kept,
    // so that the bytes come back as they were.
    if (std::all_of(line, line + character_layout::LINE_SIZE, [](uint8_t b) { return b == 0; }))
      continue;
    out << "line " << j;
    // The offsets of LINE_PARTS count from the start of a line, not of the record, so the line's
    // own address is passed as the record.
    for (const FieldSpec& part : common::LINE_PARTS)
      out << " " << part.name << " " << fieldValue(line, part);
    out << "\n";
  }
}

// The tables beside a file that name what its numbers stand for; either may be missing.
struct DumpTables {
  const CharacterTable* characters = nullptr;
  const ComponentsTable* components = nullptr;
};

// The comment lines of the characters of these numbers: the characters, then
// their parts, each where its table is there.
void charactersComment(std::ostringstream& out, const DumpTables& tables,
                       const std::vector<int>& numbers) {
  // These lines begin with #, so packText skips them: editing or deleting them changes no byte.
  if (tables.characters != nullptr)
    out << "# " << charactersOf(*tables.characters, numbers) << "\n";
  if (tables.components != nullptr) {
    const std::string parts = numbersPartsText(*tables.components, numbers);
    if (!parts.empty())
      out << "# " << parts << "\n";
  }
}

// The lines have no row in CHARACTER_FIELDS. They are written on meeting the first field whose
// offset lies behind them, so the table needs at least one such field for the lines to appear at
// all.
void dumpCharacter(std::ostringstream& out, const uint8_t* bytes, const DumpTables& tables) {
  bool linesShown = false;
  for (const FieldSpec& field : common::CHARACTER_FIELDS) {
    // The lines stand in the record before the fields after them.
    if (!linesShown && field.offset > character_layout::LINES) {
      dumpLines(out, bytes);
      linesShown = true;
    }
    out << field.name << " " << fieldValue(bytes, field) << "\n";
    if (field.name != "dictionaryNumber")
      continue;
    // A number the character table lacks gets no line of characters.
    const int number = static_cast<int>(common::fieldNumber(bytes, field));
    // A copy, because only this record's comment goes without the character table; the parts are
    // still looked up in the other table.
    DumpTables shown = tables;
    if (shown.characters != nullptr && !shown.characters->count(number))
      shown.characters = nullptr;
    charactersComment(out, shown, {number});
  }
}

// The choices of a screen, each with its fields and its slots', and the
// characters it names as a comment.
void dumpChoices(std::ostringstream& out, const uint8_t* bytes, const DumpTables& tables) {
  // The table must have a row of this name: the pointer is used below without a test.
  const FieldSpec* number = common::findField(common::LESSON_FIELDS, "characterNumber");
  for (int c = 0; c < lesson_layout::CHOICES; ++c) {
    out << "choice " << c + 1 << "\n";
    for (const FieldSpec& field : common::LESSON_FIELDS)
      if (field.level == FieldLevel::choice)
        out << field.name << " " << fieldValue(bytes, field, c) << "\n";
    // Every slot gets its line, empty ones too, with all its fields on that one line in the order
    // of the table.
    for (int s = 0; s < lesson_layout::SLOTS; ++s) {
      out << "slot " << s + 1;
      for (const FieldSpec& field : common::LESSON_FIELDS)
        if (field.level == FieldLevel::slot)
          out << " " << field.name << " " << fieldValue(bytes, field, c, s);
      out << "\n";
    }
    std::vector<int> numbers;
    // A slot whose number is 0 names no character and is left out of the comment; its slot line
    // above is written all the same.
    for (int s = 0; s < lesson_layout::SLOTS; ++s)
      if (const long n = common::fieldNumber(bytes, *number, c, s); n != 0)
        numbers.push_back(static_cast<int>(n));
    if (!numbers.empty())
      charactersComment(out, tables, numbers);
  }
}

void dumpLessonScreen(std::ostringstream& out, const uint8_t* bytes, const DumpTables& tables) {
  // The rows of choice and slot level repeat for each choice, so the first of them makes
  // dumpChoices write all the choices at once and the later ones are passed over. Record fields
  // that follow them in the table come after the last choice, which lessonField accepts.
  bool choicesShown = false;
  for (const FieldSpec& field : common::LESSON_FIELDS) {
    if (field.level == FieldLevel::record) {
      out << field.name << " " << fieldValue(bytes, field) << "\n";
    } else if (!choicesShown) {
      dumpChoices(out, bytes, tables);
      choicesShown = true;
    }
  }
}

void dumpSettings(std::ostringstream& out, const uint8_t* bytes) {
  for (const FieldSpec& field : common::SETTINGS_FIELDS)
    out << field.name << " " << fieldValue(bytes, field) << "\n";
}

// An empty result means that the kind has no header record; dumpText and TextPacker::recordLine
// both test for that before they use the bytes.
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
  // The text with its escapes already resolved, so it may hold any byte, a zero or a line feed
  // included.
  std::string text;
  // Keeps the number 12 apart from the text "12", and the word rest apart from a text that reads
  // the same.
  bool quoted = false;
};

// Splits a line into words and quoted strings. False with a message on a bad
// quote or escape.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
  tokens.clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // The carriage return counts as a blank, so a source with CR LF line ends reads the same as
    // one with line feeds alone.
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
        // A backslash as the last character of the line has nothing to escape; leaving the loop
        // with closed still false gives the message about the missing quote.
        if (i >= line.size())
          break;
        const char e = line[i++];
        if (e == '"' || e == '\\') {
          token.text += e;
        } else if (e == 'x' && i + 2 <= line.size() &&
                   std::isxdigit(static_cast<unsigned char>(line[i])) &&
                   std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
          // Both digits were tested above, so stoi can't throw here. Exactly two are taken: \x414
          // gives the byte 0x41 and then the character 4.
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
      // A quote ends a word as a blank does, so name"text" gives two tokens. A # inside a word is
      // part of it, since comments are looked for only where a token begins.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '"') {
        token.text += line[i++];
      }
    }
    tokens.push_back(token);
  }
  return true;
}

bool parseInteger(const Token& token, long low, long high, long& value) {
  if (token.quoted || token.text.empty())
    return false;
  // Only a minus may stand before the digits, a plus is refused, and so is a minus alone. Leading
  // zeros are accepted: 007 is 7.
  size_t i = token.text[0] == '-' ? 1 : 0;
  if (i == token.text.size())
    return false;
  long result = 0;
  for (; i < token.text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(token.text[i])))
      return false;
    result = result * 10 + (token.text[i] - '0');
    // Tested after each digit, so the product above never starts from more than 100000 and can't
    // overflow a long, even one of 32 bits.
    if (result > 100000)
      return false;
  }
  if (token.text[0] == '-')
    result = -result;
  if (result < low || result > high)
    return false;
  // The output is written only on success; a caller's value stays as it was when the token is
  // refused.
  value = result;
  return true;
}

// What one source line is about, for the messages.
struct Place {
  // A reference, so the source name has to outlive the Place; packText's parameter does.
  const std::string& source;
  int line = 0;
  // The record's index from 0, or -1 where a message should name no record, as before the first
  // record line and for the trailing bytes.
  long record = -1;
};

std::string where(const Place& place) {
  std::string text = place.source + ":" + std::to_string(place.line) + ": ";
  if (place.record >= 0)
    text += "record " + std::to_string(place.record) + ": ";
  return text;
}

// The names of a table's rows of one level, for the messages: "a, b, c".
template <typename Rows>
std::string namesOf(const Rows& rows, FieldLevel level) {
  std::string names;
  for (const FieldSpec& row : rows) {
    if (row.level == level)
      names += (names.empty() ? "" : ", ") + std::string(row.name);
  }
  return names;
}

// Builds the bytes of one record from its field lines, over the bytes of a
// new record of its kind.
class RecordBuilder {
 public:
  // Starting from a new record's bytes makes every field optional: one that the text leaves out is
  // no error and keeps its new-record value. For settings that is the default of the one program
  // named here.
  explicit RecordBuilder(FileKind kind) : kind_(kind) {
    if (kind == FileKind::characters) {
      const auto b = common::encodeCharacter(common::newCharacter());
      bytes_.assign(b.begin(), b.end());
    } else if (kind == FileKind::lesson) {
      common::LessonScreen screen;
      common::clearLessonScreen(screen);
      const auto b = common::encodeLessonScreen(screen);
      bytes_.assign(b.begin(), b.end());
    } else {
      const auto b = common::encodeSettings(common::defaultSettings(common::ProgramId::tibren));
      bytes_.assign(b.begin(), b.end());
    }
  }

  // One field line; false with a message (without the place) on an error.
  bool field(const std::vector<Token>& t, std::string& error) {
    // The first token is read without a test, so the list must not be empty; packText passes on no
    // empty one.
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

  std::vector<uint8_t> bytes() const { return bytes_; }

 private:
  // Each field once per record: a second one is a slip of the pen.
  bool once(const std::string& key, std::string& error) {
    // The insertion fails when the key is already there. Fields of a choice come with a prefix
    // such as "choice 2 ", so the same name in another choice is a different key.
    if (seen_.insert(key).second)
      return true;
    error = key + " is given twice";
    return false;
  }

  // The number n counts the field's name as well, so a field with one value is asked for with n =
  // 2 and the message speaks of n - 1.
  static bool count(const std::vector<Token>& t, size_t n, std::string& error) {
    if (t.size() == n)
      return true;
    error = t[0].text + " takes " + std::to_string(n - 1) + (n == 2 ? " value" : " values");
    return false;
  }

  // What a number field of this kind holds.
  static long lowest(const FieldSpec& field) { return field.kind == FieldKind::int16 ? -32768 : 0; }
  static long highest(const FieldSpec& field) {
    return field.kind == FieldKind::int16 ? 32767 : 255;
  }

  static bool number(const std::vector<Token>& t, size_t at, long low, long high, long& out,
                     std::string& error) {
    long value = 0;
    // A missing token and a bad one share this message, but only a bad one is quoted in it; the
    // index is tested first so that no token past the end is read.
    if (at >= t.size() || !parseInteger(t[at], low, high, value)) {
      error = t[0].text + " needs a whole number " + std::to_string(low) + ".." +
              std::to_string(high) + (at < t.size() ? ", not " + t[at].text : "");
      return false;
    }
    out = value;
    return true;
  }

  static bool character(const std::vector<Token>& t, uint8_t& out, std::string& error) {
    if (!count(t, 2, error))
      return false;
    // The size is taken after the escapes are resolved: "\x9C" is one character here, while a
    // letter of two UTF-8 bytes is refused.
    if (!t[1].quoted || t[1].text.size() != 1) {
      error = t[0].text + " needs one character in double quotes, for example \" \"";
      return false;
    }
    out = static_cast<uint8_t>(t[1].text[0]);
    return true;
  }

  // NAME [LENGTH] "TEXT" [rest "TEXT"] into the length byte at `at` and the
  // capacity after it: the length may exceed the capacity (as in a damaged
  // file), the text may not.
  static bool shortString(const std::vector<Token>& t, uint8_t* at, long capacity,
                          std::string& error) {
    size_t k = 1;
    // Stays -1 when no length is given; the length is then that of the text.
    long length = -1;
    if (k < t.size() && !t[k].quoted) {
      if (!parseInteger(t[k], 0, 255, length)) {
        error = t[0].text + " needs its length 0..255 before the text, not " + t[k].text;
        return false;
      }
      ++k;
    }
    if (k >= t.size() || !t[k].quoted) {
      error = t[0].text + " needs its text in double quotes";
      return false;
    }
    const std::string text = t[k++].text;
    // The most characters the text may have: the given length, or the capacity when there is no
    // length or it is beyond the capacity.
    const long limit = length < 0 || length > capacity ? capacity : length;
    // How many places count as text. Where a length is given, a shorter text is filled up to it
    // with blanks: with capacity 5, the value 4 "AB" rest "X" gives limit 4 and shown 4, and the
    // characters become A, B, blank, blank, X.
    const long shown = length < 0 ? static_cast<long>(text.size()) : limit;
    // This must come before the rest is looked at: without a length, shown is the text's own size
    // and is known to fit the capacity only after this test.
    if (static_cast<long>(text.size()) > limit) {
      error = t[0].text + " text \"" + text + "\" is longer than " +
              (length < 0 || length > capacity ? "the capacity " + std::to_string(capacity)
                                               : "its length " + std::to_string(length));
      return false;
    }
    std::string rest;
    if (k < t.size()) {
      // The word rest must be unquoted and followed by exactly one quoted text that ends the line.
      if (t[k].text != "rest" || t[k].quoted || k + 2 != t.size() || !t[k + 1].quoted) {
        error = t[0].text + ": after the text only rest \"...\" may follow";
        return false;
      }
      rest = t[k + 1].text;
      if (static_cast<long>(rest.size()) != capacity - shown) {
        error = t[0].text + ": rest must hold the " + std::to_string(capacity - shown) +
                " bytes after the text";
        return false;
      }
    }
    // A given length goes into the byte as it is, even beyond the capacity, so that a damaged
    // record packs to the bytes it was dumped from.
    at[0] = static_cast<uint8_t>(length < 0 ? text.size() : static_cast<size_t>(length));
    for (long i = 0; i < capacity; ++i) {
      // Each place takes the text's character while there is one, then a blank up to the shown
      // length or where no rest was given, and after that the rest, counted from the end of the
      // shown part.
      const char c = i < static_cast<long>(text.size()) ? text[static_cast<size_t>(i)]
                     : i < shown || rest.empty()        ? ' '
                                                        : rest[static_cast<size_t>(i - shown)];
      at[1 + i] = static_cast<uint8_t>(c);
    }
    return true;
  }

  // The value of a field line into the field of choice c and slot s.
  bool value(const std::vector<Token>& t, const FieldSpec& field, std::string& error, int c = 0,
             int s = 0) {
    // Strings and letters are written straight through this address. Numbers go through
    // setFieldNumber, which takes the start of the record and finds the place itself.
    uint8_t* at = bytes_.data() + field.at(c, s);
    long number = 0;
    switch (field.kind) {
      case FieldKind::string:
        return shortString(t, at, field.letters, error);
      case FieldKind::letter:
        return character(t, *at, error);
      case FieldKind::int16:
      case FieldKind::byte:
        break;
    }
    // The local variable hides the method of the same name, hence the this->.
    if (!count(t, 2, error) || !this->number(t, 1, lowest(field), highest(field), number, error))
      return false;
    common::setFieldNumber(bytes_.data(), field, number, c, s);
    return true;
  }

  // NAME PART VALUE PART VALUE ... (the parts in any order, each once) into
  // `record`: a line's parts, a slot's fields.
  bool parts(const std::vector<Token>& t, const std::string& what,
             const std::vector<const FieldSpec*>& known, const std::string& names, uint8_t* record,
             int c, int s, std::string& error) {
    std::set<std::string> given;
    // Tokens 0 and 1 are the word and its number, as in "slot 3"; from there on the tokens come in
    // pairs of part and value.
    for (size_t at = 2; at < t.size(); at += 2) {
      const std::string& part = t[at].text;
      const auto found = std::find_if(known.begin(), known.end(),
                                      [&](const FieldSpec* f) { return f->name == part; });
      if (found == known.end() || t[at].quoted) {
        error = what + ": unknown part " + part + " (" + names + ")";
        return false;
      }
      if (!given.insert(part).second) {
        error = what + ": " + part + " is given twice";
        return false;
      }
      if (at + 1 >= t.size()) {
        error = what + ": " + part + " needs a value";
        return false;
      }
      long value = 0;
      const long low = lowest(**found), high = highest(**found);
      if (!parseInteger(t[at + 1], low, high, value)) {
        error = what + ": " + part + " needs a whole number " + std::to_string(low) + ".." +
                std::to_string(high) + ", not " + t[at + 1].text;
        return false;
      }
      // Each part is stored as soon as it is read, and a part that is not given keeps the new
      // record's value. An error further along the line leaves the earlier parts stored, which
      // does no harm because packText stops at the first error.
      common::setFieldNumber(record, **found, value, c, s);
    }
    return true;
  }

  bool characterField(const std::string& name, const std::vector<Token>& t, std::string& error) {
    // These two words have no row in CHARACTER_FIELDS and must be caught before the lookup, which
    // would call them unknown.
    if (name == "line")
      return lineField(t, error);
    if (name == "stroke")
      return strokeField(t, error);
    const FieldSpec* field = common::findField(common::CHARACTER_FIELDS, name);
    if (field == nullptr) {
      error = "unknown field " + name + " in a character record";
      return false;
    }
    return once(name, error) && value(t, *field, error);
  }

  // line J strokePart P x1 A y1 B x2 C y2 D (the five bytes in any order).
  bool lineField(const std::vector<Token>& t, std::string& error) {
    long j = 0;
    if (!number(t, 1, 1, common::STROKE_LINE_COUNT, j, error))
      return false;
    if (!once("line " + std::to_string(j), error))
      return false;
    std::vector<const FieldSpec*> known;
    for (const FieldSpec& part : common::LINE_PARTS) known.push_back(&part);
    // The address handed over is that of the line itself, because the offsets of LINE_PARTS count
    // from there; choice and slot are 0.
    if (!parts(t, "line " + std::to_string(j), known,
               namesOf(common::LINE_PARTS, FieldLevel::record),
               bytes_.data() + character_layout::lineAt(static_cast<int>(j) - 1), 0, 0, error))
      return false;
    if (j > lastLine_)
      lastLine_ = static_cast<int>(j);
    return true;
  }

  // stroke X,Y X,Y ...: one segment per pair of neighbouring points, at the
  // lines after the last one used so far; all but the last go on (strokePart 1).
  bool strokeField(const std::vector<Token>& t, std::string& error) {
    // The word itself and two points make three tokens.
    if (t.size() < 3) {
      error = "stroke needs at least two points x,y";
      return false;
    }
    std::vector<std::array<uint8_t, 2>> points;
    for (size_t at = 1; at < t.size(); ++at) {
      const std::string& p = t[at].text;
      const auto comma = p.find(',');
      long x = 0, y = 0;
      // The point 10,20 splits at its first comma into 10 and 20. An empty half, as in "10,", and
      // a second comma, as in 1,2,3, are both refused by parseInteger. A blank after the comma
      // makes two tokens, neither of which is a point.
      if (t[at].quoted || comma == std::string::npos ||
          !parseInteger(Token{p.substr(0, comma)}, 0, 255, x) ||
          !parseInteger(Token{p.substr(comma + 1)}, 0, 255, y)) {
        error = "stroke: " + p + " is not a point x,y of whole numbers 0..255";
        return false;
      }
      points.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
    }
    const int segments = static_cast<int>(points.size()) - 1;
    // Tested before anything is written, so a stroke is taken whole or not at all and no line
    // lands behind the last one. With 38 lines used, four points make three segments, and 41 is
    // over the 40 allowed.
    if (lastLine_ + segments > common::STROKE_LINE_COUNT) {
      error = "stroke: more than " + std::to_string(common::STROKE_LINE_COUNT) +
              " lines in the character";
      return false;
    }
    for (int k = 0; k < segments; ++k) {
      const int j = ++lastLine_;
      // Takes the same key as lineField does, so a later line with this number is refused instead
      // of overwriting part of the stroke.
      if (!once("line " + std::to_string(j), error))
        return false;
      const uint8_t line[] = {static_cast<uint8_t>(k + 1 < segments ? 1 : 0), points[k][0],
                              points[k][1], points[k + 1][0], points[k + 1][1]};
      std::copy(std::begin(line), std::end(line), bytes_.data() + character_layout::lineAt(j - 1));
    }
    return true;
  }

  bool lessonField(const std::string& name, const std::vector<Token>& t, std::string& error) {
    const FieldSpec* field = common::findField(common::LESSON_FIELDS, name);
    // Record fields are taken wherever they stand, also between choices, and leave the current
    // choice as it is.
    if (field != nullptr && field->level == FieldLevel::record)
      return once(name, error) && value(t, *field, error);
    if (name == "choice") {
      long choice = 0;
      if (!count(t, 2, error) || !number(t, 1, 1, lesson_layout::CHOICES, choice, error))
        return false;
      // Later choice fields and slots go to this choice until the next choice line. Each choice
      // may be opened once per record, so its lines have to stand together: going back to choice 1
      // after choice 2 is an error.
      choice_ = static_cast<int>(choice);
      return once("choice " + std::to_string(choice_), error);
    }
    // A slot's field on a line of its own, outside a slot line, is neither of the two and is
    // reported as unknown.
    const bool ofAChoice = field != nullptr && field->level == FieldLevel::choice;
    if (!ofAChoice && name != "slot") {
      error = "unknown field " + name + " in a lesson screen";
      return false;
    }
    if (choice_ == 0) {
      error = name + " needs a choice line (choice 1..4) before it";
      return false;
    }
    const std::string prefix = "choice " + std::to_string(choice_) + " ";
    const int c = choice_ - 1;
    if (ofAChoice)
      return once(prefix + name, error) && value(t, *field, error, c);
    // slot S toneNumber T tonePlace P characterNumber N (in any order).
    long slot = 0;
    if (!number(t, 1, 1, lesson_layout::SLOTS, slot, error))
      return false;
    const std::string slotName = prefix + "slot " + std::to_string(slot);
    if (!once(slotName, error))
      return false;
    std::vector<const FieldSpec*> known;
    for (const FieldSpec& f : common::LESSON_FIELDS)
      if (f.level == FieldLevel::slot)
        known.push_back(&f);
    // Unlike a line's parts, a slot's fields are placed from the start of the record, with choice
    // and slot as indexes from 0.
    return parts(t, slotName, known, namesOf(common::LESSON_FIELDS, FieldLevel::slot),
                 bytes_.data(), c, static_cast<int>(slot) - 1, error);
  }

  bool settingsField(const std::string& name, const std::vector<Token>& t, std::string& error) {
    if (!once(name, error))
      return false;
    const FieldSpec* field = common::findField(common::SETTINGS_FIELDS, name);
    if (field == nullptr) {
      error = "unknown field " + name + " in the settings record";
      return false;
    }
    return value(t, *field, error);
  }

  FileKind kind_;
  std::vector<uint8_t> bytes_;
  // The keys already used in this record. Each record has its own builder, so the set, the last
  // line and the choice start afresh with it.
  std::set<std::string> seen_;
  int lastLine_ = 0;
  // The choice that fields and slots go to, counted from 1; 0 until the first choice line.
  int choice_ = 0;
};

}  // namespace

// The result is plain ASCII without line breaks, since bytes outside 32..126 become escapes: a
// line feed turns into \x0A and each byte of a UTF-8 letter into its own escape. A quoted value
// therefore stays on one source line, which packText relies on.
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
  std::vector<StringField> fields;
  for (const FieldSpec& field : fieldsOf(kind)) {
    if (field.kind != FieldKind::string)
      continue;
    if (field.level == FieldLevel::record) {
      fields.push_back({std::string(field.name), field.offset, field.letters});
      continue;
    }
    // A string below record level is listed once for each choice, with its offset counted from the
    // start of the record and a name such as "choice 2 " before the field's own.
    for (int c = 0; c < lesson_layout::CHOICES; ++c) {
      fields.push_back({"choice " + std::to_string(c + 1) + " " + std::string(field.name),
                        field.at(c), field.letters});
    }
  }
  return fields;
}

std::span<const FieldSpec> fieldsOf(FileKind kind) {
  switch (kind) {
    case FileKind::characters:
      return common::CHARACTER_FIELDS;
    case FileKind::lesson:
      return common::LESSON_FIELDS;
    case FileKind::settings:
      break;
  }
  return common::SETTINGS_FIELDS;
}

std::string dumpText(const std::string& fileName, FileKind kind, const std::vector<uint8_t>& bytes,
                     const CharacterTable* table, const ComponentsTable* components) {
  const size_t size = static_cast<size_t>(recordSize(kind));
  // Whole records only. What the division leaves over is named in the first comment line and
  // written as the trailing line at the end.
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
    // The comparison is made for each record, not just the first, and recordLine accepts a header
    // line at any place to match. It reads as many bytes as the header has, so the header must be
    // no longer than a record.
    if (!header.empty() && std::equal(header.begin(), header.end(), record)) {
      out << "header\n";
      continue;
    }
    if (i == 0 && !header.empty())
      out << "# record 0 is not the standard header record\n";
    // The index is a check for the way back: recordLine refuses one that does not match the
    // record's position. After inserting or removing records, the later indexes must be corrected
    // or dropped.
    out << "record " << i << "\n";
    if (kind == FileKind::characters) {
      dumpCharacter(out, record, {table, components});
    } else if (kind == FileKind::lesson) {
      dumpLessonScreen(out, record, {table, components});
    } else {
      dumpSettings(out, record);
    }
  }
  if (bytes.size() % size != 0) {
    // Quoted as one string of raw bytes, for they are too few to be split into fields.
    const std::string rest(bytes.begin() + static_cast<long>(count * size), bytes.end());
    out << "\n# bytes after the last whole record\ntrailing " << quoted(rest) << "\n";
  }
  return out.str();
}

namespace {

// The records of a text form as its lines come, one line a step; each step
// false with its message (the caller puts the place before it).
class TextPacker {
 public:
  // Works directly on the caller's kind and bytes. The old bytes are gone from here on, and after
  // an error the caller's vector holds the records closed up to that point.
  TextPacker(FileKind& kind, std::vector<uint8_t>& bytes) : kind_(kind), bytes_(bytes) {
    bytes_.clear();
  }

  bool typed() const { return typed_; }

  bool line(const std::vector<Token>& tokens, Place& place, std::string& error) {
    const std::string& word = tokens[0].text;
    // The order of the tests matters: nothing is accepted after the trailing bytes, then the type
    // line is demanded before any other, and what is left is a record line, the trailing line or a
    // field.
    if (ended_) {
      error = "nothing may follow the trailing bytes";
      return false;
    }
    if (!typed_)
      return typeLine(tokens, error);
    if (word == "type") {
      error = "type is given twice";
      return false;
    }
    if (word == "record" || word == "header")
      return recordLine(tokens, place, error);
    if (word == "trailing")
      return trailingLine(tokens, place, error);
    // There is no builder before the first record line, nor after a header line, so a field
    // directly below a header is refused: the standard header can't be altered in place.
    if (!record_) {
      error = word + " stands outside a record (begin one with: record)";
      return false;
    }
    return record_->field(tokens, error);
  }

  // The record being built, into the bytes.
  void finish() {
    // Does nothing when no record is open, so it can be called before each record line, before the
    // trailing bytes and at the end without asking.
    if (!record_)
      return;
    const std::vector<uint8_t> b = record_->bytes();
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    record_.reset();
    ++index_;
  }

 private:
  bool typeLine(const std::vector<Token>& tokens, std::string& error) {
    if (tokens[0].text != "type" || tokens.size() != 2 || !kindFromWord(tokens[1].text, kind_)) {
      error = "the first line must be: type characters, type lesson or type settings";
      return false;
    }
    typed_ = true;
    return true;
  }

  // header: the standard header record; record [INDEX]: a new record.
  bool recordLine(const std::vector<Token>& tokens, Place& place, std::string& error) {
    // The open record has to be closed first, because that moves index_ on; only then is it the
    // index of the record that begins here, for the messages and for the check below.
    finish();
    place.record = index_;
    if (tokens[0].text == "header") {
      if (tokens.size() != 1) {
        error = "header stands alone on its line";
        return false;
      }
      const std::vector<uint8_t> header = standardHeader(kind_);
      if (header.empty()) {
        error = "a settings file has no header record";
        return false;
      }
      // The header's bytes go in at once, without a builder, so finish will not count this record
      // and index_ is moved on here.
      bytes_.insert(bytes_.end(), header.begin(), header.end());
      ++index_;
      return true;
    }
    long number = 0;
    if (tokens.size() > 2 || (tokens.size() == 2 && !parseInteger(tokens[1], 0, 1000000, number))) {
      error = "record takes at most its index";
      return false;
    }
    // A wrong index is refused rather than used to reorder: records are stored in the order in
    // which they stand in the text.
    if (tokens.size() == 2 && number != index_) {
      error = "this is record " + std::to_string(index_) + ", not " + std::to_string(number) +
              " (records are numbered from 0 in file order)";
      return false;
    }
    record_ = std::make_unique<RecordBuilder>(kind_);
    return true;
  }

  // trailing "BYTES": the bytes after the last whole record, the last line.
  bool trailingLine(const std::vector<Token>& tokens, Place& place, std::string& error) {
    finish();
    place.record = -1;
    if (tokens.size() != 2 || !tokens[1].quoted) {
      error = "trailing needs its bytes in double quotes";
      return false;
    }
    // As many bytes as a record has would be read as one more record by dumpText and not come back
    // as trailing bytes. An empty text is accepted and adds nothing.
    if (tokens[1].text.size() >= static_cast<size_t>(recordSize(kind_))) {
      error = "trailing bytes must be fewer than a whole record (" +
              std::to_string(recordSize(kind_)) + ")";
      return false;
    }
    bytes_.insert(bytes_.end(), tokens[1].text.begin(), tokens[1].text.end());
    ended_ = true;
    return true;
  }

  FileKind& kind_;
  std::vector<uint8_t>& bytes_;
  bool typed_ = false;
  bool ended_ = false;  // after the trailing bytes nothing may follow
  // Null before the first record line, after a header line and once finish has run.
  std::unique_ptr<RecordBuilder> record_;
  // Equals the number of records already in the bytes, headers included.
  long index_ = 0;  // of the record being built
};

}  // namespace

bool packText(const std::string& sourceName, const std::string& text, FileKind& kind,
              std::vector<uint8_t>& bytes, std::string& error) {
  TextPacker packer(kind, bytes);
  Place place{sourceName};
  std::istringstream in(text);
  std::string line;
  std::vector<Token> tokens;
  while (std::getline(in, line)) {
    // Blank lines and comments are counted too, so the number in a message is the line's number in
    // the source.
    ++place.line;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#')
      continue;
    // The packer reads the first token without a test, hence the check for an empty list. It also
    // sets the record in place before it reports an error, so the message below names the record
    // the line belongs to.
    if (!tokenize(line, tokens, error) || (!tokens.empty() && !packer.line(tokens, place, error))) {
      error = where(place) + error;
      return false;
    }
  }
  // Reached without a type line only if the text has nothing but blank lines and comments, since
  // any other first line has already failed above.
  if (!packer.typed()) {
    error = sourceName +
            ": empty source (the first line must be: type characters, type lesson or "
            "type settings)";
    return false;
  }
  // No line follows the last record to close it. Without this call its bytes would be lost. A text
  // with a type line and no records gives no bytes and still succeeds.
  packer.finish();
  return true;
}

}  // namespace cardtool
