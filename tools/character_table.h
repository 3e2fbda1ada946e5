// The character table HANZI.TXT: the Chinese characters behind the numbers of
// SHORT.FRM and LONG.FRM, which the records themselves do not hold. UTF-8
// text, one number a line, "number<TAB>short form<TAB>long form", ascending,
// after comment lines that start with #. `cardtool import` and `words` write it
// beside the character files; `export` and `dump` read it.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "common/conflict_copies.h"
#include "platform/storage/file_names.h"
#include "platform/storage/text_log.h"

namespace cardtool {

constexpr const char* CHARACTER_TABLE_NAME = "HANZI.TXT";

using CharacterTable = std::map<int, std::pair<std::string, std::string>>;  // short, long

// A file called `name` in the folder of `fileName`.
std::string nameBeside(const std::string& fileName, const std::string& name);
// The table's name beside a file: HANZI.TXT in the same folder.
std::string characterTableBeside(const std::string& fileName);

std::string characterTableText(const CharacterTable& table);
// False with a message naming the line for a line that is not a table line.
bool parseCharacterTable(const std::string& text, CharacterTable& table, std::string& error);

// Reads the table; a file that does not exist is an empty table and `found`
// false. False with a message for a file that cannot be read or parsed.
bool readCharacterTable(const std::string& name, CharacterTable& table, bool& found,
                        std::string& error);

// A table file's text (for the tables beside HANZI.TXT too): a file that
// does not exist is an empty text and `found` false; false with a message
// for one that cannot be read.
bool readTableText(const std::string& name, std::string& text, bool& found, std::string& error);
// Writes a table's text whole, beside and renamed; false with a message.
bool writeTableText(const std::string& name, const std::string& text, std::string& error);

// A table file read with its parser (false with a message naming the file),
// and a table with rows of some numbers set and written whole: the one way
// of the tables beside HANZI.TXT too.
template <class Table, class Parse>
bool readTableWith(const std::string& name, Parse parse, Table& table, bool& found,
                   std::string& error) {
  table.clear();
  std::string text;
  if (!readTableText(name, text, found, error))
    return false;
  if (found && !parse(text, table, error)) {
    error = name + ": " + error;
    return false;
  }
  return true;
}
// With a `device` (cardtool import and words --device) the rows of the
// table's conflict copies and devices' own tables whose keys it lacks go in
// too (a copy that cannot be read is passed over: cardtool merge names it),
// and the rows are also set in this device's own table
// (HANZI.device-NAME.TXT), which cardtool merge folds in.
template <class Table, class Parse, class Text>
bool mergeTableWith(const std::string& name, Parse parse, Text textOf, const Table& rows,
                    std::string& error, const std::string& device = "") {
  Table table;
  bool found = false;
  if (!readTableWith(name, parse, table, found, error))
    return false;
  if (!device.empty())
    for (const std::string& copy :
         platform::filesBeside(platform::resolveFileName(name), common::isCopyOrDeviceFileOf)) {
      Table theirs;
      std::string unread;
      if (readTableWith(copy, parse, theirs, found, unread))
        table.insert(theirs.begin(), theirs.end());
    }
  for (const auto& [number, row] : rows) table[number] = row;
  if (!writeTableText(name, textOf(table), error))
    return false;
  return device.empty() ||
         mergeTableWith(common::deviceFileName(name, device), parse, textOf, rows, error);
}

// The table with these numbers added or set (the others kept), written whole;
// with a `device` as mergeTableWith says.
bool mergeIntoCharacterTable(const std::string& name, const CharacterTable& numbers,
                             std::string& error, const std::string& device = "");

}  // namespace cardtool
