// The meaning and reading a beginner is taught first for a word of the
// dictionary, as a lesson's meaning field (25 letters) holds it.
//
// The dictionary lists an entry's senses ("/" and ";" between them) but gives
// no frequency per sense. The senses taken are the entry's first ones that
// teach something by themselves, whole: not a bound form, a literary,
// archaic, dialect or specialist sense, a surname, a classifier note, a note
// on pronunciation, a description of usage ("(used after a verb) ...",
// "before an adjective ...") or one that needs Chinese characters to be read.
// As many of them as fit, joined by ", "; a sense is cut only where nothing
// else is left, and then never on a dangling word ("to", "or", "I"). An
// entry that only points to another ("erhua variant of 一點|一点[yi1 dian3]",
// "see ...", "abbr. for ...") has the meaning of the entry it points to.
//
// Where the first of those senses is not what a teacher gives first (他 "he,
// him", not "(third-person singular)"; 钱 "money", not "coin"), or the
// reading a one-character word is first met with is not its character's
// main one (累 lèi "tired", not lěi "to accumulate"), our own table of the
// commonest words (taughtWords) says it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tools/dictionary.h"

namespace cardtool {

// A meaning as a lesson can hold it: only the letters that the entry fields
// take, cut to 25 characters at a word boundary. Empty when nothing is left.
std::string lessonMeaning(const std::string& text);

// The meaning of an entry as above; empty when it has no sense that teaches.
std::string beginnerMeaning(const Dictionary& dictionary, const DictionaryEntry& entry);

// A word of our own table: its reading in the dictionary's tone digits
// ("lei4", "yi1 qi3") and the meaning a teacher gives first, as the field
// holds it. A row with neither is a word that the ready course of the
// commonest words leaves out (slang that the frequency list ranks high).
struct TaughtWord {
  std::string_view word;  // simplified characters
  std::string_view pinyin;
  std::string_view meaning;
};
std::span<const TaughtWord> taughtWords();
// The row of a word (by its simplified spelling), or nullptr.
const TaughtWord* taughtWord(std::string_view word);

// The meaning of an entry as a lesson gets it: our table's when the table has
// the entry's word with the entry's reading, else beginnerMeaning.
std::string taughtMeaning(const Dictionary& dictionary, const DictionaryEntry& entry);

// True when a meaning plainly ends unfinished: on a word that never ends a
// gloss ("or", "the", "a"), on a part that is only "on" or "of", or on a "to"
// after verbs ("to tell, to inform, to"). "to be fond of" is whole.
bool endsDangling(std::string_view meaning);

}  // namespace cardtool
