/*
 * Converts character records between their fields and their 214 bytes on disk, builds the preset
 * records, and keeps the order of a file. encodeCharacter and decodeCharacter mirror each other
 * field by field, so a change to one needs the same change in the other. Sorting and its check
 * work on the raw bytes and decode nothing but the number.
 */
#include "common/character_file.h"

#include <algorithm>
#include <cstring>

#include "common/record_bytes.h"

namespace common {

namespace {

using namespace character_layout;

constexpr char HEADER_PINYIN[] = "This  is";
constexpr char HEADER_MARK[] = "TIBREN compa   le";  // offsets 13..29

// A strict comparison by number alone: equal numbers count as equivalent, so the stable sort keeps
// their order and isSortedByNumber accepts them side by side.
bool byNumber(const RecordBytes& a, const RecordBytes& b) {
  return characterNumber(a) < characterNumber(b);
}

}  // namespace

std::array<uint8_t, CHARACTER_RECORD_SIZE> encodeCharacter(const CharacterRecord& record) {
  std::array<uint8_t, CHARACTER_RECORD_SIZE> bytes{};
  putInt16(&bytes[DICTIONARY_NUMBER], record.dictionaryNumber);
  record.pinyin.encode(&bytes[PINYIN]);
  bytes[TONE_NUMBER] = record.toneNumber;
  bytes[TONE_PLACE] = record.tonePlace;
  for (int j = 0; j < STROKE_LINE_COUNT; ++j) {
    const StrokeLine& line = record.lines[j];
    uint8_t* out = &bytes[lineAt(j)];
    out[0] = line.strokePart;
    out[1] = line.x1;
    out[2] = line.y1;
    out[3] = line.x2;
    out[4] = line.y2;
  }
  bytes[STATUS] = static_cast<uint8_t>(record.statusFlag);
  return bytes;
}

CharacterRecord decodeCharacter(const uint8_t* bytes) {
  CharacterRecord record;
  record.dictionaryNumber = getInt16(&bytes[DICTIONARY_NUMBER]);
  record.pinyin.decode(&bytes[PINYIN]);
  record.toneNumber = bytes[TONE_NUMBER];
  record.tonePlace = bytes[TONE_PLACE];
  for (int j = 0; j < STROKE_LINE_COUNT; ++j) {
    const uint8_t* in = &bytes[lineAt(j)];
    record.lines[j] = StrokeLine{in[0], in[1], in[2], in[3], in[4]};
  }
  record.statusFlag = static_cast<char>(bytes[STATUS]);
  return record;
}

CharacterRecord newCharacter() {
  CharacterRecord record;
  record.dictionaryNumber = 0;
  record.pinyin.assign("        ");
  record.toneNumber = 5;
  record.tonePlace = 0;
  record.lines = {};
  record.statusFlag = ' ';
  return record;
}

CharacterRecord startCharacter() {
  CharacterRecord record = newCharacter();
  record.tonePlace = 1;
  return record;
}

CharacterRecord headerCharacterRecord() {
  // Built as the bytes on disk: blanks from offset 11 on, with the mark over
  // the first lines.
  std::array<uint8_t, CHARACTER_RECORD_SIZE> bytes{};
  // Has to come before the copies below, which write the mark over part of these blanks. The tone
  // fields stay blank and so decode as 32, not as a tone.
  std::memset(bytes.data() + TONE_NUMBER, ' ', CHARACTER_RECORD_SIZE - TONE_NUMBER);
  bytes[0] = 0;
  bytes[1] = 0;
  // The length byte of the pinyin string, whose 8 letters follow it.
  bytes[PINYIN] = 8;
  std::memcpy(bytes.data() + PINYIN + 1, HEADER_PINYIN, 8);
  std::memcpy(bytes.data() + LINES, HEADER_MARK, sizeof(HEADER_MARK) - 1);
  return decodeCharacter(bytes.data());
}

int16_t characterNumber(const RecordBytes& record) {
  return getInt16(record.data());
}

void sortByNumber(std::span<RecordBytes> records) {
  std::stable_sort(records.begin(), records.end(), byNumber);
}

bool isSortedByNumber(std::span<const RecordBytes> records) {
  return std::is_sorted(records.begin(), records.end(), byNumber);
}

}  // namespace common
