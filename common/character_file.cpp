#include "common/character_file.h"

#include <algorithm>
#include <cstring>

#include "common/record_bytes.h"

namespace common {

namespace {

constexpr int PINYIN_OFFSET = 2;
constexpr int TONE_NUMBER_OFFSET = 11;
constexpr int TONE_PLACE_OFFSET = 12;
constexpr int LINES_OFFSET = 13;
constexpr int STROKE_LINE_SIZE = 5;
constexpr int STATUS_OFFSET = 213;

constexpr char HEADER_PINYIN[] = "This  is";
constexpr char HEADER_MARK[] = "TIBREN compa   le";  // offsets 13..29

bool byNumber(const RecordBytes& a, const RecordBytes& b) {
  return characterNumber(a) < characterNumber(b);
}

}  // namespace

std::array<uint8_t, CHARACTER_RECORD_SIZE> encodeCharacter(const CharacterRecord& record) {
  std::array<uint8_t, CHARACTER_RECORD_SIZE> bytes{};
  putInt16(&bytes[0], record.dictionaryNumber);
  record.pinyin.encode(&bytes[PINYIN_OFFSET]);
  bytes[TONE_NUMBER_OFFSET] = record.toneNumber;
  bytes[TONE_PLACE_OFFSET] = record.tonePlace;
  for (int j = 0; j < STROKE_LINE_COUNT; ++j) {
    const StrokeLine& line = record.lines[j];
    uint8_t* out = &bytes[LINES_OFFSET + STROKE_LINE_SIZE * j];
    out[0] = line.strokePart;
    out[1] = line.x1;
    out[2] = line.y1;
    out[3] = line.x2;
    out[4] = line.y2;
  }
  bytes[STATUS_OFFSET] = static_cast<uint8_t>(record.statusFlag);
  return bytes;
}

CharacterRecord decodeCharacter(const uint8_t* bytes) {
  CharacterRecord record;
  record.dictionaryNumber = getInt16(&bytes[0]);
  record.pinyin.decode(&bytes[PINYIN_OFFSET]);
  record.toneNumber = bytes[TONE_NUMBER_OFFSET];
  record.tonePlace = bytes[TONE_PLACE_OFFSET];
  for (int j = 0; j < STROKE_LINE_COUNT; ++j) {
    const uint8_t* in = &bytes[LINES_OFFSET + STROKE_LINE_SIZE * j];
    record.lines[j] = StrokeLine{in[0], in[1], in[2], in[3], in[4]};
  }
  record.statusFlag = static_cast<char>(bytes[STATUS_OFFSET]);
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
  std::memset(bytes.data() + TONE_NUMBER_OFFSET, ' ', CHARACTER_RECORD_SIZE - TONE_NUMBER_OFFSET);
  bytes[0] = 0;
  bytes[1] = 0;
  bytes[PINYIN_OFFSET] = 8;
  std::memcpy(bytes.data() + PINYIN_OFFSET + 1, HEADER_PINYIN, 8);
  std::memcpy(bytes.data() + LINES_OFFSET, HEADER_MARK, sizeof(HEADER_MARK) - 1);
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
