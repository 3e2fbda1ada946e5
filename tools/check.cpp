#include "tools/check.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/record_layout.h"
#include "common/settings.h"
#include "tools/text_form.h"

namespace cardtool {

namespace {

using common::END_MARK;
using common::LAST_DICTIONARY_NUMBER;
using common::LAST_SCREEN_NUMBER;
using common::TRAINER_MOST_CHARACTERS;
using common::TRAINER_MOST_SCREENS;

using Findings = std::vector<std::string>;

std::string recordText(size_t index) {
  return "record " + std::to_string(index) + ": ";
}

// The characters that the entry fields write (capital letters only where the
// field upper-cases what is typed).
bool fieldCharacter(char c, bool upperOnly) {
  return common::isFieldTextCharacter(c) && !(upperOnly && c >= 'a' && c <= 'z');
}

// Lengths and characters of the strings of one record, from the bytes on disk.
void checkStrings(FileKind kind, const uint8_t* record, const std::string& prefix,
                  Findings& findings) {
  for (const StringField& field : stringFields(kind)) {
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
    if (expected >= 0 && length <= field.capacity && length != expected) {
      findings.push_back(prefix + name + " length " + std::to_string(length) +
                         " (the programs write " + std::to_string(expected) + ")");
    }
    if (kind == FileKind::settings)
      continue;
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
        break;
      }
    }
  }
}

void checkStatus(char flag, const std::string& prefix, const char* whoPasses, Findings& findings) {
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
  std::vector<uint8_t> header;
  if (kind == FileKind::characters) {
    const auto b = common::encodeCharacter(common::headerCharacterRecord());
    header.assign(b.begin(), b.end());
  } else {
    const auto b = common::encodeLessonScreen(common::headerLessonScreen());
    header.assign(b.begin(), b.end());
  }
  if (number != 0) {
    findings.push_back(std::string("record 0: not a header record (") +
                       (kind == FileKind::characters ? "dictionaryNumber " : "screenNumber ") +
                       std::to_string(number) + "; the header record has 0)");
    return false;
  }
  const auto mismatch = std::mismatch(header.begin(), header.end(), record);
  if (mismatch.first != header.end()) {
    findings.push_back("record 0: differs from the standard header record from byte " +
                       std::to_string(mismatch.first - header.begin()) + " on");
  }
  return true;
}

void checkCharacters(const std::vector<uint8_t>& bytes, size_t count, Findings& findings) {
  const size_t size = common::CHARACTER_RECORD_SIZE;
  std::map<int, size_t> firstRecord;
  int previous = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* raw = bytes.data() + i * size;
    const common::CharacterRecord record = common::decodeCharacter(raw);
    const int number = record.dictionaryNumber;
    if (i == 0) {
      if (checkHeader(FileKind::characters, raw, number, findings))
        continue;
    }
    const std::string prefix = recordText(i);
    if (number == 0) {
      findings.push_back(prefix + "dictionaryNumber 0 (only the header record has 0)");
    } else {
      checkRange(number, 1, LAST_DICTIONARY_NUMBER, prefix + "dictionaryNumber", findings);
    }
    if (i >= 2 && number < previous) {
      findings.push_back(prefix + "dictionaryNumber " + std::to_string(number) + " after " +
                         std::to_string(previous) +
                         ": not in ascending order (TIBREN then misses characters; "
                         "cardtool sort puts the file in order)");
    }
    previous = number;
    const auto [first, isNew] = firstRecord.emplace(number, i);
    if (!isNew && number != 0) {
      findings.push_back(prefix + "dictionaryNumber " + std::to_string(number) +
                         " also in record " + std::to_string(first->second));
    }
    checkStrings(FileKind::characters, raw, prefix, findings);
    checkRange(record.toneNumber, 0, 7, prefix + "toneNumber", findings);
    checkRange(record.tonePlace, 0, 8, prefix + "tonePlace", findings);
    for (int j = 1; j <= common::STROKE_LINE_COUNT; ++j) {
      const common::StrokeLine& line = record.lines[j - 1];
      const std::string linePrefix = prefix + "line " + std::to_string(j) + " ";
      checkRange(line.strokePart, 0, 1, linePrefix + "strokePart", findings);
      checkRange(line.x1, 0, 49, linePrefix + "x1", findings);
      checkRange(line.y1, 0, 49, linePrefix + "y1", findings);
      checkRange(line.x2, 0, 49, linePrefix + "x2", findings);
      checkRange(line.y2, 0, 49, linePrefix + "y2", findings);
    }
    checkStatus(record.statusFlag, prefix, "FENDU's save", findings);
  }
}

