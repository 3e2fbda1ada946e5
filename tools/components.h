// The parts of a character, as the hanzi package's data give them: its
// components (cjk-decomp: "钱:a(钅,戋)", the parts the character is written
// with, in order; a part without a code point of its own is given by its own
// parts) and its radical with the radical's meaning (radicalListWithMeaning:
// "钅":"metal"). The radical is the character itself when it is one, else
// the first of its parts, depth first, that the radical list has (钱 钅, 想 心,
// 国 囗): the data name no radical per character, and this is the one a
// learner finds it under in most dictionaries.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace cardtool {

struct CharacterParts {
  std::vector<std::string> components;  // characters
  std::string radical;
  std::string radicalMeaning;
};

struct PartsTable {
  std::unordered_map<std::string, CharacterParts> parts;  // by character
};

// Reads the two files (JavaScript modules as the package ships them, or
// their text). False with a message naming the file when one cannot be read
// or has no line of its kind.
bool readPartsTable(const std::string& decompositionFile, const std::string& radicalFile,
                    PartsTable& table, std::string& error);
// The same from the files' texts.
bool parsePartsTable(const std::string& decompositionText, const std::string& radicalText,
                     PartsTable& table, std::string& error);

// A character's parts as one line of text: "钅 戋 (radical 钅 metal)"; empty
// when the table has nothing for it.
std::string partsText(const PartsTable& table, const std::string& character);

}  // namespace cardtool
