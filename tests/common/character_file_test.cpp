/*
 * Encodes known character records and checks the bytes at fixed offsets, then decodes bytes to
 * check the way back. The layout is: number in bytes 0 and 1, low byte first; text length in 2 and
 * text from 3; tone number in 11; tone place in 12; forty lines of five bytes from 13; status flag
 * in 213. The offsets are written out as plain numbers, so a shift in the codec cannot shift the
 * expectation with it.
 */
#include "common/character_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using common::CHARACTER_RECORD_SIZE;
using common::CharacterRecord;

TEST(CharacterFile, HeaderRecordBytes) {
  const auto bytes = common::encodeCharacter(common::headerCharacterRecord());
  std::array<uint8_t, CHARACTER_RECORD_SIZE> expected;
  expected.fill(' ');
  expected[0] = 0;
  expected[1] = 0;
  expected[2] = 8;
  std::memcpy(&expected[3], "This  is", 8);
  std::memcpy(&expected[13], "TIBREN compa   le", 17);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(common::headerCharacterRecord().pinyin.str(), "This  is");
}

TEST(CharacterFile, FieldOffsets) {
  CharacterRecord record = common::newCharacter();
  record.dictionaryNumber = 0x1234;
  record.pinyin.assign("MA");
  record.toneNumber = 3;
  record.tonePlace = 2;
  record.lines[0] = {1, 10, 11, 12, 13};   // line 1
  record.lines[39] = {0, 40, 41, 42, 43};  // line 40
  record.statusFlag = 'D';
  const auto bytes = common::encodeCharacter(record);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[3], 'M');
  EXPECT_EQ(bytes[4], 'A');
  EXPECT_EQ(bytes[5], ' ');  // the bytes past the text are blanks
  EXPECT_EQ(bytes[11], 3);
  EXPECT_EQ(bytes[12], 2);
  const std::array<uint8_t, 5> line1{1, 10, 11, 12, 13};
  const std::array<uint8_t, 5> line40{0, 40, 41, 42, 43};
  EXPECT_EQ(0, std::memcmp(&bytes[13], line1.data(), 5));
  EXPECT_EQ(0, std::memcmp(&bytes[13 + 5 * 39], line40.data(), 5));
  for (int i = 18; i < 13 + 5 * 39; ++i) EXPECT_EQ(bytes[i], 0) << "offset " << i;
  EXPECT_EQ(bytes[213], 'D');
}

TEST(CharacterFile, DecodeEncodeRoundTripAndNegativeNumber) {
  std::array<uint8_t, CHARACTER_RECORD_SIZE> bytes;
  for (int i = 0; i < CHARACTER_RECORD_SIZE; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  // The pattern would put 2 * 7 + 3 = 17 here, which decoding cuts to 8, and the round trip would
  // then differ.
  bytes[2] = 5;  // a valid length
  EXPECT_EQ(common::encodeCharacter(common::decodeCharacter(bytes.data())), bytes);

  // 0xFFFE, low byte first, is -2 only if the number is read as signed 16 bits.
  bytes[0] = 0xFE;
  bytes[1] = 0xFF;
  EXPECT_EQ(common::decodeCharacter(bytes.data()).dictionaryNumber, -2);
}

TEST(CharacterFile, PinyinLengthAboveCapacityIsClamped) {
  auto bytes = common::encodeCharacter(common::newCharacter());
  // Only the length byte changes, so the clamped text is the eight blanks and does not run on into
  // the tone bytes.
  bytes[2] = 200;
  const CharacterRecord record = common::decodeCharacter(bytes.data());
  EXPECT_EQ(record.pinyin.length, 8);
  EXPECT_EQ(record.pinyin.str(), "        ");
}

TEST(CharacterFile, NewAndStartValues) {
  const CharacterRecord added = common::newCharacter();
  EXPECT_EQ(added.dictionaryNumber, 0);
  EXPECT_EQ(added.pinyin.length, 8);
  EXPECT_EQ(added.pinyin.str(), "        ");
  EXPECT_EQ(added.toneNumber, 5);
  EXPECT_EQ(added.tonePlace, 0);
  EXPECT_EQ(added.statusFlag, ' ');
  const auto bytes = common::encodeCharacter(added);
  for (int i = 13; i < 213; ++i) ASSERT_EQ(bytes[i], 0) << "offset " << i;

  CharacterRecord started = common::startCharacter();
  EXPECT_EQ(started.tonePlace, 1);
  started.tonePlace = 0;
  EXPECT_EQ(started, added);
}

}  // namespace
