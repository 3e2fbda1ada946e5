/*
 * Writes and reads two tab-separated text tables: the parts of characters, and the line drawings
 * of such parts. Both parsers empty their result, then let forEachTableLine split the text and
 * pass each line's fields to a callback that checks and stores them. The first refused line stops
 * the reading with an error, and the entries stored before it remain in the result.
 */
#include "common/components_table.h"

#include <algorithm>

namespace common {

namespace {

// Empty pieces are kept, so the field count stays exact: two separators in a row give an empty
// piece between them, and an empty text gives one empty piece.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos;
       start = at + 1, at = text.find(separator, start))
    pieces.push_back(text.substr(start, at - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  return first == std::string::npos
             ? ""
             : text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// One UTF-8 character (of more than one byte: a Chinese character or part).
bool oneCharacter(const std::string& text) {
  if (text.empty())
    return false;
  const auto lead = static_cast<unsigned char>(text[0]);
  // The top bits of the first byte give the length: 0xE4 >> 4 is 14, so three bytes are expected.
  const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
  return text.size() == length;
}

// A meaning as a field: no tab or line break in it.
std::string fieldText(std::string text) {
  // A tab left in the meaning would add a sixth field, and parseComponentsTable takes exactly
  // five.
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r')
      c = ' ';
  return trimmed(text);
}

std::string withoutReturn(const std::string& line) {
  // Text with CR LF line ends would otherwise carry the CR into the last field.
  return line.empty() || line.back() != '\r' ? line : line.substr(0, line.size() - 1);
}

// Calls `take` with the fields (between tabs) of each line that is not blank
// or a comment; where it returns false, stops with "line N: " and `what`.
template <class Take>
bool forEachTableLine(const std::string& text, const char* what, std::string& error, Take take) {
  int lineNumber = 0;
  for (const std::string& raw : split(text, '\n')) {
    // Counted before the skip below, so an error names the line as it stands in the file, comments
    // included.
    ++lineNumber;
    const std::string line = withoutReturn(raw);
    if (trimmed(line).empty() || line[0] == '#')
      continue;
    if (!take(split(line, '\t'))) {
      error = "line " + std::to_string(lineNumber) + ": " + what;
      return false;
    }
  }
  return true;
}

// "x,y" on the grid of a record (x 1..49, 0 marks an unused line; y 0..49).
bool gridPoint(const std::string& text, std::pair<int, int>& point) {
  const std::vector<std::string> xy = split(text, ',');
  for (const std::string& n : xy)
    if (n.empty() || n.size() > 2 || n.find_first_not_of("0123456789") != std::string::npos)
      return false;
  if (xy.size() != 2)
    return false;
  point = {std::stoi(xy[0]), std::stoi(xy[1])};
  // The second number needs no lower bound, because digits alone cannot give a negative value.
  return point.first >= 1 && point.first <= 49 && point.second <= 49;
}

// The lines of one stroke "x,y x,y ..." after the `used` lines of the drawing.
bool takeStroke(const std::string& stroke, ComponentDrawing& drawing, size_t& used) {
  std::vector<std::pair<int, int>> points;
  // Points are parted by exactly one blank; a second blank gives an empty piece, which gridPoint
  // refuses, as it does for an empty stroke.
  for (const std::string& text : split(trimmed(stroke), ' ')) {
    std::pair<int, int> point;
    if (!gridPoint(text, point))
      return false;
    points.push_back(point);
  }
  // A stroke of n points takes n - 1 lines: with 38 of 40 used, three points still fit and four do
  // not.
  if (points.size() < 2 || used + points.size() - 1 > drawing.size())
    return false;
  // Each point but the first ends a line that starts at the point before it, and only the last
  // line gets strokePart 0. "1,1 10,1 10,10" gives (1,1)-(10,1) with 1 and (10,1)-(10,10) with 0.
  for (size_t i = 1; i < points.size(); ++i)
    drawing[used++] = {
        static_cast<uint8_t>(i + 1 < points.size() ? 1 : 0),
        static_cast<uint8_t>(points[i - 1].first), static_cast<uint8_t>(points[i - 1].second),
        static_cast<uint8_t>(points[i].first), static_cast<uint8_t>(points[i].second)};
  return true;
}

}  // namespace

std::string componentsTableText(const ComponentsTable& table) {
  std::string text =
      "# The parts of the characters of HANZI.TXT (cardtool import, words)\n"
      "# number\tcharacter\tcomponents\tradical\tradical's meaning\n";
  // A number may have several rows; each becomes a line of its own, with the number repeated.
  for (const auto& [number, rows] : table)
    for (const ComponentRow& row : rows) {
      std::string components;
      for (const std::string& c : row.parts.components)
        components += (components.empty() ? "" : " ") + c;
      text += std::to_string(number) + "\t" + row.character + "\t" + components + "\t" +
              row.parts.radical + "\t" + fieldText(row.parts.radicalMeaning) + "\n";
    }
  return text;
}

bool parseComponentsTable(const std::string& text, ComponentsTable& table, std::string& error) {
  table.clear();
  const char* what =
      "not a line of number, character, components, radical and its meaning between tabs";
  return forEachTableLine(text, what, error, [&](const std::vector<std::string>& fields) {
    // At most four digits keep the number within 0..9999 for std::stoi below. The radical may be
    // empty, but if given it must be one character.
    if (fields.size() != 5 || fields[0].empty() || fields[0].size() > 4 ||
        fields[0].find_first_not_of("0123456789") != std::string::npos ||
        !oneCharacter(fields[1]) || (!fields[3].empty() && !oneCharacter(fields[3])))
      return false;
    ComponentRow row;
    row.character = fields[1];
    // Skipping empty pieces lets an empty components field mean no components, and tolerates
    // repeated blanks.
    for (const std::string& c : split(fields[2], ' '))
      if (!c.empty())
        row.parts.components.push_back(c);
    if (!std::all_of(row.parts.components.begin(), row.parts.components.end(), oneCharacter))
      return false;
    row.parts.radical = fields[3];
    row.parts.radicalMeaning = trimmed(fields[4]);
    // A number met again adds a row to those already there.
    table[std::stoi(fields[0])].push_back(std::move(row));
    return true;
  });
}

std::string componentLinesText(const ComponentDrawings& drawings) {
  std::string text =
      "# The lines of the components and radicals of COMPONENTS.TXT (cardtool import, words)\n"
      "# character\tstrokes \"x,y x,y ...\" between \" / \", on the 50 x 50 grid\n";
  for (const auto& [character, lines] : drawings) {
    std::string strokes;
    bool strokeStart = true;
    for (const StrokeLine& line : lines) {
      // The first unused line ends the drawing; lines after a gap are not written.
      if (line.x1 == 0)
        break;
      // The start point is written only where a stroke begins. Later lines add just their end
      // point, which relies on each one starting where the last ended.
      if (strokeStart)
        strokes += std::string(strokes.empty() ? "" : " / ") + std::to_string(line.x1) + "," +
                   std::to_string(line.y1);
      strokes += " " + std::to_string(line.x2) + "," + std::to_string(line.y2);
      strokeStart = line.strokePart == 0;
    }
    text += character + "\t" + strokes + "\n";
  }
  return text;
}

bool parseComponentLines(const std::string& text, ComponentDrawings& drawings, std::string& error) {
  drawings.clear();
  const char* what =
      "not a line of a character and its strokes (x,y points 1..49, 0..49, at most 40 lines)";
  return forEachTableLine(text, what, error, [&](const std::vector<std::string>& fields) {
    if (fields.size() != 2 || !oneCharacter(fields[0]))
      return false;
    // Zeroed, so the lines that the strokes do not fill keep x1 0 and read as unused.
    ComponentDrawing drawing{};
    size_t used = 0;
    // `used` runs on from stroke to stroke, so the limit on lines holds for the whole drawing.
    for (const std::string& stroke : split(fields[1], '/'))
      if (!takeStroke(stroke, drawing, used))
        return false;
    // A character met again replaces its earlier drawing, unlike the rows of the components table.
    drawings[fields[0]] = drawing;
    return true;
  });
}

}  // namespace common
