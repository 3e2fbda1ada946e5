/*
 * Finds out of which parts a character is built and which of them is its radical, and makes the
 * table rows, texts and line drawings for them. parsePartsTable builds a PartsTable from two texts
 * and guesses the radical from the parts alone. settleRadicals may then replace that guess by
 * comparing the strokes marked in a stroke file with the shapes of the candidates, so it needs a
 * filled table and should run before rows or texts are made from it. Rows are copies of the
 * table's entries, and they feed both the components table and the drawings.
 */
#include "tools/components.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "tools/character_import.h"
#include "tools/data_file.h"
#include "tools/dictionary.h"
#include "tools/stroke_lines.h"
#include "tools/text.h"

namespace cardtool {

namespace {

bool readFileText(const std::string& name, std::string& text, std::string& error) {
  const platform::IoResult result = readWholeText(name, text);
  if (result != platform::IO_OK)
    error = cannotRead(name, result);
  return result == platform::IO_OK;
}

// "钱:a(钅,戋)": the character (or a number of a part without a code point)
// and its parts; false for a line of another kind.
bool decompositionLine(const std::string& line, std::string& whole,
                       std::vector<std::string>& parts) {
  // For "X:a(Y,Z)" whole becomes X and parts Y and Z. The search for the bracket starts at the
  // colon, and one that starts at npos finds nothing, so a line without a colon is simply refused.
  const size_t colon = line.find(':');
  const size_t open = line.find('(', colon);
  const size_t close = line.rfind(')');
  if (colon == std::string::npos || colon == 0 || open == std::string::npos ||
      close == std::string::npos || close < open)
    return false;
  whole = line.substr(0, colon);
  parts.clear();
  // Empty parts are dropped, so "X:a()" is still a valid line, with no parts.
  for (const std::string& part : splitOn(line.substr(open + 1, close - open - 1), ','))
    if (!part.empty())
      parts.push_back(part);
  return true;
}

}  // namespace

bool parsePartsTable(const std::string& decompositionText, const std::string& radicalText,
                     PartsTable& table, std::string& error) {
  table = {};
  std::unordered_map<std::string, std::vector<std::string>> direct;
  for (const std::string& line : linesOf(unwrappedText(decompositionText))) {
    std::string whole;
    std::vector<std::string> parts;
    // A character that has two lines keeps the parts of the later one.
    if (decompositionLine(trimmed(line), whole, parts))
      direct[whole] = parts;
  }
  if (direct.empty()) {
    error = "no decomposition lines (CHARACTER:kind(PART,PART))";
    return false;
  }
  // "一":"one", one radical a line.
  std::unordered_map<std::string, std::string> radicals;
  for (const std::string& line : linesOf(radicalText)) {
    // Cut at the quotes, "R":"one" gives five pieces: nothing, R, the colon, one, and whatever
    // follows, such as a comma. The radical is therefore piece 1 and the meaning piece 3.
    const std::vector<std::string> quoted = splitOn(line, '"');
    if (quoted.size() >= 5 && trimmed(quoted[2]) == ":" && utf8Characters(quoted[1]).size() == 1)
      radicals[quoted[1]] = quoted[3];
  }
  if (radicals.empty()) {
    error = "no radicals (\"RADICAL\":\"meaning\")";
    return false;
  }
  // A first byte of 0x80 or more means a character outside ASCII in UTF-8. That keeps a part
  // number of one digit, such as "5", from passing as a character.
  auto isCharacter = [](const std::string& part) {
    return !part.empty() && static_cast<unsigned char>(part[0]) >= 0x80 &&
           utf8Characters(part).size() == 1;
  };
  // The parts as characters: a numbered part is given by its own parts.
  std::function<void(const std::string&, int, std::vector<std::string>&)> expand =
      [&](const std::string& part, int depth, std::vector<std::string>& out) {
        // A character goes out as it stands, even when it has parts of its own; only numbered
        // parts are opened.
        if (isCharacter(part)) {
          out.push_back(part);
          return;
        }
        const auto found = direct.find(part);
        // A numbered part without a line adds nothing. The depth limit ends the recursion if parts
        // refer to each other in a circle.
        if (found == direct.end() || depth > 8)
          return;
        for (const std::string& p : found->second) expand(p, depth + 1, out);
      };
  // The first part, depth first, that is a radical.
  std::function<std::string(const std::string&, int)> radicalOf = [&](const std::string& part,
                                                                      int depth) -> std::string {
    if (radicals.count(part))
      return part;
    const auto found = direct.find(part);
    if (found == direct.end() || depth > 8)
      return "";
    // All direct parts are tried before a deeper one. If the parts are 1 and R, and part 1 holds
    // the radical Q, the answer is R, although Q lies inside the earlier part.
    for (const std::string& p : found->second)
      if (radicals.count(p))
        return p;
    for (const std::string& p : found->second) {
      const std::string r = radicalOf(p, depth + 1);
      if (!r.empty())
        return r;
    }
    return "";
  };
  // Every part, depth first, that is a radical: the candidates.
  std::function<void(const std::string&, int, std::vector<std::string>&)> candidatesOf =
      [&](const std::string& part, int depth, std::vector<std::string>& out) {
        const auto found = direct.find(part);
        if (found == direct.end() || depth > 8)
          return;
        // Unlike radicalOf, this leaves the starting character itself untested and goes on below a
        // radical already found. A part comes before its own parts, and the find keeps repeats
        // out.
        for (const std::string& p : found->second) {
          if (radicals.count(p) && std::find(out.begin(), out.end(), p) == out.end())
            out.push_back(p);
          candidatesOf(p, depth + 1, out);
        }
      };
  for (const auto& [whole, parts] : direct) {
    // Lines for numbered parts serve only as steps in the recursion and get no entry of their own.
    if (!isCharacter(whole))
      continue;
    std::vector<std::string> candidates;
    candidatesOf(whole, 0, candidates);
    if (!candidates.empty())
      table.radicalCandidates.emplace(whole, std::move(candidates));
    CharacterParts entry;
    for (const std::string& part : parts) expand(part, 0, entry.components);
    // A character that is itself a radical gets itself here, since radicalOf tests its argument
    // first.
    entry.radical = radicalOf(whole, 0);
    if (!entry.radical.empty())
      entry.radicalMeaning = radicals.at(entry.radical);
    table.parts.emplace(whole, std::move(entry));
  }
  // Moved only now, because the lambdas and the lookup of the meaning above still read it.
  table.radicalMeanings = std::move(radicals);
  return true;
}

namespace {

// What a stroke file tells of the radical: the character's strokes (their
// medians) and those marked as its radical (none when unmarked or unreadable).
struct StrokeMark {
  std::vector<Median> strokes;
  std::vector<int> radical;
};

StrokeMark strokeMarkOf(const std::string& strokeFolder, const std::string& character) {
  StrokeMark mark;
  std::string text;
  // Without a stroke file the mark stays empty, and callers see that as a character with no
  // strokes.
  if (readWholeText(strokeFolder + "/" + character + STROKE_FILE_EXTENSION, text) !=
      platform::IO_OK)
    return mark;
  std::string why;
  if (!mediansOfText(text, mark.strokes, why))
    return {};
  const size_t key = text.find("\"radStrokes\"");
  // npos is handed on from step to step, so the one test of close covers a missing key and either
  // missing bracket.
  const size_t open = key == std::string::npos ? key : text.find('[', key);
  const size_t close = open == std::string::npos ? open : text.find(']', open);
  if (close == std::string::npos)
    return mark;
  for (const std::string& n : splitOn(text.substr(open + 1, close - open - 1), ',')) {
    const std::string digits = trimmed(n);
    // One bad index drops the whole marking but keeps the strokes, since half a radical would
    // match the wrong shape. Three digits at most keep stoul within range, and an index must be
    // below the number of strokes.
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(digits) >= mark.strokes.size())
      return {mark.strokes, {}};
    mark.radical.push_back(std::stoi(digits));
  }
  return mark;
}

// Points along each stroke, the strokes together fitted into a box of 1 (the
// longer side; centred): the shape of a set of strokes, wherever and however
// large it is drawn.
constexpr int SHAPE_POINTS = 5;
std::vector<GridPoint> shapeOf(const std::vector<Median>& strokes) {
  std::vector<GridPoint> points;
  for (const Median& median : strokes) {
    for (int i = 0; i < SHAPE_POINTS; ++i) {
      // Spreads five picks evenly from the first point to the last: 9 points give 0, 2, 4, 6, 8,
      // and 3 points give 0, 0, 1, 1, 2. Every stroke yields five points, however many it has, so
      // shapes with equal stroke counts can be compared point by point.
      const size_t at = median.size() <= 1 ? 0 : i * (median.size() - 1) / (SHAPE_POINTS - 1);
      points.push_back(median.empty() ? GridPoint{} : median[at]);
    }
  }
  if (points.empty())
    return points;
  double left = points[0].x, right = left, top = points[0].y, bottom = top;
  for (const GridPoint& p : points) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  // The tiny lower bound avoids a division by zero when all points coincide.
  const double side = std::max({right - left, bottom - top, 1e-9});
  // Both axes are divided by the same side, which keeps the proportions; the longer side then runs
  // from -0.5 to 0.5.
  for (GridPoint& p : points)
    p = {(p.x - (left + right) / 2) / side, (p.y - (top + bottom) / 2) / side};
  return points;
}

// The mean distance of the points of two shapes of as many strokes.
double shapeDistance(const std::vector<GridPoint>& a, const std::vector<GridPoint>& b) {
  double sum = 0;
  // Pairs points by index, so b needs at least as many as a, and the strokes must come in the same
  // order to match well.
  for (size_t i = 0; i < a.size(); ++i) sum += std::hypot(a[i].x - b[i].x, a[i].y - b[i].y);
  return a.empty() ? 0 : sum / static_cast<double>(a.size());
}

}  // namespace

