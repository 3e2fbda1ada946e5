// Characters from open data: the stroke medians of each character (one JSON
// file per character, named after it), the dictionary and the frequency list,
// made into records of SHORT.FRM (short forms) and LONG.FRM (long forms).
//
// The numbers are those of numbering.h: one for each pair of a short form and
// a long form in use.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/character_file.h"
#include "tools/dictionary.h"
#include "tools/numbering.h"
#include "tools/stroke_lines.h"

namespace cardtool {

struct ImportSources {
  std::string strokeFolder;
  std::string dictionaryFile;
  std::string frequencyFile;
  std::string wordFrequencyFile;  // may be empty: the readings then go by the list's order
  // The characters' parts and the radicals' meanings (components.h); may be empty.
  std::string decompositionFile;
  std::string radicalFile;
};
// A character's stroke file in the stroke folder: CHARACTER.json.
constexpr const char* STROKE_FILE_EXTENSION = ".json";

// The files where `./dev data` unpacks the two packages under FOLDER.
ImportSources sourcesUnder(const std::string& folder);

struct CharacterData {
  Dictionary dictionary;
  Numbering numbering;
  std::set<std::string> withStrokes;  // characters that have medians
  std::string strokeFolder;
  // How often each of the dictionary's words (by its simplified spelling)
  // occurs in the word frequency list; empty without one.
  WordFrequencies wordFrequencies;
};

// Reads the dictionary and the frequency list, numbers the characters and
// notes which have stroke data. False with a message naming the file.
bool loadCharacterData(const ImportSources& sources, CharacterData& data, std::string& error);

// The pair of a number, or nullptr when the number has none.
const NumberedPair* pairOf(const CharacterData& data, int number);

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
  std::string longWhy;  // why the long form has no drawing, when it has none
};

// The medians of a stroke file's text, on the grid. False with the reason
// when the text is not JSON, has no medians or a stroke without points, or has
// a point outside the data's box (insideDataBox).
bool mediansOfText(const std::string& text, std::vector<Median>& medians, std::string& why);

// The records of these numbers, in the same order; `why` says for each number
// that could not be imported why not (its short form has no stroke data, the
// number has no character, its stroke file cannot be read or is not one, with
// the file's name), and is empty for the others. The stroke files are
// read first, one after the other; the drawings are then made side by side.
void importCharacters(const CharacterData& data, const std::vector<int>& numbers,
                      std::vector<ImportedCharacter>& characters, std::vector<std::string>& why);

struct MergeCounts {
  int added = 0;
  int replaced = 0;
  int kept = 0;  // already in the file, left as they were
};

// A character file with records added, made in memory and not yet written:
// the records of the file (created with its header when missing), with those
// of the same number replaced only when `replace` is set, sorted.
struct MergedFile {
  std::string name;
  std::vector<common::RecordBytes> records;
  MergeCounts counts;
  bool existed = false;
  std::vector<uint8_t> before;               // the file as it was
  std::vector<common::CharacterRecord> own;  // the records added or replaced
};
// Reads and checks the file and merges the records into it. False with a
// message when the file cannot be read or is not a character file; nothing
// is written.
bool mergedCharacterFile(const std::string& name,
                         const std::vector<common::CharacterRecord>& records, bool replace,
                         MergedFile& merged, std::string& error);
// Writes the files, each whole through the safe rewrite, in order; when one
// cannot be written, those written before it are put back as they were (and a
// new one removed). False with a message.
bool writeMergedFiles(const std::vector<MergedFile>& files, std::string& error);

// Both steps for one file.
bool mergeIntoCharacterFile(const std::string& name,
                            const std::vector<common::CharacterRecord>& records, bool replace,
                            MergeCounts& counts, std::string& error);

}  // namespace cardtool
