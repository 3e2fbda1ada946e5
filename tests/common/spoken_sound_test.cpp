#include "common/spoken_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Slot {
  int tone, place, character;
};

// Fills one choice, counted from 1, and leaves the others as clearLessonScreen sets them. At most
// four slots fit.
common::LessonScreen screenWith(const std::string& sound, const std::vector<Slot>& slots,
                                int choice = 1) {
  common::LessonScreen screen;
  common::clearLessonScreen(screen);
  // The sound is padded with blanks to its full 15 characters. A longer one must not be passed,
  // since the unsigned subtraction would wrap to a huge count.
  screen.sound[choice - 1].assign(sound + std::string(15 - sound.size(), ' '));
  for (size_t s = 0; s < slots.size(); ++s) {
    screen.toneNumber[choice - 1][s] = static_cast<uint8_t>(slots[s].tone);
    screen.tonePlace[choice - 1][s] = static_cast<uint8_t>(slots[s].place);
    screen.characterNumber[choice - 1][s] = static_cast<int16_t>(slots[s].character);
  }
  return screen;
}

TEST(SpokenSound, CutsTheSoundIntoOneSyllablePerSlot) {
  struct Case {
    const char* sound;
    std::vector<Slot> slots;
    const char* text;
    // Rows that leave this out are PinYin.
    char method = 'P';
  };
  // The tone number can decide the vowel as well as the pitch: Wade-Giles "CHU" is ju3 with tone 6
  // but zhu3 with tone 3. Yale and Wade-Giles rows expect PinYin as the result, not their own
  // spelling.
  const Case cases[] = {
      {"NI HAO", {{3, 2, 32}, {3, 5, 82}}, "ni3 hao3"},
      {"NIMEN", {{3, 2, 32}, {5, 0, 13}}, "ni3 men5"},  // neutral, no mark
      {"ZHONGGUO", {{1, 3, 1}, {2, 8, 2}}, "zhong1 guo2"},
      {"NU", {{6, 2, 5}}, "nv3"},  // the third-tone mark over ü
      {"LU", {{7, 2, 5}}, "lv5"},  // the dots of ü alone
      {"LU", {{3, 2, 5}}, "lu3"},  // a plain u stays u
      {"JU", {{6, 2, 5}}, "ju3"},  // after j the u is ü already
      {"XIAN", {{1, 3, 7}}, "xian1"},
      {"XIAN", {{1, 2, 7}, {1, 3, 8}}, "xi1 an1"},  // the marks decide the cut
      {"XIEXIE", {{4, 3, 3}}, "xie4 xie5"},         // a last syllable without slot: neutral
      {"DA XUESHENG", {{4, 2, 1}, {2, 6, 2}, {1, 10, 3}}, "da4 xue2 sheng1"},
      {"YIGE REN", {{2, 1, 1}, {5, 0, 2}, {2, 7, 3}}, "yi2 ge5 ren2"},
      {"NUER", {{6, 2, 5}, {2, 3, 6}}, "nv3 er2"},
      {"ni hao", {{3, 2, 32}, {3, 5, 82}}, "ni3 hao3"},  // typed in lower case
      // Yale and Wade-Giles, read back to PinYin through their spelling tables.
      {"NI HAU", {{3, 2, 32}, {3, 5, 82}}, "ni3 hao3", 'Y'},
      {"SYWESHENG", {{2, 4, 1}, {5, 0, 2}}, "xue2 sheng5", 'Y'},
      {"JUNGGWO", {{1, 2, 1}, {2, 7, 2}}, "zhong1 guo2", 'Y'},
      {"NYU", {{3, 3, 1}}, "nv3", 'Y'},
      {"HSIEH-HSIEH", {{4, 3, 1}, {5, 0, 2}}, "xie4 xie5", 'W'},
      {"CH'I", {{4, 4, 1}}, "qi4", 'W'},
      {"CHI", {{4, 3, 1}}, "ji4", 'W'},
      {"CHU", {{6, 3, 1}}, "ju3", 'W'},  // the dotted marks: ü
      {"CHU", {{3, 3, 1}}, "zhu3", 'W'},
      {"NU", {{6, 2, 1}}, "nv3", 'W'},
      {"SHIH", {{4, 2, 1}}, "shi4", 'W'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound);
    const common::SpokenSound sound =
        common::spokenSound(screenWith(c.sound, c.slots), 1, c.method);
    EXPECT_EQ(sound.text(), c.text);
    // An empty note goes with a sound that can be said; the next test checks the opposite.
    EXPECT_EQ(sound.note, "");
  }
}

