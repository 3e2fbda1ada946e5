/*
 * Turns a map from number to short and long form into tab-separated lines and back, and moves
 * table text between memory and disk. Reading goes from bytes to text to parser; merging goes from
 * the old table through the new rows to a file rewritten whole. The templates in the header drive
 * both paths, and the functions here supply the parser, the text maker and the file steps.
 */
#include "tools/character_table.h"

#include <cctype>
#include <vector>

#include "platform/storage/record_file.h"
#include "tools/data_file.h"
#include "tools/dictionary.h"
#include "tools/text.h"

namespace cardtool {

std::string nameBeside(const std::string& fileName, const std::string& name) {
  const size_t slash = fileName.find_last_of('/');
  // The cut keeps the slash: "a/b/LONG.FRM" with "HANZI.TXT" gives "a/b/HANZI.TXT".
  return slash == std::string::npos ? name : fileName.substr(0, slash + 1) + name;
}

std::string characterTableBeside(const std::string& fileName) {
  return nameBeside(fileName, CHARACTER_TABLE_NAME);
}

std::string characterTableText(const CharacterTable& table) {
  std::string text =
      "# The characters of the numbers in SHORT.FRM and LONG.FRM (cardtool import, words)\n"
      "# number\tshort form\tlong form\n";
  for (const auto& [number, forms] : table)
    text += std::to_string(number) + "\t" + forms.first + "\t" + forms.second + "\n";
  return text;
}

bool parseCharacterTable(const std::string& text, CharacterTable& table, std::string& error) {
  table.clear();
  int lineNumber = 0;
  for (const std::string& raw : splitOn(text, '\n')) {
    // Skipped lines count too, so the number in the message is the line's place in the file.
    ++lineNumber;
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#')
      continue;
    const std::vector<std::string> fields = splitOn(line, '\t');
    // Four digits at most keep stoi below from overflowing; "0042" passes and becomes 42.
    const bool digits = !fields[0].empty() && fields[0].size() <= 4 &&
                        fields[0].find_first_not_of("0123456789") == std::string::npos;
    if (fields.size() != 3 || !digits || utf8Characters(trimmed(fields[1])).size() != 1 ||
        utf8Characters(trimmed(fields[2])).size() != 1) {
      error = "line " + std::to_string(lineNumber) +
              ": not a line of number, tab, short form, tab, long form";
      return false;
    }
    // A number that comes twice keeps its later line.
    table[std::stoi(fields[0])] = {trimmed(fields[1]), trimmed(fields[2])};
  }
  return true;
}

bool readTableText(const std::string& name, std::string& text, bool& found, std::string& error) {
  text.clear();
  found = false;
  std::vector<uint8_t> bytes;
  const platform::IoResult result = readWholeFile(name, bytes);
  // A missing file counts as success, which lets a merge create the table on its first run.
  if (result == platform::IO_FILE_NOT_FOUND)
    return true;
  if (result != platform::IO_OK) {
    error = cannotRead(name, result);
    return false;
  }
  found = true;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

bool writeTableText(const std::string& name, const std::string& text, std::string& error) {
  const platform::IoResult written =
      writeWholeFile(name, std::vector<uint8_t>(text.begin(), text.end()));
  if (written != platform::IO_OK) {
    error = name + ": cannot write it (" + ioMessage(written) + ")";
    return false;
  }
  return true;
}

bool readCharacterTable(const std::string& name, CharacterTable& table, bool& found,
                        std::string& error) {
  return readTableWith(name, parseCharacterTable, table, found, error);
}

bool mergeIntoCharacterTable(const std::string& name, const CharacterTable& numbers,
                             std::string& error, const std::string& device) {
  return mergeTableWith(name, parseCharacterTable, characterTableText, numbers, error, device);
}

}  // namespace cardtool
