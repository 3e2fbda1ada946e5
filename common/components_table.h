// The two tables of a character's parts beside HANZI.TXT, which the data
// tool writes and the trainer reads: COMPONENTS.TXT, each character's
// components and radical with the radical's meaning, and COMPONENT-LINES.TXT,
// the lines that draw those components and radicals on the 50 x 50 grid.
// Text only: a codec, no screen.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "common/character_file.h"

namespace common {

struct CharacterParts {
  std::vector<std::string> components;  // characters
  std::string radical;
  std::string radicalMeaning;
  bool operator==(const CharacterParts&) const = default;
};

// COMPONENTS.TXT: UTF-8 text after comment lines that start with #, a line a
// character, ascending by number:
// "number<TAB>character<TAB>components<TAB>radical<TAB>radical's meaning",
// the components one character each, between blanks; the short form's line
// first, then the long form's where it differs. Components, radical and
// meaning may be empty.
constexpr const char* COMPONENTS_TABLE_NAME = "COMPONENTS.TXT";

struct ComponentRow {
  std::string character;
  CharacterParts parts;
  bool operator==(const ComponentRow&) const = default;
};
using ComponentsTable = std::map<int, std::vector<ComponentRow>>;  // by number

std::string componentsTableText(const ComponentsTable& table);
// False with a message naming the line for a line that is not a table line.
bool parseComponentsTable(const std::string& text, ComponentsTable& table, std::string& error);

// COMPONENT-LINES.TXT: after comment lines that start with #, a line a
// component or radical: "character<TAB>strokes", the strokes in writing
// order between " / ", each the points of its lines "x,y x,y ..." (a line
// from each point to the next; a dot is a point twice), x 1..49 and y 0..49
// on the grid of a character record; at most a record's 40 lines in all.
constexpr const char* COMPONENT_LINES_NAME = "COMPONENT-LINES.TXT";

using ComponentDrawing = std::array<StrokeLine, STROKE_LINE_COUNT>;  // unused lines all 0
using ComponentDrawings = std::map<std::string, ComponentDrawing>;   // by character

std::string componentLinesText(const ComponentDrawings& drawings);
// False with a message naming the line for a line that is not a drawing.
bool parseComponentLines(const std::string& text, ComponentDrawings& drawings, std::string& error);

}  // namespace common
