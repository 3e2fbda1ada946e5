/*
 * Compares the raw bytes of a data file with what the programs write and collects one text line
 * for each difference. checkFile cuts the bytes into whole records and picks the check for the
 * kind. Character and lesson files share one walk over numbered records, steered by a NumberedKind
 * and a callback that sees the slot fields; settings have a check of their own. The checks append
 * to one shared list, so findings come out in the order of the records. A finding does not stop
 * the walk, and later checks must therefore cope with values that earlier ones reported.
 */
#include "tools/check.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/record_layout.h"
#include "common/settings.h"
#include "tools/text_form.h"

namespace cardtool {

namespace {

using common::END_MARK;
using common::TRAINER_MOST_CHARACTERS;
using common::TRAINER_MOST_SCREENS;

using Findings = std::vector<std::string>;

std::string recordText(size_t index) {
  return "record " + std::to_string(index) + ": ";
}

// The characters that the entry fields write (capital letters only where the
// field upper-cases what is typed).
bool fieldCharacter(char c, bool upperOnly) {
  // Lower-case letters are refused only where upperOnly is set; the rest is left to the shared
  // character test.
  return common::isFieldTextCharacter(c) && !(upperOnly && c >= 'a' && c <= 'z');
}

// Lengths and characters of the strings of one record, from the bytes on disk.
void checkStrings(FileKind kind, const uint8_t* record, const std::string& prefix,
                  Findings& findings) {
  for (const StringField& field : stringFields(kind)) {
    // A string field starts with its length byte, and the text follows from offset + 1. The byte
    // can say up to 255 whatever the capacity is.
    const int length = record[field.offset];
    const std::string name = field.name;
    if (length > field.capacity) {
      findings.push_back(prefix + name + " length " + std::to_string(length) +
                         " above its capacity " + std::to_string(field.capacity));
    }
    int expected = -1;  // the length the programs write, when it is fixed
    if (kind == FileKind::characters)
      expected = common::character_layout::PINYIN_LETTERS;
    if (kind == FileKind::lesson)
      expected = field.capacity;
    // A length above the capacity has its finding already, so this one is for lengths that fit but
    // differ from the fixed one.
    if (expected >= 0 && length <= field.capacity && length != expected) {
      findings.push_back(prefix + name + " length " + std::to_string(length) +
                         " (the programs write " + std::to_string(expected) + ")");
    }
    // The texts of a settings record are compared with their allowed values in checkSettings, so
    // only their lengths are checked here.
    if (kind == FileKind::settings)
      continue;
    // The smaller of the two keeps the read inside the field: a length byte of 200 in a field of
    // capacity 12 gives 12 characters.
    const int shown = std::min(length, field.capacity);
    const std::string text(reinterpret_cast<const char*>(record + field.offset + 1),
                           static_cast<size_t>(shown));
    const bool upperOnly = kind == FileKind::characters;
    for (const char c : text) {
      if (!fieldCharacter(c, upperOnly)) {
        findings.push_back(prefix + name + " holds " + quoted(std::string(1, c)) +
                           (upperOnly ? " (the programs write capital letters, digits, blanks "
                                        "and ( ) ' . , -)"
                                      : " (the programs write letters, digits, blanks and "
                                        "( ) ' . , -)"));
        // One finding for a string is enough; a field full of wrong bytes would otherwise give a
        // line for every byte.
        break;
      }
    }
  }
}

void checkStatus(char flag, const std::string& prefix, const char* whoPasses, Findings& findings) {
  // "D" has its own message because it changes what the programs do with the record; other flags
  // are only unlike what they write.
  if (flag == 'D') {
    findings.push_back(prefix + "status flag \"D\": " + whoPasses +
                       " treats this record as absent");
  } else if (flag != ' ') {
    findings.push_back(prefix + "status flag " + quoted(std::string(1, flag)) +
                       " (the programs write a blank)");
  }
}

void checkRange(long value, long low, long high, const std::string& what, Findings& findings) {
  if (value < low || value > high) {
    findings.push_back(what + " " + std::to_string(value) + " outside " + std::to_string(low) +
                       ".." + std::to_string(high));
  }
}

// Record 0 must be the header record that the programs write.
bool checkHeader(FileKind kind, const uint8_t* record, int number, Findings& findings) {
  // The expected bytes come from the same encoders that make header records, so this check follows
  // a change of the layout by itself.
  std::vector<uint8_t> header;
  if (kind == FileKind::characters) {
    const auto b = common::encodeCharacter(common::headerCharacterRecord());
    header.assign(b.begin(), b.end());
  } else {
    const auto b = common::encodeLessonScreen(common::headerLessonScreen());
    header.assign(b.begin(), b.end());
  }
  // False tells the caller that this is no header at all, and record 0 then goes through the
  // checks of an ordinary record as well. A header that has number 0 but differs elsewhere returns
  // true and is not checked further.
  if (number != 0) {
    findings.push_back(std::string("record 0: not a header record (") +
                       (kind == FileKind::characters ? "dictionaryNumber " : "screenNumber ") +
                       std::to_string(number) + "; the header record has 0)");
    return false;
  }
  // Compares as many bytes as the encoded header has, so the record must be there whole. Only the
  // first difference is named, counted from byte 0.
  const auto mismatch = std::mismatch(header.begin(), header.end(), record);
  if (mismatch.first != header.end()) {
    findings.push_back("record 0: differs from the standard header record from byte " +
                       std::to_string(mismatch.first - header.begin()) + " on");
  }
  return true;
}

using common::FieldLevel;
using common::FieldSpec;

// What the check of a file of numbered records (characters, lesson screens)
// knows of its kind beside its field table, whose first row is the number.
struct NumberedKind {
  FileKind kind;
  std::span<const FieldSpec> fields;
  const char* zeroNote;   // why number 0 is wrong, after "only the header record has 0"
  const char* laterNote;  // what a second record of a number means
  bool ascending;         // the numbers must rise (TIBREN's search needs it)
  const char* whoPasses;  // who treats a record with status D as absent
};

const NumberedKind CHARACTERS = {FileKind::characters, common::CHARACTER_FIELDS, "", "", true,
                                 "FENDU's save"};
// Screens may stand in any order, so ascending is false here and only repeated numbers and number
// 0 are reported.
const NumberedKind LESSON_SCREENS = {FileKind::lesson,
                                     common::LESSON_FIELDS,
                                     "; MELDOR cannot retrieve it",
                                     " (MELDOR retrieves the later one)",
                                     false,
                                     "MELDOR's save"};

// The ranged fields of one record: its own, each line's parts, each slot's.
// `slotChecked` is called for each slot field after its range.
template <typename SlotChecked>
void checkRanges(const NumberedKind& kind, const uint8_t* raw, const std::string& prefix,
                 Findings& findings, SlotChecked slotChecked) {
  // The first row is the record's number. checkNumberedRecords checks that itself, because 0 needs
  // another message than a number out of range.
  for (const FieldSpec& field : kind.fields.subspan(1)) {
    if (field.level == FieldLevel::record && field.ranged())
      checkRange(common::fieldNumber(raw, field), field.low, field.high,
                 prefix + std::string(field.name), findings);
  }
  if (kind.kind == FileKind::characters) {
    for (int j = 1; j <= common::STROKE_LINE_COUNT; ++j) {
      // lineAt counts lines from 0, while the messages count them from 1.
      const uint8_t* line = raw + common::character_layout::lineAt(j - 1);
      const std::string linePrefix = prefix + "line " + std::to_string(j) + " ";
      for (const FieldSpec& part : common::LINE_PARTS)
        checkRange(common::fieldNumber(line, part), part.low, part.high,
                   linePrefix + std::string(part.name), findings);
    }
    return;
  }
  // Choices and slots are counted from 0 for fieldNumber and from 1 in the messages: c = 0 and s =
  // 2 read as "choice 1 slot 3".
  for (int c = 0; c < common::lesson_layout::CHOICES; ++c) {
    for (int s = 0; s < common::lesson_layout::SLOTS; ++s) {
      const std::string slot =
          prefix + "choice " + std::to_string(c + 1) + " slot " + std::to_string(s + 1) + " ";
      for (const FieldSpec& field : kind.fields) {
        if (field.level != FieldLevel::slot)
          continue;
        const long value = common::fieldNumber(raw, field, c, s);
        checkRange(value, field.low, field.high, slot + std::string(field.name), findings);
        slotChecked(field, value, slot);
      }
    }
  }
}

// The records of a character or lesson file one by one: the header, the
// numbers (none 0, in range, each once, rising where they must), the
// strings, the ranges, the status flag.
template <typename SlotChecked>
void checkNumberedRecords(const NumberedKind& kind, const std::vector<uint8_t>& bytes, size_t count,
                          Findings& findings, SlotChecked slotChecked) {
  const FieldSpec& numberField = kind.fields.front();
  // The pointer is dereferenced for the records below without a test, so the field table of a
  // numbered kind must keep its statusFlag row.
  const FieldSpec* status = common::findField(kind.fields, "statusFlag");
  const size_t size = static_cast<size_t>(recordSize(kind.kind));
  const std::string name(numberField.name);
  std::map<int, size_t> firstRecord;
  int previous = 0;
  for (size_t i = 0; i < count; ++i) {
    // count holds whole records only, so raw has a full record behind it even when the file ends
    // in a torn one.
    const uint8_t* raw = bytes.data() + i * size;
    const int number = static_cast<int>(common::fieldNumber(raw, numberField));
    // An accepted header skips the rest: its number enters neither previous nor firstRecord.
    if (i == 0) {
      if (checkHeader(kind.kind, raw, number, findings))
        continue;
    }
    const std::string prefix = recordText(i);
    if (number == 0) {
      findings.push_back(prefix + name + " 0 (only the header record has 0" + kind.zeroNote + ")");
    } else {
      checkRange(number, numberField.low, numberField.high, prefix + name, findings);
    }
    // Starting at record 2 keeps record 1 from being compared with a record 0 that failed as a
    // header. Equal numbers are left to the check for repeats below.
    if (kind.ascending && i >= 2 && number < previous) {
      findings.push_back(prefix + name + " " + std::to_string(number) + " after " +
                         std::to_string(previous) +
                         ": not in ascending order (TIBREN then misses characters; "
                         "cardtool sort puts the file in order)");
    }
    // Set after a fall as well, so each record is compared with its direct neighbour: 5, 9, 7, 8
    // gives one finding, for 7 after 9, and none for 8.
    previous = number;
    // emplace leaves an existing entry alone, so a third record of a number still names the first
    // one. Number 0 is left out because it has its own finding above.
    const auto [first, isNew] = firstRecord.emplace(number, i);
    if (!isNew && number != 0) {
      findings.push_back(prefix + name + " " + std::to_string(number) + " also in record " +
                         std::to_string(first->second) + kind.laterNote);
    }
    checkStrings(kind.kind, raw, prefix, findings);
    checkRanges(kind, raw, prefix, findings, slotChecked);
    checkStatus(static_cast<char>(common::fieldNumber(raw, *status)), prefix, kind.whoPasses,
                findings);
  }
}

void checkCharacters(const std::vector<uint8_t>& bytes, size_t count, Findings& findings) {
  checkNumberedRecords(CHARACTERS, bytes, count, findings,
                       [](const FieldSpec&, long, const std::string&) {});
}

void checkLesson(const std::vector<uint8_t>& bytes, size_t count, Findings& findings) {
  // A set, because the limit below is on different characters: one that stands in ten slots counts
  // once.
  std::set<int> characters;
  bool endMarkUsed = false;
  checkNumberedRecords(LESSON_SCREENS, bytes, count, findings,
                       [&](const FieldSpec& field, long value, const std::string& slot) {
                         if (field.name != "characterNumber")
                           return;
                         // The flag limits this to one finding for the file, at the first slot
                         // that holds the mark. The value still goes into the set below.
                         if (value == END_MARK && !endMarkUsed) {
                           endMarkUsed = true;
                           findings.push_back(slot +
                                              "characterNumber 9999 is never loaded by TIBREN (it "
                                              "closes its list of characters)");
                         }
                         if (value != 0)
                           characters.insert(static_cast<int>(value));
                       });
  if (count == 1) {
    findings.push_back("no screens after the header record (TIBREN needs at least one)");
  }
  // The header is not a screen, so it is taken off. The test for count > 0 comes first because
  // count is unsigned and 0 - 1 would wrap to a huge number.
  if (count > 0 && count - 1 > TRAINER_MOST_SCREENS) {
    findings.push_back(std::to_string(count - 1) + " screens: TIBREN takes at most " +
                       std::to_string(TRAINER_MOST_SCREENS));
  }
  if (characters.size() > TRAINER_MOST_CHARACTERS) {
    findings.push_back(std::to_string(characters.size()) +
                       " different characters: TIBREN takes at most " +
                       std::to_string(TRAINER_MOST_CHARACTERS));
  }
}

std::string withoutTrailingBlanks(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// The significant characters of a string field, however long its length byte says.
template <int CAPACITY>
std::string safeText(const common::ShortString<CAPACITY>& s) {
  return std::string(s.chars.data(), std::min<size_t>(s.length, CAPACITY));
}

void checkSettings(const std::vector<uint8_t>& bytes, size_t count, Findings& findings) {
  // Further records are reported but not looked into; the checks below read the first one only.
  if (count > 1) {
    findings.push_back(std::to_string(count) +
                       " records: the programs write one and read only the first");
  }
  if (count == 0)
    return;
  const common::SettingsRecord s = common::decodeSettings(bytes.data());
  const std::string prefix = recordText(0);
  // Takes letters and numbers alike as long, which lets one test serve them all; `shown` is the
  // value as the message should print it.
  auto oneOf = [&](long value, std::initializer_list<long> allowed, const std::string& what,
                   const std::string& shown) {
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
      findings.push_back(prefix + what + " " + shown + " is not one the programs write");
    }
  };
  auto letter = [](char c) { return quoted(std::string(1, c)); };
  oneOf(s.letterColour, {0, 1}, "letterColour", std::to_string(s.letterColour));
  oneOf(s.backgroundColour, {0, 1, 4}, "backgroundColour", std::to_string(s.backgroundColour));
  oneOf(s.lineWidth, {'N', 'W'}, "lineWidth", letter(s.lineWidth));
  oneOf(s.characterForm, {'S', 'L', 'B'}, "characterForm", letter(s.characterForm));
  checkStrings(FileKind::settings, bytes.data(), prefix, findings);
  // Blanks at the end are padding, so "SHORT.FRM" followed by blanks still matches; blanks in
  // front do not.
  const std::string characterFile = withoutTrailingBlanks(safeText(s.characterFile));
  if (characterFile != "SHORT.FRM" && characterFile != "LONG.FRM") {
    findings.push_back(prefix + "characterFile " + quoted(characterFile) +
                       " is neither SHORT.FRM nor LONG.FRM");
  }
  // Eight characters, the dot, the extension of the romanization method. The
  // eight may all be blanks: Enter alone at MELDOR's name entry stores them so.
  const std::string lessonFile = safeText(s.lessonFile);
  // Places 0 to 7 are the name, 8 the dot and 9 to 11 the extension, hence at least 12 characters.
  // The size test must stay first, as it makes the reads at 8 and 9 valid. The letter at 9 selects
  // the one extension that the three letters must equal, and after it only blanks may follow.
  const bool wellFormed = lessonFile.size() >= 12 && lessonFile[8] == '.' &&
                          !common::lessonFileExtension(lessonFile[9]).empty() &&
                          lessonFile.substr(9, 3) == common::lessonFileExtension(lessonFile[9]) &&
                          withoutTrailingBlanks(lessonFile.substr(12)).empty();
  if (!wellFormed) {
    findings.push_back(prefix + "lessonFile " + quoted(lessonFile) +
                       " is not eight characters, a dot and PIN, WAD, YAL or CAT");
  }
  oneOf(s.givenKind, {'C', 'E', 'R'}, "givenKind", letter(s.givenKind));
  oneOf(s.selectKind, {'C', 'E', 'R'}, "selectKind", letter(s.selectKind));
  // Both letters can be allowed ones and still be wrong together, so the pair is tested apart from
  // the two single checks.
  if (s.givenKind == s.selectKind) {
    findings.push_back(prefix + "givenKind and selectKind are both " + letter(s.givenKind) +
                       " (the test defaults never set such a pair)");
  }
  oneOf(s.soundOn, {0, 1}, "soundOn", std::to_string(s.soundOn));
  oneOf(s.strokeDelay, {1000, 500, 100, 0}, "strokeDelay", std::to_string(s.strokeDelay));
}

}  // namespace

std::vector<std::string> checkFile(FileKind kind, const std::vector<uint8_t>& bytes) {
  Findings findings;
  const size_t size = static_cast<size_t>(recordSize(kind));
  // Rounds down: with records of 100 bytes, a file of 250 gives count 2, and the 50 bytes left
  // over are reported below as coming after record 1.
  const size_t count = bytes.size() / size;
  if (count == 0) {
    // Not even one record: the size alone says it, in place of a torn tail
    // "after record -1".
    const std::string what = kind == FileKind::settings ? "no settings record" : "no header record";
    findings.push_back(bytes.empty()
                           ? what + " (the file is too short)"
                           : what + " (the file is too short): " + std::to_string(bytes.size()) +
                                 " bytes, less than one " + std::to_string(size) + "-byte record");
    return findings;
  }
  // A torn tail does not end the check; the whole records before it are still examined.
  if (bytes.size() % size != 0) {
    findings.push_back("size " + std::to_string(bytes.size()) + " bytes is not a whole number of " +
                       std::to_string(size) +
                       "-byte records: " + std::to_string(bytes.size() % size) +
                       " bytes after record " + std::to_string(static_cast<long>(count) - 1));
  }
  switch (kind) {
    case FileKind::characters:
      checkCharacters(bytes, count, findings);
      break;
    case FileKind::lesson:
      checkLesson(bytes, count, findings);
      break;
    case FileKind::settings:
      checkSettings(bytes, count, findings);
      break;
  }
  return findings;
}

}  // namespace cardtool
