// Characters from open data: the stroke medians of each character (one JSON
// file per character, named after it), the dictionary and the frequency list,
// made into records of SHORT.FRM (short forms) and LONG.FRM (long forms).
//
// Numbering: a character's number is its rank in the frequency list (1 the
// most common); the dictionary's other characters follow the last rank, those
// in the most entries first, up to 9998. A long form has the number of its
// short form.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/character_file.h"
#include "tools/dictionary.h"
#include "tools/stroke_lines.h"

namespace cardtool {

constexpr int LAST_IMPORTED_NUMBER = common::END_MARK - 1;  // END_MARK closes the trainer's lists

struct ImportSources {
  std::string strokeFolder;
  std::string dictionaryFile;
  std::string frequencyFile;
};
// The files where `./dev data` unpacks the two packages under FOLDER.
ImportSources sourcesUnder(const std::string& folder);

struct CharacterData {
  Dictionary dictionary;
  std::unordered_map<std::string, CharacterFacts> facts;  // by simplified character
  std::unordered_map<std::string, int> numberOf;          // short form -> number
  std::vector<std::string> characterOf;                   // number -> short form
  std::set<std::string> withStrokes;                      // characters that have medians
  std::string strokeFolder;
};

// Reads the dictionary and the frequency list, numbers the characters and
// notes which have stroke data. False with a message naming the file.
bool loadCharacterData(const ImportSources& sources, CharacterData& data, std::string& error);

// The long form of a character: its traditional form where the data give one,
// else the character itself.
std::string longFormOf(const CharacterData& data, const std::string& shortForm);

// Letters cut or blank-padded to a record field's width.
std::string padded(const std::string& letters, size_t width);

// One number's two records, as far as the data have them.
struct ImportedCharacter {
  int number = 0;
  std::string shortForm, longForm;
  bool hasLong = false;
  common::CharacterRecord shortRecord, longRecord;
  LineFit shortFit, longFit;
  bool hasReading = false;
};

// The medians of a stroke file's text, on the grid. False when it has none.
bool mediansOfText(const std::string& text, std::vector<Median>& medians);

// The records of these numbers, in the same order; `why` says for each number
// that could not be imported why not (its short form has no stroke data, the
// number has no character), and is empty for the others. The stroke files are
// read first, one after the other; the drawings are then made side by side.
void importCharacters(const CharacterData& data, const std::vector<int>& numbers,
                      std::vector<ImportedCharacter>& characters, std::vector<std::string>& why);

struct MergeCounts {
  int added = 0;
  int replaced = 0;
  int kept = 0;  // already in the file, left as they were
};

// Adds the records to a character file (created with its header when
// missing), replacing records of the same number only when `replace` is set;
// the file is written whole, sorted, through the safe rewrite. False with a
// message, the file then as it was.
bool mergeIntoCharacterFile(const std::string& name,
                            const std::vector<common::CharacterRecord>& records, bool replace,
                            MergeCounts& counts, std::string& error);

}  // namespace cardtool
