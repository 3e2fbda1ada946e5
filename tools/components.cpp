#include "tools/components.h"

#include <algorithm>
#include <functional>
#include <set>

#include "tools/character_import.h"
#include "tools/data_file.h"
#include "tools/dictionary.h"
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
  const size_t colon = line.find(':');
  const size_t open = line.find('(', colon);
  const size_t close = line.rfind(')');
  if (colon == std::string::npos || colon == 0 || open == std::string::npos ||
      close == std::string::npos || close < open)
    return false;
  whole = line.substr(0, colon);
  parts.clear();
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
    const std::vector<std::string> quoted = splitOn(line, '"');
    if (quoted.size() >= 5 && trimmed(quoted[2]) == ":" && utf8Characters(quoted[1]).size() == 1)
      radicals[quoted[1]] = quoted[3];
  }
  if (radicals.empty()) {
    error = "no radicals (\"RADICAL\":\"meaning\")";
    return false;
  }
  auto isCharacter = [](const std::string& part) {
    return !part.empty() && static_cast<unsigned char>(part[0]) >= 0x80 &&
           utf8Characters(part).size() == 1;
  };
  // The parts as characters: a numbered part is given by its own parts.
  std::function<void(const std::string&, int, std::vector<std::string>&)> expand =
      [&](const std::string& part, int depth, std::vector<std::string>& out) {
        if (isCharacter(part)) {
          out.push_back(part);
          return;
        }
        const auto found = direct.find(part);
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
  for (const auto& [whole, parts] : direct) {
    if (!isCharacter(whole))
      continue;
    CharacterParts entry;
    for (const std::string& part : parts) expand(part, 0, entry.components);
    entry.radical = radicalOf(whole, 0);
    if (!entry.radical.empty())
      entry.radicalMeaning = radicals.at(entry.radical);
    table.parts.emplace(whole, std::move(entry));
  }
  return true;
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
  if (found == table.parts.end())
    return "";
  const CharacterParts& parts = found->second;
  std::string text;
  for (const std::string& c : parts.components) text += (text.empty() ? "" : " ") + c;
  if (!parts.radical.empty())
    text += (text.empty() ? "(radical " : " (radical ") + parts.radical + " " +
            parts.radicalMeaning + ")";
  return text;
}

}  // namespace cardtool