// What is said where the letters are not: 一 (character 2) and 不 (4) with
// their tone changes, by the character and not the letters (衣 yī stays),
// and the erhua r with its syllable in every method; the written tones stay.
TEST(SpokenSound, SaysTheToneChangesAndTheErhua) {
  struct Case {
    const char* sound;
    std::vector<Slot> slots;
    const char* text;
    char method = 'P';
  };
  const Case cases[] = {
      {"YIGE", {{1, 2, 2}, {5, 0, 12}}, "yi2 ge5"},    // before a neutral from a fourth
      {"YIXIA", {{1, 2, 2}, {4, 5, 42}}, "yi2 xia4"},  // before a fourth
      {"YIQI", {{1, 2, 2}, {3, 4, 75}}, "yi4 qi3"},    // before the others
      {"YITIAN", {{1, 2, 2}, {1, 5, 78}}, "yi4 tian1"},
      {"YI", {{1, 2, 2}}, "yi1"},                                          // alone
      {"DIYI", {{4, 2, 114}, {1, 4, 2}}, "di4 yi1"},                       // at the end
      {"DIYICI", {{4, 2, 114}, {1, 4, 2}, {4, 6, 9}}, "di4 yi1 ci4"},      // an ordinal
      {"YI ER SAN", {{1, 2, 2}, {4, 4, 30}, {1, 8, 40}}, "yi1 er4 san1"},  // counting
      {"YIQI", {{1, 2, 2}, {1, 4, 70}}, "yi1 qi1"},                        // 一七
      {"YIFU", {{1, 2, 500}, {5, 0, 600}}, "yi1 fu5"},                     // 衣服: not 一
      {"BUYAO", {{4, 2, 4}, {4, 4, 26}}, "bu2 yao4"},
      {"BUKEQI", {{4, 2, 4}, {4, 4, 583}, {5, 0, 90}}, "bu2 ke4 qi5"},
      {"BUHAO", {{4, 2, 4}, {3, 4, 82}}, "bu4 hao3"},
      {"DUIBUQI", {{4, 3, 33}, {5, 0, 4}, {3, 7, 75}}, "dui4 bu5 qi3"},
      {"NAR", {{3, 2, 652}, {5, 0, 192}}, "nar3"},
      {"NAR", {{3, 2, 652}, {5, 0, 192}}, "nar3", 'Y'},
      {"NARH", {{3, 2, 652}, {5, 0, 192}}, "nar3", 'W'},
      {"WANR", {{2, 2, 1072}, {5, 0, 192}}, "wanr2"},
      {"JER", {{4, 2, 11}, {5, 0, 192}}, "zher4", 'Y'},
      {"YIDIANR", {{1, 2, 2}, {3, 5, 128}, {5, 0, 192}}, "yi4 dianr3"},
      {"I-HUIRH", {{1, 1, 2}, {4, 5, 29}, {5, 0, 192}}, "yi2 huir4", 'W'},
      {"NAR", {{3, 2, 652}}, "nar3"},               // the r typed without a slot of its own
      {"R", {{4, 1, 80}}, "ri4", 'Y'},              // Yale's r with a tone is ri
      {"NUER", {{6, 2, 5}, {2, 3, 6}}, "nv3 er2"},  // er is a syllable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound);
    const common::SpokenSound sound =
        common::spokenSound(screenWith(c.sound, c.slots), 1, c.method);
    EXPECT_EQ(sound.text(), c.text);
    EXPECT_EQ(sound.note, "");
    for (size_t k = 0; k < c.slots.size() && k < sound.syllables.size(); ++k) {
      const int written = c.slots[k].tone == 6 ? 3 : c.slots[k].tone;
      EXPECT_EQ(sound.syllables[k].tone, written) << "the written tone of syllable " << k;
    }
  }
}

