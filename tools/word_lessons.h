// Lessons from a word list: one word a line, UTF-8, tab-separated: the
// characters, then optionally the PinYin (tone numbers or marks) and the
// English meaning; what a line leaves out comes from the dictionary. Each
// word becomes a screen with three other words of its lesson as the wrong
// alternatives: of the word's number of syllables where the lesson has them,
// never of its characters (in either script), meaning (no synonym, by the
// suite's one synonym rule) or sound (tones aside).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "common/lesson_file.h"
#include "tools/character_import.h"
#include "tools/dictionary.h"

namespace cardtool {

// What the trainer takes whole: 69 screens, and fewer than 189 characters so
// that even the last number of its scan is never the one too many.
constexpr int LESSON_SCREENS_MAX = common::TRAINER_MOST_SCREENS;
constexpr int LESSON_CHARACTERS_MAX = common::TRAINER_MOST_CHARACTERS - 1;
constexpr int MEANING_LETTERS = common::lesson_layout::MEANING_LETTERS;
constexpr int SOUND_LETTERS = common::lesson_layout::SOUND_LETTERS;
constexpr int WORD_CHARACTERS_MAX = 4;

struct LessonPlan {
  std::string name;  // five letters of the author's name and the series letter
  uint32_t seed = 1;
};
bool validLessonName(const std::string& name);

struct LeftOut {
  int line = 0;
  std::string word;
  std::string reason;
};

struct LessonFile {
  std::string fileName;  // e.g. FOREIB01.PIN, FOREIB01.YAL, FOREIB01.WAD
  std::vector<common::LessonScreen> screens;
  int characterCount = 0;
  // Words of the lesson that this method cannot spell (a Wade-Giles ü with
  // the first, second or fourth tone, a sound longer than 15 letters): they
  // have no screen here and are no alternative on another.
  int screensLeftOut = 0;
  // Screens whose three wrong alternatives have as many syllables as the word.
  int screensOfOneLength = 0;
};

struct LessonSet {
  std::vector<LessonFile> files;
  std::vector<LeftOut> leftOut;
  std::vector<int> characterNumbers;  // every character the lessons use, ascending
};

// The syllables of a PinYin text for a word of `count` characters: tone
// digits ("ni3hao3"), marks ("nǐ hǎo", "nǐhǎo") or neither (neutral tone);
// joined syllables are told apart with the dictionary's syllables. False when
// the text does not make `count` syllables.
bool syllablesOfPinyin(const std::string& text, size_t count,
                       const std::set<std::string>& knownSyllables,
                       std::vector<Syllable>& syllables);

// The sound of a word and each syllable's tone number and place, as a lesson
// screen stores them: capitals; in PinYin ('P') the syllables joined as PinYin
// joins them (an apostrophe before a syllable that begins with a, e or o), in
// Yale ('Y') joined, in Wade-Giles ('W') with hyphens between them. False when
// the sound is longer than 15 letters or the method cannot spell a syllable.
struct WordSound {
  std::string text;
  std::vector<int> toneNumbers, tonePlaces;
};
bool soundOfWord(const std::vector<Syllable>& syllables, WordSound& sound, char method = 'P');

// The list is read a line at a time: a line longer than LIST_LINE_MAX bytes is
// left out unread, and at most LIST_ECHO_MAX characters of a left-out line are
// shown. A line that is not UTF-8 stops the reading: false, with its number.
constexpr size_t LIST_LINE_MAX = 4096;
constexpr size_t LIST_ECHO_MAX = 80;
bool makeLessons(std::istream& list, const CharacterData& data, const LessonPlan& plan,
                 LessonSet& lessons, std::string& error);
bool makeLessons(const std::string& listText, const CharacterData& data, const LessonPlan& plan,
                 LessonSet& lessons, std::string& error);

// How the lines of a list are read, each on its own: the word's syllables,
// meaning (as a lesson holds it) and character numbers, or why it is left out.
struct WordReading {
  bool used = false;
  std::vector<Syllable> syllables;
  std::string meaning;
  std::vector<int> numbers;
  std::string why;
};
std::vector<WordReading> readWords(const CharacterData& data,
                                   const std::vector<std::string>& lines);

// The dictionary's words (names too, not mere references) of at most four
// characters, by how often the word frequency list has them, most first (ties
// by their spelling), as far as a list line of their characters alone makes a
// screen, and not left out by our table (first_meaning.h): at most `count` of
// them. Empty without word frequencies.
std::vector<std::string> commonestWords(const CharacterData& data, size_t count);

// True when the text is well-formed UTF-8.
bool validUtf8(const std::string& text);

}  // namespace cardtool
