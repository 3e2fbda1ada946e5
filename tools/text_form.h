// The readable form of the data files: one field per line by its name, the
// form that `cardtool dump` prints and `cardtool pack` reads back into the same
// bytes.
//
//   # a comment (also after the fields of a line)
//   type characters            (or lesson, or settings: always the first line)
//   header                     the standard header record
//   record 1                   a record (the number, when given, must be its index)
//   dictionaryNumber 12
//   pinyin 8 "NI"              length, then the text (padded with blanks to the length)
//   line 3 strokePart 1 x1 10 y1 10 x2 40 y2 10
//   stroke 10,10 40,10 40,40   segments at the next free lines, joined into one stroke
//   choice 2                   (lesson) the fields below belong to choice 2
//   slot 1 toneNumber 3 tonePlace 2 characterNumber 13
//   trailing "\x01\x02"        bytes after the last whole record
//
// Fields left out keep the values of a new record: a new character, a cleared
// lesson screen, the default settings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/record_layout.h"
#include "tools/character_table.h"
#include "tools/components.h"
#include "tools/data_file.h"

namespace cardtool {

// The readable form of the bytes of a file of this kind; `fileName` goes into
// the opening comment. With a character table, each character record and each
// choice of a lesson screen gets a comment line with its characters; with a
// components table, one more with their parts (wordPartsText), where it has them.
std::string dumpText(const std::string& fileName, FileKind kind, const std::vector<uint8_t>& bytes,
                     const CharacterTable* table = nullptr,
                     const ComponentsTable* components = nullptr);

// The bytes described by a readable form. False with a message naming the
// source, the line and the record when the text is not valid.
bool packText(const std::string& sourceName, const std::string& text, FileKind& kind,
              std::vector<uint8_t>& bytes, std::string& error);

// A string of bytes written between double quotes, with \" \\ and \xHH.
std::string quoted(const std::string& bytes);

// Where the length-prefixed strings of each kind of record lie, and their
// capacities: the length byte as it stands on disk may exceed the capacity.
struct StringField {
  std::string name;  // "pinyin", "choice 2 sound"
  int offset;
  int capacity;
};
std::vector<StringField> stringFields(FileKind kind);

// The field table of a kind of record (common/record_layout.h).
std::span<const common::FieldSpec> fieldsOf(FileKind kind);

}  // namespace cardtool
