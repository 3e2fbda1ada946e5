// The character databases SHORT.FRM and LONG.FRM: 214-byte records, header
// record first, then characters in ascending dictionary number.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/record_bytes.h"
#include "common/record_layout.h"
#include "common/short_string.h"

namespace common {

constexpr int CHARACTER_RECORD_SIZE = character_layout::SIZE;
constexpr int STROKE_LINE_COUNT = character_layout::LINE_COUNT;

struct StrokeLine {
  uint8_t strokePart = 0;  // 0 ends a stroke (pause after it), 1 goes on
  uint8_t x1 = 0;          // 0 marks an unused line
  uint8_t y1 = 0;
  uint8_t x2 = 0;
  uint8_t y2 = 0;
  bool operator==(const StrokeLine&) const = default;
};

struct CharacterRecord {
  int16_t dictionaryNumber = 0;
  ShortString<character_layout::PINYIN_LETTERS> pinyin;
  uint8_t toneNumber = 5;
  uint8_t tonePlace = 0;
  std::array<StrokeLine, STROKE_LINE_COUNT> lines{};  // lines[j - 1] is line j
  char statusFlag = ' ';
  bool operator==(const CharacterRecord&) const = default;
};

std::array<uint8_t, CHARACTER_RECORD_SIZE> encodeCharacter(const CharacterRecord& record);
CharacterRecord decodeCharacter(const uint8_t* bytes);

// FENDU's "Add" values (tone place 0); also the empty slot of TIBREN's table.
CharacterRecord newCharacter();
// FENDU's start values: as a new character, but tone place 1.
CharacterRecord startCharacter();
// Record 0 of every character file.
CharacterRecord headerCharacterRecord();

// The order of a character file, on records as their bytes: ascending
// dictionary number, records of equal number in the order they came.
int16_t characterNumber(const RecordBytes& record);
void sortByNumber(std::span<RecordBytes> records);
bool isSortedByNumber(std::span<const RecordBytes> records);

}  // namespace common
