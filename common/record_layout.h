// Where every field of the three records stands in its file's bytes, and the
// limits of the trainer's tables: the one place for them. The codecs, the data
// tool's text form and check, and the import all read them from here.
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

namespace common {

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

// The numbers the programs take: dictionary numbers 1..9999 (FENDU's field),
// screen numbers 1..99 (MELDOR's).
constexpr int LAST_DICTIONARY_NUMBER = 9999;
constexpr int LAST_SCREEN_NUMBER = 99;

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