RadicalCounts settleRadicals(PartsTable& table, const std::string& strokeFolder,
                             const std::vector<std::string>& characters) {
  RadicalCounts counts;
  std::unordered_map<std::string, std::vector<GridPoint>> shapes;  // of the candidates
  std::unordered_map<std::string, size_t> strokeCounts;
  // Reads a candidate's stroke file once and keeps its shape for later characters. The reference
  // handed back stays valid as the map grows, because unordered_map does not move its elements.
  auto candidateShape = [&](const std::string& part) -> const std::vector<GridPoint>& {
    auto known = shapes.find(part);
    if (known == shapes.end()) {
      const StrokeMark mark = strokeMarkOf(strokeFolder, part);
      strokeCounts[part] = mark.strokes.size();
      known = shapes.emplace(part, shapeOf(mark.strokes)).first;
    }
    return known->second;
  };
  std::set<std::string> done;
  for (const std::string& c : characters) {
    const auto entry = table.parts.find(c);
    // A character without parts, or one already handled, enters none of the counts.
    if (entry == table.parts.end() || !done.insert(c).second)
      continue;
    const StrokeMark mark = strokeMarkOf(strokeFolder, c);
    std::string radical;
    // When every stroke is marked and the character is in the list of radicals, it is its own
    // radical. The candidates could not tell this, as they hold only parts.
    if (!mark.radical.empty() && mark.radical.size() == mark.strokes.size() &&
        table.radicalMeanings.count(c)) {
      radical = c;
    } else if (!mark.radical.empty()) {
      std::vector<Median> marked;
      for (int i : mark.radical) marked.push_back(mark.strokes[static_cast<size_t>(i)]);
      const std::vector<GridPoint> shape = shapeOf(marked);
      const auto found = table.radicalCandidates.find(c);
      // Starting at the limit means that a poor match leaves the radical empty. With a strict
      // comparison, the earlier of two equal candidates wins.
      double best = RADICAL_SHAPE_LIMIT;
      if (found != table.radicalCandidates.end())
        for (const std::string& candidate : found->second) {
          // Must come before the look at strokeCounts, which candidateShape fills. A candidate
          // without a readable stroke file has 0 strokes and is passed over below.
          const std::vector<GridPoint>& other = candidateShape(candidate);
          if (strokeCounts[candidate] != marked.size())
            continue;
          const double distance = shapeDistance(shape, other);
          if (distance < best) {
            best = distance;
            radical = candidate;
          }
        }
    }
    // Nothing found in the strokes: the radical that parsePartsTable chose stays in place.
    if (radical.empty()) {
      ++counts.byParts;
      continue;
    }
    ++counts.fromStrokes;
    CharacterParts& parts = entry->second;
    // The data mark only the strokes they share with a part at times (館: the
    // 人 atop 飠): a component that is a radical and has the one found in it
    // is the radical.
    for (const std::string& component : parts.components) {
      const auto inside = table.radicalCandidates.find(component);
      if (component != radical && table.radicalMeanings.count(component) &&
          inside != table.radicalCandidates.end() &&
          std::find(inside->second.begin(), inside->second.end(), radical) !=
              inside->second.end()) {
        radical = component;
        // Stops at the first such component, since radical has just changed and a further pass
        // would look for the new one.
        break;
      }
    }
    // Counts real changes only, so changed is never above fromStrokes.
    if (parts.radical != radical) {
      ++counts.changed;
      parts.radical = radical;
      // The lookup finds its key because each way to a radical above took it from the table's
      // radicals or tested it against them.
      parts.radicalMeaning = table.radicalMeanings.at(radical);
    }
  }
  return counts;
}

