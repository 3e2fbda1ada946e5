// Where every field of the three records stands in its file's bytes, and the
// limits of the trainer's tables: the one place for them. Each record's fields
// are also one table (SETTINGS_FIELDS, CHARACTER_FIELDS with LINE_PARTS,
// LESSON_FIELDS): name, offset, kind, the range the programs write, and for a
// lesson screen whether the field stands once a screen, a choice or a slot.
// The codecs, the data tool's text form (dump and pack) and its check iterate
// these tables; a new field is a row here and its member in the record.
//
// Numbers are 16-bit little-endian; a string is a length byte and then its
// capacity of characters (SIZE = LETTERS + 1). A record's fields in order:
//
//   settings, ZUZO.SHU, one record        character, SHORT.FRM / LONG.FRM
//     0  letterColour      int16            0  dictionaryNumber  int16
//     2  backgroundColour  int16            2  pinyin            string 8
//     4  lineWidth         char            11  toneNumber        byte
//     5  characterForm     char            12  tonePlace         byte
//     6  characterFile     string 15       13  lines 1..40       5 bytes each:
//    22  lessonFile        string 15               strokePart, x1, y1, x2, y2
//    38  givenKind         char           213  statusFlag        char
//    39  selectKind        char
//    40  soundOn           byte
//    41  strokeDelay       int16
//
//   lesson screen, *.PIN / *.WAD / *.YAL / *.CAT
//     0  screenNumber                        int16
//     2  meaning of choices 1..4             string 25 each (26 bytes)
//   106  sound of choices 1..4               string 15 each (16 bytes)
//   170  toneNumber of choice c, slot s      byte, at 170 + 4 (c-1) + (s-1)
//   186  tonePlace of choice c, slot s       byte, at 186 + 4 (c-1) + (s-1)
//   202  characterNumber of choice c, slot s int16, at 202 + 8 (c-1) + 2 (s-1)
//   234  statusFlag                          char
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace common {

// How a field's bytes read: a 16-bit little-endian number, one byte as a
// number, one byte as a character, or a string of `letters` characters after
// its length byte.
enum class FieldKind { int16, byte, letter, string };
// How often a field stands in a lesson screen: once, once a choice, or once a
// slot of each choice (4 x 4). The other records hold record fields only.
enum class FieldLevel { record, choice, slot };

struct FieldSpec {
  std::string_view name;  // as the text form and the check name it
  int offset;             // of the first one (choice 1, slot 1)
  FieldKind kind;
  int letters = 0;  // a string's capacity
  // The values the programs write, for the check; low > high: not a range.
  long low = 1, high = 0;
  FieldLevel level = FieldLevel::record;
  int choiceStride = 0;  // bytes from a choice's field to the next choice's
  int slotStride = 0;    // from a slot's to the next slot's
  // The field of choice c and slot s, both 0-based.
  constexpr int at(int c = 0, int s = 0) const {
    return offset + choiceStride * c + slotStride * s;
  }
  constexpr bool ranged() const { return low <= high; }
};

// The numbers the programs take: dictionary numbers 1..9999 (FENDU's field),
// screen numbers 1..99 (MELDOR's).
constexpr int LAST_DICTIONARY_NUMBER = 9999;
constexpr int LAST_SCREEN_NUMBER = 99;

// The field named so in a table, or nullptr.
constexpr const FieldSpec* findField(std::span<const FieldSpec> fields, std::string_view name) {
  for (const FieldSpec& field : fields)
    if (field.name == name)
      return &field;
  return nullptr;
}

namespace settings_layout {
constexpr int SIZE = 43;
constexpr int LETTER_COLOUR = 0;
constexpr int BACKGROUND_COLOUR = 2;
constexpr int LINE_WIDTH = 4;
constexpr int CHARACTER_FORM = 5;
constexpr int CHARACTER_FILE = 6;
constexpr int LESSON_FILE = 22;
constexpr int FILE_NAME_LETTERS = 15;
constexpr int GIVEN_KIND = 38;
constexpr int SELECT_KIND = 39;
constexpr int SOUND_ON = 40;
constexpr int STROKE_DELAY = 41;
}  // namespace settings_layout

constexpr FieldSpec SETTINGS_FIELDS[] = {
    {"letterColour", settings_layout::LETTER_COLOUR, FieldKind::int16},
    {"backgroundColour", settings_layout::BACKGROUND_COLOUR, FieldKind::int16},
    {"lineWidth", settings_layout::LINE_WIDTH, FieldKind::letter},
    {"characterForm", settings_layout::CHARACTER_FORM, FieldKind::letter},
    {"characterFile", settings_layout::CHARACTER_FILE, FieldKind::string,
     settings_layout::FILE_NAME_LETTERS},
    {"lessonFile", settings_layout::LESSON_FILE, FieldKind::string,
     settings_layout::FILE_NAME_LETTERS},
    {"givenKind", settings_layout::GIVEN_KIND, FieldKind::letter},
    {"selectKind", settings_layout::SELECT_KIND, FieldKind::letter},
    {"soundOn", settings_layout::SOUND_ON, FieldKind::byte},
    {"strokeDelay", settings_layout::STROKE_DELAY, FieldKind::int16},
};

namespace character_layout {
constexpr int SIZE = 214;
constexpr int DICTIONARY_NUMBER = 0;
constexpr int PINYIN = 2;
constexpr int PINYIN_LETTERS = 8;
constexpr int TONE_NUMBER = 11;
constexpr int TONE_PLACE = 12;
constexpr int LINES = 13;
constexpr int LINE_SIZE = 5;
constexpr int LINE_COUNT = 40;
constexpr int STATUS = 213;
// Line j (0-based: lines[j], line j + 1 on the screen).
constexpr int lineAt(int j) {
  return LINES + LINE_SIZE * j;
}
}  // namespace character_layout

// The character's fields but its lines, in the order of the record.
constexpr FieldSpec CHARACTER_FIELDS[] = {
    {"dictionaryNumber", character_layout::DICTIONARY_NUMBER, FieldKind::int16, 0, 1,
     LAST_DICTIONARY_NUMBER},
    {"pinyin", character_layout::PINYIN, FieldKind::string, character_layout::PINYIN_LETTERS},
    {"toneNumber", character_layout::TONE_NUMBER, FieldKind::byte, 0, 0, 7},
    {"tonePlace", character_layout::TONE_PLACE, FieldKind::byte, 0, 0, 8},
    {"statusFlag", character_layout::STATUS, FieldKind::letter},
};
// The five bytes of each of the 40 lines (offsets within the line, which
// starts at character_layout::lineAt(j)); the grid is 50 x 50.
constexpr FieldSpec LINE_PARTS[] = {
    {"strokePart", 0, FieldKind::byte, 0, 0, 1}, {"x1", 1, FieldKind::byte, 0, 0, 49},
    {"y1", 2, FieldKind::byte, 0, 0, 49},        {"x2", 3, FieldKind::byte, 0, 0, 49},
    {"y2", 4, FieldKind::byte, 0, 0, 49},
};

namespace lesson_layout {
constexpr int SIZE = 235;
constexpr int SCREEN_NUMBER = 0;
constexpr int CHOICES = 4;  // choices of a screen
constexpr int SLOTS = 4;    // characters of a choice
constexpr int MEANING = 2;
constexpr int MEANING_LETTERS = 25;
constexpr int MEANING_SIZE = MEANING_LETTERS + 1;
constexpr int SOUND = 106;
constexpr int SOUND_LETTERS = 15;
constexpr int SOUND_SIZE = SOUND_LETTERS + 1;
constexpr int TONE_NUMBER = 170;
constexpr int TONE_PLACE = 186;
constexpr int CHARACTER_NUMBER = 202;
constexpr int STATUS = 234;
// The fields of choice c and slot s, both 0-based (choice c + 1 on the screen).
constexpr int meaningAt(int c) {
  return MEANING + MEANING_SIZE * c;
}
constexpr int soundAt(int c) {
  return SOUND + SOUND_SIZE * c;
}
constexpr int toneNumberAt(int c, int s) {
  return TONE_NUMBER + SLOTS * c + s;
}
constexpr int tonePlaceAt(int c, int s) {
  return TONE_PLACE + SLOTS * c + s;
}
constexpr int characterNumberAt(int c, int s) {
  return CHARACTER_NUMBER + 2 * (SLOTS * c + s);
}
}  // namespace lesson_layout

constexpr FieldSpec LESSON_FIELDS[] = {
    {"screenNumber", lesson_layout::SCREEN_NUMBER, FieldKind::int16, 0, 1, LAST_SCREEN_NUMBER},
    {"meaning", lesson_layout::MEANING, FieldKind::string, lesson_layout::MEANING_LETTERS, 1, 0,
     FieldLevel::choice, lesson_layout::MEANING_SIZE},
    {"sound", lesson_layout::SOUND, FieldKind::string, lesson_layout::SOUND_LETTERS, 1, 0,
     FieldLevel::choice, lesson_layout::SOUND_SIZE},
    {"toneNumber", lesson_layout::TONE_NUMBER, FieldKind::byte, 0, 0, 7, FieldLevel::slot,
     lesson_layout::SLOTS, 1},
    {"tonePlace", lesson_layout::TONE_PLACE, FieldKind::byte, 0, 0, 15, FieldLevel::slot,
     lesson_layout::SLOTS, 1},
    {"characterNumber", lesson_layout::CHARACTER_NUMBER, FieldKind::int16, 0, 0,
     LAST_DICTIONARY_NUMBER, FieldLevel::slot, 2 * lesson_layout::SLOTS, 2},
    {"statusFlag", lesson_layout::STATUS, FieldKind::letter},
};
static_assert(LESSON_FIELDS[3].at(3, 2) == lesson_layout::toneNumberAt(3, 2) &&
              LESSON_FIELDS[4].at(1, 3) == lesson_layout::tonePlaceAt(1, 3) &&
              LESSON_FIELDS[5].at(2, 1) == lesson_layout::characterNumberAt(2, 1) &&
              LESSON_FIELDS[2].at(3) == lesson_layout::soundAt(3));

// A number field's value in a record's bytes (a letter as its byte), and back.
constexpr long fieldNumber(const uint8_t* record, const FieldSpec& field, int c = 0, int s = 0) {
  const uint8_t* at = record + field.at(c, s);
  if (field.kind == FieldKind::int16)
    return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
  return at[0];
}
constexpr void setFieldNumber(uint8_t* record, const FieldSpec& field, long value, int c = 0,
                              int s = 0) {
  uint8_t* at = record + field.at(c, s);
  at[0] = static_cast<uint8_t>(value & 0xFF);
  if (field.kind == FieldKind::int16)
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The trainer's tables are indexed 1..N; its lists of screens and of
// characters are closed by END_MARK, which is therefore never loaded as a
// character. A lesson it takes whole has at most TRAINER_MOST_SCREENS screens
// (they fit beside END_MARK in the study list) and TRAINER_MOST_CHARACTERS
// different characters (beside END_MARK in the list of those needed).
constexpr int TRAINER_LESSON_SLOTS = 70;
constexpr int TRAINER_CHARACTER_SLOTS = 190;
constexpr int16_t END_MARK = 9999;
constexpr int TRAINER_MOST_SCREENS = TRAINER_LESSON_SLOTS - 1;
constexpr int TRAINER_MOST_CHARACTERS = TRAINER_CHARACTER_SLOTS - 1;

// The characters the programs' text fields write into a string: letters,
// digits, the blank and ( ) ' . , -. Character files hold capital letters only
// (FENDU's field upper-cases what is typed).
constexpr bool isFieldTextCharacter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '(' || c == ')' || c == '\'' || c == '.' || c == ',' || c == '-';
}

}  // namespace common
