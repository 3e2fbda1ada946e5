/*
 * Converts character records to and from their fixed-size bytes on disk, and orders such byte
 * records by number. Encoding and decoding walk the same field tables and the same member lists,
 * so a change of layout reaches both directions together. Sorting compares only the number and
 * leaves the rest undecoded.
 */
#include "common/character_file.h"

#include <algorithm>
#include <cstring>

#include "common/record_bytes.h"
#include "common/record_fields.h"

namespace common {

namespace {

using namespace character_layout;

constexpr char HEADER_PINYIN[] = "This  is";
constexpr char HEADER_MARK[] = "TIBREN compa   le";  // offsets 13..29

bool byNumber(const RecordBytes& a, const RecordBytes& b) {
  return characterNumber(a) < characterNumber(b);
}

// The members in the order of CHARACTER_FIELDS, and a line's in that of LINE_PARTS.
template <typename Record>
auto members(Record& r) {
  // A tuple of references, so decoding writes through it into the record itself.
  return std::tie(r.dictionaryNumber, r.pinyin, r.toneNumber, r.tonePlace, r.statusFlag);
}
template <typename Line>
auto lineMembers(Line& line) {
  return std::tie(line.strokePart, line.x1, line.y1, line.x2, line.y2);
}
// This compares counts only; the order of the members has to be kept by hand.
static_assert(std::tuple_size_v<decltype(members(std::declval<CharacterRecord&>()))> ==
              std::size(CHARACTER_FIELDS));
static_assert(std::tuple_size_v<decltype(lineMembers(std::declval<StrokeLine&>()))> ==
              std::size(LINE_PARTS));

}  // namespace

std::array<uint8_t, CHARACTER_RECORD_SIZE> encodeCharacter(const CharacterRecord& record) {
  // Zero-filled first, so a byte that no field covers is written as 0.
  std::array<uint8_t, CHARACTER_RECORD_SIZE> bytes{};
  forEachField(CHARACTER_FIELDS, members(record), [&](const FieldSpec& field, const auto& member) {
    putMember(bytes.data(), field, member);
  });
  for (int j = 0; j < STROKE_LINE_COUNT; ++j) {
    forEachField(LINE_PARTS, lineMembers(record.lines[j]),
                 [&](const FieldSpec& part, const auto& member) {
                   putMember(&bytes[lineAt(j)], part, member);
                 });
  }
  return bytes;
}

CharacterRecord decodeCharacter(const uint8_t* bytes) {
  CharacterRecord record;
  forEachField(CHARACTER_FIELDS, members(record),
               [&](const FieldSpec& field, auto& member) { getMember(bytes, field, member); });
  for (int j = 0; j < STROKE_LINE_COUNT; ++j) {
    forEachField(
        LINE_PARTS, lineMembers(record.lines[j]),
        [&](const FieldSpec& part, auto& member) { getMember(&bytes[lineAt(j)], part, member); });
  }
  return record;
}

CharacterRecord newCharacter() {
  CharacterRecord record;
  record.dictionaryNumber = 0;
  record.pinyin.assign("        ");
  record.toneNumber = 5;
  record.tonePlace = 0;
  // Zeroed lines have x1 0, which marks each of them as unused.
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
  std::memset(bytes.data() + TONE_NUMBER, ' ', CHARACTER_RECORD_SIZE - TONE_NUMBER);
  // Number 0 puts the header before all positive numbers in a sort, and the listing recognizes the
  // header by it.
  bytes[0] = 0;
  bytes[1] = 0;
  // The length byte of the pinyin comes first, then its 8 letters.
  bytes[PINYIN] = 8;
  std::memcpy(bytes.data() + PINYIN + 1, HEADER_PINYIN, 8);
  // The size less one leaves out the terminating zero, which would otherwise replace the blank
  // after the mark.
  std::memcpy(bytes.data() + LINES, HEADER_MARK, sizeof(HEADER_MARK) - 1);
  return decodeCharacter(bytes.data());
}

int16_t characterNumber(const RecordBytes& record) {
  // The number is at the very start of the record, so it can be read without decoding.
  return getInt16(record.data());
}

void sortByNumber(std::span<RecordBytes> records) {
  std::stable_sort(records.begin(), records.end(), byNumber);
}

bool isSortedByNumber(std::span<const RecordBytes> records) {
  // Equal neighbours count as sorted: 5, 7, 7, 9 passes and 5, 7, 6 does not.
  return std::is_sorted(records.begin(), records.end(), byNumber);
}

}  // namespace common