bool readPartsTable(const std::string& decompositionFile, const std::string& radicalFile,
                    PartsTable& table, std::string& error) {
  std::string decomposition, radicals;
  if (!readFileText(decompositionFile, decomposition, error) ||
      !readFileText(radicalFile, radicals, error))
    return false;
  if (!parsePartsTable(decomposition, radicals, table, error)) {
    error = decompositionFile + ", " + radicalFile + ": " + error;
    return false;
  }
  return true;
}

std::string partsText(const PartsTable& table, const std::string& character) {
  const auto found = table.parts.find(character);
  return found == table.parts.end() ? "" : partsText(found->second);
}

std::string partsText(const CharacterParts& parts) {
  std::string text;
  // Components Y and Z with radical Y meaning "one" give "Y Z (radical Y one)".
  for (const std::string& c : parts.components) text += (text.empty() ? "" : " ") + c;
  if (!parts.radical.empty())
    text += (text.empty() ? "(radical " : " (radical ") + parts.radical + " " +
            parts.radicalMeaning + ")";
  return text;
}

namespace {

void addNamedParts(std::string& line, const std::string& character, const std::string& text) {
  // A character without a text is left out altogether, so the line has no empty "X = " and no
  // stray semicolon.
  if (!text.empty())
    line += (line.empty() ? "" : "; ") + character + " = " + text;
}

}  // namespace

