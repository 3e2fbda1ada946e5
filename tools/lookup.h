// The dictionary to look words up in (cardtool lookup): by characters
// (simplified or traditional), by PinYin with or without tones ("ni3hao3",
// "nihao", "nǐ hǎo") or by English words, through an index made once from the
// open data, so that a lookup reads the index alone.
//
// The index is a text file: four header lines (its kind and version, the
// stamp of the data it was made from, the lengths of its parts with a check
// of the header, the PinYin syllables), then one line per dictionary entry,
// then the keys, sorted, each with the byte offsets of its entries' lines,
// best first; each line ends with a check of its own:
//   c:CHARACTERS  the word in either script
//   t:ni3hao3     its reading with tone digits (5 neutral); p:nihao without
//   e:WORD        a key word of the meaning a beginner is taught first
//   f:WORD        a key word of the entry's other senses
// A lookup finds the keys by bisecting the sorted lines.
#pragma once

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/character_import.h"
#include "tools/components.h"

namespace cardtool {

struct LookupEntry {
  std::string simplified, traditional;
  std::string pinyin;        // with tone marks, "nǐ hǎo"
  std::string pinyinDigits;  // "ni3 hao3", as a word list takes it
  std::string meaning;       // the one a beginner is taught first
  int rank = 0;              // in the word frequencies, 1 the commonest; 0 unranked
  std::string parts;         // "钱 = 钅 戋 (radical 钅 metal)", a character after another
};

// The data an index is made from, as a line: a hash of our table of meanings
// and each source file's name, size and time of its last change. Another
// stamp is another dictionary version (or another table).
std::string dataStamp(const ImportSources& sources);

// The index's text for the data (the dictionary indexed by indexWords).
std::string lookupIndexText(const CharacterData& data, const PartsTable& parts,
                            const std::string& stamp);

// An index as read: its header, and its lines read from the file a piece at
// a time (or all in memory, for one just made), so that a lookup reads only
// the few lines it needs. Every line ends with a check of its own: a line
// found damaged marks the index damaged.
struct LookupIndex {
  std::string text;                 // in memory, or
  std::shared_ptr<std::FILE> file;  // read from here
  size_t size = 0;                  // the index's length
  size_t bodyStart = 0;             // the first entry line: the keys' offsets count from there
  size_t keysStart = 0;             // the first key line
  std::set<std::string> syllables;
  mutable std::unordered_map<size_t, std::string> pages;  // of the file, read so far
  mutable bool damaged = false;

  // The line that starts at `at`, without its check ("" and damaged when its
  // check fails), and the start of the line that holds `at`.
  std::string lineAt(size_t at, size_t* next = nullptr) const;
  size_t lineStartOf(size_t at, size_t from) const;
  char byteAt(size_t at) const;
};

enum class IndexState { fine, missing, damaged, otherData };
// Reads the index at `path` and checks it against the stamp; `why` says what
// is wrong when it is not fine.
IndexState readLookupIndex(const std::string& path, const std::string& stamp, LookupIndex& index,
                           std::string& why);
// The same for an index's text.
IndexState parseLookupIndex(std::string text, const std::string& stamp, LookupIndex& index,
                            std::string& why);

// What a query found, best first, at most `most`; `why` says why nothing
// was found ("the PinYin ... does not make syllables", "no entry for ...").
struct LookupResult {
  std::vector<LookupEntry> entries;
  std::string why;
  bool damaged = false;  // a line of the index was damaged: make it again
};
LookupResult lookUp(const LookupIndex& index, const std::string& query, size_t most);

// An entry as a line of the output: the word (its traditional form after it
// when it has one of its own), PinYin, meaning, rank and parts.
std::string entryLine(const LookupEntry& entry);

}  // namespace cardtool