void checkLesson(const std::vector<uint8_t>& bytes, size_t count, Findings& findings) {
  const size_t size = common::LESSON_SCREEN_SIZE;
  std::map<int, size_t> firstRecord;
  std::set<int> characters;
  bool endMarkUsed = false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* raw = bytes.data() + i * size;
    const common::LessonScreen screen = common::decodeLessonScreen(raw);
    const int number = screen.screenNumber;
    if (i == 0) {
      if (checkHeader(FileKind::lesson, raw, number, findings))
        continue;
    }
    const std::string prefix = recordText(i);
    if (number == 0) {
      findings.push_back(prefix +
                         "screenNumber 0 (only the header record has 0; MELDOR "
                         "cannot retrieve it)");
    } else {
      checkRange(number, 1, LAST_SCREEN_NUMBER, prefix + "screenNumber", findings);
    }
    const auto [first, isNew] = firstRecord.emplace(number, i);
    if (!isNew && number != 0) {
      findings.push_back(prefix + "screenNumber " + std::to_string(number) + " also in record " +
                         std::to_string(first->second) + " (MELDOR retrieves the later one)");
    }
    checkStrings(FileKind::lesson, raw, prefix, findings);
    for (int c = 1; c <= 4; ++c) {
      for (int s = 1; s <= 4; ++s) {
        const std::string slot =
            prefix + "choice " + std::to_string(c) + " slot " + std::to_string(s) + " ";
        checkRange(screen.toneNumber[c - 1][s - 1], 0, 7, slot + "toneNumber", findings);
        checkRange(screen.tonePlace[c - 1][s - 1], 0, 15, slot + "tonePlace", findings);
        const int character = screen.characterNumber[c - 1][s - 1];
        checkRange(character, 0, LAST_DICTIONARY_NUMBER, slot + "characterNumber", findings);
        if (character == END_MARK && !endMarkUsed) {
          endMarkUsed = true;
          findings.push_back(slot +
                             "characterNumber 9999 is never loaded by TIBREN (it closes "
                             "its list of characters)");
        }
        if (character != 0)
          characters.insert(character);
      }
    }
    checkStatus(screen.statusFlag, prefix, "MELDOR's save", findings);
  }
  if (count == 1) {
    findings.push_back("no screens after the header record (TIBREN needs at least one)");
  }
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
  if (count > 1) {
    findings.push_back(std::to_string(count) +
                       " records: the programs write one and read only the first");
  }
  if (count == 0)
    return;
  const common::SettingsRecord s = common::decodeSettings(bytes.data());
  const std::string prefix = recordText(0);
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
  const std::string characterFile = withoutTrailingBlanks(safeText(s.characterFile));
  if (characterFile != "SHORT.FRM" && characterFile != "LONG.FRM") {
    findings.push_back(prefix + "characterFile " + quoted(characterFile) +
                       " is neither SHORT.FRM nor LONG.FRM");
  }
  // Eight characters, the dot, the extension of the romanization method. The
  // eight may all be blanks: Enter alone at MELDOR's name entry stores them so.
  const std::string lessonFile = safeText(s.lessonFile);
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
  const size_t count = bytes.size() / size;
  if (count == 0) {
    // Not even one record: the size alone says it, in place of a torn tail
    // "after record -1".
    const std::string what = kind == FileKind::settings ? "no settings record" : "no header record";
    findings.push_back(bytes.empty() ? what + " (the file is too short)"
                                     : what + " (the file is too short): " +
                                           std::to_string(bytes.size()) + " bytes, less than one " +
                                           std::to_string(size) + "-byte record");
    return findings;
  }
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