std::string wordPartsText(const PartsTable& table, const std::vector<std::string>& characters) {
  std::string line;
  for (const std::string& c : characters) addNamedParts(line, c, partsText(table, c));
  return line;
}

std::string componentsTableBeside(const std::string& fileName) {
  return nameBeside(fileName, COMPONENTS_TABLE_NAME);
}

ComponentsTable componentRows(const CharacterTable& characters, const PartsTable& parts) {
  ComponentsTable table;
  for (const auto& [number, forms] : characters) {
    std::vector<ComponentRow> rows;
    // The short form comes first. When both forms are the same character, the second is skipped
    // and the number gets one row.
    for (const std::string* form : {&forms.first, &forms.second}) {
      const auto found = parts.parts.find(*form);
      if (found != parts.parts.end() && (rows.empty() || rows.front().character != *form))
        rows.push_back({*form, found->second});
    }
    if (!rows.empty())
      table[number] = std::move(rows);
  }
  return table;
}

bool readComponentsTable(const std::string& name, ComponentsTable& table, bool& found,
                         std::string& error) {
  return readTableWith(name, parseComponentsTable, table, found, error);
}

bool mergeIntoComponentsTable(const std::string& name, const ComponentsTable& rows,
                              std::string& error, const std::string& device) {
  return mergeTableWith(name, parseComponentsTable, componentsTableText, rows, error, device);
}

common::ComponentDrawings componentDrawings(const ComponentsTable& rows,
                                            const std::string& strokeFolder) {
  // Many characters share parts; the set makes each part's stroke file be read and fitted once.
  std::set<std::string> parts;
  for (const auto& [number, numberRows] : rows)
    for (const ComponentRow& row : numberRows) {
      parts.insert(row.parts.components.begin(), row.parts.components.end());
      if (!row.parts.radical.empty())
        parts.insert(row.parts.radical);
    }
  common::ComponentDrawings drawings;
  for (const std::string& part : parts) {
    const StrokeMark mark = strokeMarkOf(strokeFolder, part);
    if (mark.strokes.empty())
      continue;
    const LineFit fit = fitMedians(mark.strokes);
    if (fit.lineCount > 0 && fit.allStrokes)  // a drawing of some strokes only would mislead
      drawings[part] = fit.lines;
  }
  return drawings;
}

std::string componentLinesBeside(const std::string& fileName) {
  return nameBeside(fileName, common::COMPONENT_LINES_NAME);
}

bool mergeIntoComponentLines(const std::string& name, const common::ComponentDrawings& drawings,
                             std::string& error, const std::string& device) {
  // The keys are the parts themselves here and not numbers; the merge needs only a map and a
  // matching pair of parser and text maker.
  return mergeTableWith(name, common::parseComponentLines, common::componentLinesText, drawings,
                        error, device);
}

std::string numbersPartsText(const ComponentsTable& table, const std::vector<int>& numbers) {
  std::string line;
  // Keeps the order of the numbers asked for; one without rows is skipped silently.
  for (int n : numbers) {
    const auto found = table.find(n);
    if (found != table.end())
      for (const ComponentRow& row : found->second)
        addNamedParts(line, row.character, partsText(row.parts));
  }
  return line;
}

}  // namespace cardtool