// For a screen reader: the sound in PinYin with the tone marks the screen
// draws (the written tones), words apart as the sound has them.
TEST(SpokenSound, MarkedPinyin) {
  struct Case {
    const char* sound;
    std::vector<Slot> slots;
    const char* marked;
    char method = 'P';
  };
  const Case cases[] = {
      {"NI HAO", {{3, 2, 32}, {3, 5, 82}}, "nǐ hǎo"},
      {"ZHONGGUO", {{1, 3, 1}, {2, 8, 2}}, "zhōngguó"},
      {"XIEXIE", {{4, 3, 3}}, "xièxie"},
      {"NUER", {{6, 2, 5}, {2, 3, 6}}, "nǚ'ér"},
      {"NAR", {{3, 2, 652}, {5, 0, 192}}, "nǎr"},
      {"YIGE", {{1, 2, 2}, {5, 0, 12}}, "yīge"},  // the written tone, not the said one
      {"HSIEH-HSIEH", {{4, 3, 1}, {5, 0, 2}}, "xièxie", 'W'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound);
    const common::LessonScreen screen = screenWith(c.sound, c.slots);
    EXPECT_EQ(common::markedPinyin(common::spokenSound(screen, 1, c.method), screen, 1), c.marked);
  }
}

TEST(SpokenSound, WhatCannotBeSaidStaysSilentWithItsReason) {
  struct Case {
    const char* sound;
    std::vector<Slot> slots;
    char method;
    const char* note;
  };
  // "HSIAO" is a Wade-Giles spelling and "SYAU" a Yale one, each tried with the other method, so a
  // syllable must belong to the method given. The empty row still holds 15 blanks, which count as
  // no sound.
  const Case cases[] = {
      {"", {}, 'P', "no sound"},
      {"QQQ", {{1, 1, 1}}, 'P', "no PinYin syllables for its tones in \"QQQ\""},
      // Two slots whose marks stand over the same letter.
      {"HAO", {{3, 2, 1}, {3, 2, 2}}, 'P', "no PinYin syllables for its tones in \"HAO\""},
      {"SHEMMA", {{2, 3, 1}, {5, 0, 2}}, 'Y', "no Yale syllables for its tones in \"SHEMMA\""},
      {"HSIAO", {{3, 4, 1}}, 'Y', "no Yale syllables for its tones in \"HSIAO\""},
      {"SYAU", {{3, 3, 1}}, 'W', "no Wade-Giles syllables for its tones in \"SYAU\""},
      {"MA", {{1, 2, 1}}, 'C', "this romanization is not read aloud: \"MA\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound);
    const common::SpokenSound sound =
        common::spokenSound(screenWith(c.sound, c.slots), 1, c.method);
    // A failure gives no partial result, so a caller does not speak half a word.
    EXPECT_TRUE(sound.syllables.empty());
    EXPECT_EQ(sound.text(), "");
    EXPECT_EQ(sound.note, c.note);
  }
}

TEST(SpokenSound, EachChoiceHasItsOwnSound) {
  common::LessonScreen screen = screenWith("NI HAO", {{3, 2, 32}, {3, 5, 82}}, 1);
  const common::LessonScreen other = screenWith("WO", {{3, 2, 9}}, 3);
  // Index 2 is choice 3. Copying its four fields gives one screen with choices 1 and 3 filled and
  // choice 2 still cleared between them.
  screen.sound[2] = other.sound[2];
  screen.toneNumber[2] = other.toneNumber[2];
  screen.tonePlace[2] = other.tonePlace[2];
  screen.characterNumber[2] = other.characterNumber[2];
  EXPECT_EQ(common::spokenSound(screen, 3, 'P').text(), "wo3");
  EXPECT_EQ(common::spokenSound(screen, 2, 'P').note, "no sound");
}

// The extension decides, in either case and with trailing blanks ignored. A missing or unknown one
// gives '?'.
TEST(SpokenSound, TheMethodComesFromTheLessonFileName) {
  EXPECT_EQ(common::lessonMethod("FOREIA01.PIN   "), 'P');
  EXPECT_EQ(common::lessonMethod("ABC     .yal"), 'Y');
  EXPECT_EQ(common::lessonMethod("FOREIA01.WAD"), 'W');
  EXPECT_EQ(common::lessonMethod("FOREIA01.CAT"), 'C');
  EXPECT_EQ(common::lessonMethod("FOREIA01"), '?');
  EXPECT_EQ(common::lessonMethod("FOREIA01.TXT"), '?');
}

}  // namespace
