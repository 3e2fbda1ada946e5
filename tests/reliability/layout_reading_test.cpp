// The fuzzers' second reading of the record bytes: it agrees with the decoders
// on any bytes, and it stops the run when a decoded field is not what the bytes
// at its place say, which a round trip through a faulty decoder and encoder
// would not notice.
#include "fuzz/layout_reading.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<uint8_t> randomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

TEST(LayoutReading, AgreesWithTheDecodersOnAnyBytes) {
  for (unsigned seed = 1; seed <= 50; ++seed) {
    const auto c = randomBytes(common::CHARACTER_RECORD_SIZE, seed);
    fuzzsupport::checkAgainstLayout(c.data(), common::decodeCharacter(c.data()));
    const auto l = randomBytes(common::LESSON_SCREEN_SIZE, seed);
    fuzzsupport::checkAgainstLayout(l.data(), common::decodeLessonScreen(l.data()));
    const auto s = randomBytes(common::SETTINGS_RECORD_SIZE, seed);
    fuzzsupport::checkAgainstLayout(s.data(), common::decodeSettings(s.data()));
  }
}

TEST(LayoutReadingDeathTest, StopsAtAFieldTheDecoderGotWrong) {
  const auto c = randomBytes(common::CHARACTER_RECORD_SIZE, 7);
  common::CharacterRecord character = common::decodeCharacter(c.data());
  character.lines[39].y2 ^= 1;  // as if the last byte of the drawing were read from elsewhere
  EXPECT_DEATH(fuzzsupport::checkAgainstLayout(c.data(), character), "field y2 at offset 212");
  const auto l = randomBytes(common::LESSON_SCREEN_SIZE, 7);
  common::LessonScreen screen = common::decodeLessonScreen(l.data());
  std::swap(screen.characterNumber[1][0], screen.characterNumber[0][1]);  // slot-major by mistake
  EXPECT_DEATH(fuzzsupport::checkAgainstLayout(l.data(), screen), "field characterNumber");
  const auto s = randomBytes(common::SETTINGS_RECORD_SIZE, 7);
  common::SettingsRecord settings = common::decodeSettings(s.data());
  settings.strokeDelay =
      static_cast<int16_t>(settings.strokeDelay ^ 0x0100);  // the wrong byte order
  EXPECT_DEATH(fuzzsupport::checkAgainstLayout(s.data(), settings), "field strokeDelay");
}

}  // namespace
