// The open Chinese-English dictionary (one entry a line: "TRAD SIMP [pin1 yin1]
// /meaning/meaning/") and the character frequency list (one character a line:
// "rank<TAB>character<TAB>..."), as the data tool reads them, and the
// romanization of a syllable as the suite stores it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/text.h"

namespace cardtool {

// A syllable of the dictionary: its letters in lower case, "v" for ü, and its
// tone 1..5 (5 neutral).
struct Syllable {
  std::string letters;
  int tone = 5;
  bool operator==(const Syllable&) const = default;
};

// Reads "ni3", "Hao3", "lu:4", "lv4", "nü3", "ma" (no digit: neutral) and the
// tone-marked form ("nǐ", "lǜ"). False for anything else (",", "·", "A").
bool parseSyllable(const std::string& text, Syllable& syllable);

struct DictionaryEntry {
  std::vector<std::string> traditional;  // characters
  std::vector<std::string> simplified;   // characters
  std::vector<Syllable> syllables;       // one per character, when they line up
  bool syllablesLineUp = false;
  bool properNoun = false;  // its PinYin is capitalised: a name
  std::string definitions;  // "a/b/c": split by meaningsOf when needed
};

// The meanings of an entry, trimmed, in the dictionary's order.
std::vector<std::string> meaningsOf(const DictionaryEntry& entry);

struct Dictionary {
  std::vector<DictionaryEntry> entries;
  // The entries of a word, by its simplified and by its traditional spelling
  // (made by indexWords; an import needs no words).
  std::unordered_map<std::string, std::vector<size_t>> bySimplified;
  std::unordered_map<std::string, std::vector<size_t>> byTraditional;
};

void indexWords(Dictionary& dictionary);

// The text of the file, also when it is wrapped as a script module (the text
// between the first and the last backquote).
std::string unwrappedText(const std::string& fileText);

// False with a message naming the line when no entry could be read at all.
bool parseDictionary(const std::string& text, Dictionary& dictionary, std::string& error);

// True when a meaning only refers to other entries ("variant of ...", "see
// ...", "CL:...", "surname ..."): it teaches nothing by itself.
bool isReference(std::string_view meaning);

// A syllable as the records store it: capitals, the tone number of the marks
// (1..4; 5 neutral, no mark; 6 the third tone over ü, 7 the two dots of ü
// alone) and the 1-based letter that carries the mark (0 for none).
struct SoundOfSyllable {
  std::string letters;
  int toneNumber = 5;
  int tonePlace = 0;
};
SoundOfSyllable soundOfSyllable(const Syllable& syllable);

// A syllable in PinYin with its tone mark, as a learner reads it: "nǐ", "lǜ",
// "ma" (neutral tone), "nü".
std::string markedSyllable(const Syllable& syllable);

}  // namespace cardtool
