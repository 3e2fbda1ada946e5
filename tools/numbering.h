// The numbers of the imported characters and the reading each one teaches.
//
// A number stands for a pair: a short form and the long form that the
// dictionary's words write for it. Where one short form has several long forms
// in use (发 is 發 in 发现 and 髮 in 头发), each pair has a number of its own:
// the SHORT.FRM records of those numbers draw the same character, the LONG.FRM
// records each their own. The numbering, the same on every machine for the
// same data:
//
// 1. A short form that Jun Da's frequency list ranks has its rank as the number
//    of its main pair (the long form most of the dictionary's words give it).
//    A character that is only ever a long form (這, 說) is no short form: its
//    rank is left free.
// 2. The free numbers (those left free, then those after the last rank), in
//    ascending order, go to the other pairs that the dictionary's words use,
//    in the order of their short form's rank and then by the words using the
//    pair, most first; then to the dictionary's short forms that the list does
//    not rank (those with an entry of their own, in the most entries first),
//    and their other pairs; up to 9998. What does not fit has no number.
//
// The dictionary's words are its entries that are neither names (capitalised
// PinYin) nor only references to other entries ("variant of ...").
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/record_layout.h"
#include "tools/dictionary.h"

namespace cardtool {

constexpr int LAST_IMPORTED_NUMBER = common::END_MARK - 1;  // END_MARK closes the trainer's lists

// Jun Da's list: a character's rank and its readings in the list's order.
struct FrequencyList {
  std::unordered_map<std::string, int> ranks;
  std::unordered_map<std::string, std::vector<Syllable>> readings;
};
// Lines "rank<TAB>character<TAB>count<TAB>percent<TAB>pin1/yin2<TAB>...".
bool parseFrequencyList(const std::string& text, FrequencyList& list, std::string& error);

// How often each word occurs in a body of text: lines "word,count" (a whole
// number). With `onlyListed` only the words that `counts` holds already are
// counted (the dictionary's, for the import: the list has many more).
using WordFrequencies = std::unordered_map<std::string, double>;
bool parseWordFrequencies(const std::string& text, WordFrequencies& counts, std::string& error,
                          bool onlyListed = false);

// True when an entry counts as one of the dictionary's words (see above).
bool isWord(const DictionaryEntry& entry);
// The meanings of an entry that teach something of today's language: split at
// "/" and ";", references and literary or archaic senses left out; at least 1.
int teachingMeanings(const DictionaryEntry& entry);

struct NumberedPair {
  std::string shortForm, longForm;  // empty: the number is not in use
  bool known = false;               // has a reading
  Syllable reading;
};

struct Numbering {
  std::vector<NumberedPair> pairs;  // by number, 0..LAST_IMPORTED_NUMBER
  std::map<std::pair<std::string, std::string>, int> numberOfPair;
  std::unordered_map<std::string, int> numberOfShort;  // the number of its main pair
  std::unordered_map<std::string, int> numberOfLong;   // the pair it is the long form of
};

// The reading of a pair, the one a learner is taught first: among the readings
// that Jun Da's list gives the short form (else those of the pair's words), the
// list's first one that the words written with the pair use at least
// 1/READING_CLEARLY_MORE as often as the most used one. How often a reading is used is the
// frequency of the words of two or more characters that give the character that
// reading (a word with several entries shares its frequency among them), with
// the frequency of the character as a word of its own added: all of it to a
// neutral-tone particle or marker among its one-character entries, else shared
// among its entries with a tone by their count of meanings (split at "/" and
// ";", literary and archaic ones left out). A neutral tone
// inside longer words (子 in 孩子) counts only for a character that has no toned
// reading in use (么).
constexpr double READING_CLEARLY_MORE = 2.5;

Numbering numberCharacters(const Dictionary& dictionary, const FrequencyList& list,
                           const WordFrequencies& frequencies);

// The number of the pair, else that of the short form's main pair; 0 for none.
int numberOfPair(const Numbering& numbering, const std::string& shortForm,
                 const std::string& longForm);
// The number of a character as a list may write it: as a short form its main
// pair, else the pair it is the long form of; 0 for none.
int numberOfCharacter(const Numbering& numbering, const std::string& character);

}  // namespace cardtool
