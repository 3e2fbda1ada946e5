// The tones as a learner hears them, measured on the voice's samples: the
// rime of each syllable tracked for its pitch (pitch_track.h). The first tone
// stays level within a semitone, the second rises at least 4, the fourth
// falls at least 6, the third alone dips and rises again; at the normal rate
// and at the slower one for learners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/speech/pitch_track.h"

namespace {

struct Shape {
  double level = 0;     // max - min over the rime, in semitones
  double rise = 0;      // from the lowest point to the end
  double fall = 0;      // from the highest point to the end
  double dip = 0;       // from the start down to the lowest point
  double lowestAt = 0;  // where the lowest point lies, 0..1
};

Shape shapeOf(const std::vector<double>& hz) {
  Shape shape;
  if (hz.size() < 10)
    return shape;
  const auto low = std::min_element(hz.begin(), hz.end());
  const auto high = std::max_element(hz.begin(), hz.end());
  shape.level = speechtest::semitones(*low, *high);
  shape.rise = speechtest::semitones(*low, hz.back());
  shape.fall = speechtest::semitones(hz.back(), *high);
  shape.dip = speechtest::semitones(*low, hz.front());
  shape.lowestAt = static_cast<double>(low - hz.begin()) / static_cast<double>(hz.size() - 1);
  return shape;
}

std::string describe(const std::vector<double>& hz) {
  std::string out;
  for (double f : hz) out += std::to_string(static_cast<int>(f + 0.5)) + " ";
  return out;
}

TEST(Pitch, TheFourTonesCanBeToldApart) {
  ASSERT_TRUE(speechtest::setUpVoice()) << "espeak-ng or its cmn-latn-pinyin voice is missing";
  for (int rate : {100, 70}) {
    ASSERT_TRUE(speechtest::selectVoice(false, rate));
    for (const char* base : {"ma", "ba"}) {
      SCOPED_TRACE(std::string(base) + " at " + std::to_string(rate) + "%");
      Shape tones[5];
      for (int tone = 1; tone <= 4; ++tone) {
        const auto syllables = speechtest::syllablePitches(base + std::to_string(tone));
        ASSERT_EQ(syllables.size(), 1u);
        ASSERT_GE(syllables[0].hz.size(), 10u) << "tone " << tone << ": too little pitch found";
        tones[tone] = shapeOf(syllables[0].hz);
        std::printf(
            "%s%d at %d%%: level %.1f, rise %.1f, fall %.1f, dip %.1f semitones (%.0f-%.0f Hz)\n",
            base, tone, rate, tones[tone].level, tones[tone].rise, tones[tone].fall,
            tones[tone].dip, *std::min_element(syllables[0].hz.begin(), syllables[0].hz.end()),
            *std::max_element(syllables[0].hz.begin(), syllables[0].hz.end()));
        SCOPED_TRACE("tone " + std::to_string(tone) + ": " + describe(syllables[0].hz));
        switch (tone) {
          case 1:
            EXPECT_LE(tones[1].level, 1.0);
            break;
          case 2:
            EXPECT_GE(tones[2].rise, 4.0);
            EXPECT_LT(tones[2].lowestAt, 0.5);
            break;
          case 3:
            EXPECT_GE(tones[3].dip, 1.0);
            EXPECT_GE(tones[3].rise, 2.0);
            EXPECT_GT(tones[3].lowestAt, 0.2);
            EXPECT_LT(tones[3].lowestAt, 0.85);
            break;
          case 4:
            EXPECT_GE(tones[4].fall, 6.0);
            break;
        }
      }
    }
  }
}

// The slower rate is slower: a syllable lasts longer, its tones as above.
TEST(Pitch, TheSlowerRateLastsLonger) {
  ASSERT_TRUE(speechtest::setUpVoice());
  ASSERT_TRUE(speechtest::selectVoice(false, 100));
  const auto normal = speechtest::syllablePitches("ni3 hao3");
  ASSERT_TRUE(speechtest::selectVoice(false, 60));
  const auto slow = speechtest::syllablePitches("ni3 hao3");
  ASSERT_EQ(normal.size(), 2u);
  ASSERT_EQ(slow.size(), 2u);
  EXPECT_GT(slow[0].samples + slow[1].samples, (normal[0].samples + normal[1].samples) * 13 / 10);
}

}  // namespace
