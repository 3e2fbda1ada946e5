// The parts of a character, as the hanzi package's data give them: its
// components (cjk-decomp: "钱:a(钅,戋)", the parts the character is written
// with, in order; a part without a code point of its own is given by its own
// parts) and its radical with the radical's meaning (radicalListWithMeaning:
// "钅":"metal"). The radical is the one a dictionary files the character
// under, where the stroke data mark it (settleRadicals: 元 儿, 在 土); else
// the character itself when it is one, else the first of its parts, depth
// first, that the radical list has (钱 钅, 想 心, 国 囗).
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/components_table.h"
#include "tools/character_table.h"

namespace cardtool {

using common::CharacterParts;

struct PartsTable {
  std::unordered_map<std::string, CharacterParts> parts;  // by character
  // Each character's parts, depth first, that the radical list has, and the
  // radicals' meanings: what settleRadicals chooses from.
  std::unordered_map<std::string, std::vector<std::string>> radicalCandidates;
  std::unordered_map<std::string, std::string> radicalMeanings;
};

// Reads the two files (JavaScript modules as the package ships them, or
// their text). False with a message naming the file when one cannot be read
// or has no line of its kind.
bool readPartsTable(const std::string& decompositionFile, const std::string& radicalFile,
                    PartsTable& table, std::string& error);
// The same from the files' texts.
bool parsePartsTable(const std::string& decompositionText, const std::string& radicalText,
                     PartsTable& table, std::string& error);

// The stroke data (one CHARACTER.json a character, as hanzi-writer-data has
// them) mark the strokes of a character that make its radical as a
// dictionary gives it ("radStrokes": 元 [2, 3], the last two of four, 儿).
// Of the character's radical candidates written with as many strokes (their
// own stroke files say how), the one whose shape is nearest the marked
// strokes' is its radical: each shape fitted into a box of 1, five points
// along each stroke, the mean distance of the points under
// RADICAL_SHAPE_LIMIT; a component that is a radical and has that one among
// its parts is the radical instead (路 ⻊, not the 足 in it). Characters
// without a stroke file, without the mark or without such a candidate keep
// the radical of the parts alone.
constexpr double RADICAL_SHAPE_LIMIT = 0.25;
struct RadicalCounts {
  int fromStrokes = 0;  // the characters whose radical the stroke data settled
  int changed = 0;      // ... and of them, those whose radical changed by it
  int byParts = 0;      // the characters asked for that kept the parts' radical
};
RadicalCounts settleRadicals(PartsTable& table, const std::string& strokeFolder,
                             const std::vector<std::string>& characters);

// A character's parts as one line of text: "钅 戋 (radical 钅 metal)"; empty
// when the table has nothing for it.
std::string partsText(const PartsTable& table, const std::string& character);
std::string partsText(const CharacterParts& parts);
// The parts of the characters of a word, each named: "你 = 亻 尔 (radical 亻
// human); 好 = 女 子 (radical 女 woman)"; characters without parts left out.
std::string wordPartsText(const PartsTable& table, const std::vector<std::string>& characters);

// The components table COMPONENTS.TXT beside HANZI.TXT (common/components_table.h):
// the parts of the characters of its numbers, for the export, the dump and
// the trainer's study screens. A table of its own, so that HANZI.TXT and its
// readers stay as they are.
using common::ComponentRow;
using common::COMPONENTS_TABLE_NAME;
using common::ComponentsTable;
using common::componentsTableText;
using common::parseComponentsTable;

// The table's name beside a file (HANZI.TXT): COMPONENTS.TXT in the same folder.
std::string componentsTableBeside(const std::string& fileName);

// The rows of the characters of these numbers (short form, then the long
// form where it differs) that the parts table has.
ComponentsTable componentRows(const CharacterTable& characters, const PartsTable& parts);

// A file that does not exist is an empty table and `found` false; false with
// a message for one that cannot be read or parsed.
bool readComponentsTable(const std::string& name, ComponentsTable& table, bool& found,
                         std::string& error);
// The table with the rows of these numbers set (those of the other numbers
// kept), written whole beside and renamed.
// With a `device`, as mergeTableWith says (COMPONENTS.device-NAME.TXT).
bool mergeIntoComponentsTable(const std::string& name, const ComponentsTable& rows,
                              std::string& error, const std::string& device = "");

// The drawings of the components and radicals of these rows, from their
// stroke files (as the import draws a character); those without one left out.
common::ComponentDrawings componentDrawings(const ComponentsTable& rows,
                                            const std::string& strokeFolder);
// COMPONENT-LINES.TXT beside COMPONENTS.TXT, with these drawings set (the
// others kept), written whole beside and renamed.
std::string componentLinesBeside(const std::string& fileName);
bool mergeIntoComponentLines(const std::string& name, const common::ComponentDrawings& drawings,
                             std::string& error, const std::string& device = "");

// The parts of the characters of these numbers, as wordPartsText writes them;
// empty when the table has none of them.
std::string numbersPartsText(const ComponentsTable& table, const std::vector<int>& numbers);

}  // namespace cardtool
