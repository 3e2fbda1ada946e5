// What the voice makes of every screen of the starter lessons and of lessons
// made from word lists: espeak-ng's phonemes for the text we feed it carry,
// syllable by syllable, the pitch contour of the tones as said (55, 35, 214
// or 21, 51; the neutral tone low): the screen's tone numbers with the
// changes of 一 and 不, and the third-tone sandhi as the voice applies it (a
// third tone before another is said as a second); an erhua syllable is one
// syllable that ends in its r.
#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/lesson_file.h"
#include "common/spoken_sound.h"
#include "platform/backend/voice_input.h"
#include "tests/support/records.h"
#include "trainer/tone_drill.h"

namespace {

int discardSamples(short*, int, espeak_EVENT*) {
  return 0;
}

// The phonemes the voice says for `text`, in espeak-ng's ASCII notation, one
// word per syllable: those of a synthesis (the -x output), which carry the
// tones as the voice's sandhi leaves them, where the translation alone
// (espeak_TextToPhonemes) does not apply it.
std::vector<std::string> phonemeWords(const std::string& text) {
  static const bool ready = [] {
    const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0 || espeak_SetVoiceByName("cmn-latn-pinyin") != EE_OK)
      return false;
    espeak_SetSynthCallback(&discardSamples);
    return true;
  }();
  std::vector<std::string> words;
  if (!ready)
    return words;
  std::FILE* trace = std::tmpfile();
  if (trace == nullptr)
    return words;
  espeak_SetPhonemeTrace(espeakPHONEMES_SHOW, trace);
  const std::string input = platform::voiceInput(text);
  espeak_Synth(input.c_str(), input.size() + 1, 0, POS_CHARACTER, 0,
               espeakCHARS_UTF8 | espeakPHONEMES, nullptr, nullptr);
  espeak_Synchronize();
  espeak_SetPhonemeTrace(0, nullptr);
  std::rewind(trace);
  std::string phonemes;
  for (int c; (c = std::fgetc(trace)) != EOF;) phonemes += static_cast<char>(c);
  std::fclose(trace);
  std::istringstream in(phonemes);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The tone digits of a syllable's phonemes: "n'i35" gives "35".
std::string contourOf(const std::string& phonemes) {
  std::string digits;
  for (char c : phonemes)
    if (std::isdigit(static_cast<unsigned char>(c)))
      digits += c;
  return digits;
}

// The syllables as the voice says them: an erhua r is part of the one before.
std::vector<common::SpokenSyllable> saidSyllables(const common::SpokenSound& sound) {
  std::vector<common::SpokenSyllable> said;
  for (const common::SpokenSyllable& syllable : sound.syllables) {
    if (syllable.letters == "r" && !said.empty())
      said.back().letters += 'r';
    else
      said.push_back(syllable);
  }
  return said;
}

// The contour the syllable at `i` should carry, and an erhua syllable its r.
bool contourFits(const std::vector<common::SpokenSyllable>& syllables, size_t i,
                 const std::string& phonemes) {
  const std::string& letters = syllables[i].letters;
  const bool erhua = letters.size() > 1 && letters.back() == 'r' && letters != "er";
  if (erhua && phonemes.find("r_") == std::string::npos && phonemes.back() != 'r')
    return false;
  const std::string contour = contourOf(phonemes);
  switch (syllables[i].said) {
    case 1:
      return contour == "55";
    case 2:
      return contour == "35";
    case 3:
      if (i + 1 < syllables.size() && syllables[i + 1].said == 3)
        return contour == "35";  // sandhi
      return contour == (i + 1 == syllables.size() ? "214" : "21");
    case 4:
      return contour == "51";
    default:  // neutral: low and level, its height after the tone before it
      return contour == "11" || contour == "22" || contour == "33" || contour == "44";
  }
}

struct Tally {
  int said = 0, silent = 0, wrong = 0;
};

Tally checkLesson(const std::string& path, char method) {
  Tally tally;
  const std::vector<common::LessonScreen> screens = testsupport::readLessonFile(path);
  EXPECT_GT(screens.size(), 1u) << path;
  for (size_t r = 1; r < screens.size(); ++r) {  // record 0 is the header
    for (int c = 1; c <= 4; ++c) {
      const common::SpokenSound sound = common::spokenSound(screens[r], c, method);
      const std::string shown = screens[r].sound[c - 1].str();
      SCOPED_TRACE(path + " screen " + std::to_string(screens[r].screenNumber) + " choice " +
                   std::to_string(c) + " \"" + shown + "\" as \"" + sound.text() + "\"");
      if (!sound.note.empty()) {
        ++tally.silent;
        // Only a choice without a sound, or a spelling the voice cannot read.
        EXPECT_TRUE(sound.note == "no sound" || method != 'P') << sound.note;
        continue;
      }
      ++tally.said;
      const std::vector<std::string> words = phonemeWords(sound.text());
      const std::vector<common::SpokenSyllable> said = saidSyllables(sound);
      if (words.size() != said.size()) {
        ADD_FAILURE() << "one word per syllable expected: " << testing::PrintToString(words);
        ++tally.wrong;
        continue;
      }
      for (size_t i = 0; i < words.size(); ++i) {
        const bool fits = contourFits(said, i, words[i]);
        EXPECT_TRUE(fits) << "syllable " << said[i].letters << said[i].said << " said as "
                          << words[i];
        tally.wrong += fits ? 0 : 1;
      }
    }
  }
  return tally;
}

TEST(Phonemes, EveryScreenCarriesItsTones) {
  struct Lesson {
    std::string path;
    char method;
  };
  const Lesson lessons[] = {
      {SAMPLE_DATA_DIR "/FOREIA01.PIN", 'P'}, {SAMPLE_DATA_DIR "/FOREIA02.PIN", 'P'},
      {SAMPLE_DATA_DIR "/FOREIA03.YAL", 'Y'}, {SPEECH_DATA_DIR "/WORDSA01.PIN", 'P'},
      {SPEECH_DATA_DIR "/WORDSA01.YAL", 'Y'}, {SPEECH_DATA_DIR "/WORDSA01.WAD", 'W'},
      {SPEECH_DATA_DIR "/WORDSB01.PIN", 'P'}, {SPEECH_DATA_DIR "/WORDSB01.YAL", 'Y'},
      {SPEECH_DATA_DIR "/WORDSB01.WAD", 'W'},
  };
  ASSERT_FALSE(phonemeWords("ma1").empty()) << "espeak-ng or its cmn-latn-pinyin voice is missing";
  for (const Lesson& lesson : lessons) {
    const Tally tally = checkLesson(lesson.path, lesson.method);
    std::printf("%s: %d choices said, %d silent, %d syllables off their tone\n",
                lesson.path.c_str(), tally.said, tally.silent, tally.wrong);
    if (lesson.method == 'P') {
      EXPECT_GT(tally.said, 0);
    }
    // The erhua and the tone changes, said in every romanization.
    if (lesson.path.find("WORDSB") != std::string::npos) {
      EXPECT_EQ(tally.silent, 0) << lesson.path;
    }
  }
}

// The sandhi and the neutral tone as the voice says them, on words whose
// contours are known.
TEST(Phonemes, KnownWords) {
  const std::map<std::string, std::vector<std::string>> known = {
      {"ni3 hao3", {"35", "214"}},
      {"ni3 men5", {"21", "44"}},
      {"wo3 hen3 hao3", {"35", "35", "214"}},
      {"zhong1 guo2", {"55", "35"}},
      {"xie4 xie5", {"51", "11"}},
      {"nv3 er2", {"21", "35"}},
      // Erhua: one syllable, the third-tone change across it both ways.
      {"nar3", {"214"}},
      {"hao3 nar3", {"35", "214"}},
      {"nar3 hao3", {"35", "214"}},
      {"yi4 dianr3", {"51", "214"}},
  };
  for (const auto& [text, contours] : known) {
    SCOPED_TRACE(text);
    std::vector<std::string> said;
    for (const std::string& word : phonemeWords(text)) said.push_back(contourOf(word));
    EXPECT_EQ(said, contours);
  }
}

// A Yale or Wade-Giles lesson of the same words as a PinYin one says each
// word as the PinYin lesson does: the spellings are read back right.
TEST(Phonemes, YaleAndWadeGilesAreReadAsTheirPinYin) {
  struct Pair {
    std::string pinyin, other;
    char method;
  };
  const Pair pairs[] = {
      {SAMPLE_DATA_DIR "/FOREIA01.PIN", SAMPLE_DATA_DIR "/FOREIA03.YAL", 'Y'},
      {SPEECH_DATA_DIR "/WORDSA01.PIN", SPEECH_DATA_DIR "/WORDSA01.YAL", 'Y'},
      {SPEECH_DATA_DIR "/WORDSA01.PIN", SPEECH_DATA_DIR "/WORDSA01.WAD", 'W'},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.other);
    std::map<std::string, std::string> said;  // meaning -> PinYin text
    for (const auto& screen : testsupport::readLessonFile(pair.pinyin))
      for (int c = 1; c <= 4; ++c)
        said[screen.meaning[c - 1].str()] = common::spokenSound(screen, c, 'P').text();
    int compared = 0;
    std::set<std::string> misread;
    const auto screens = testsupport::readLessonFile(pair.other);
    for (size_t r = 1; r < screens.size(); ++r) {
      for (int c = 1; c <= 4; ++c) {
        const auto found = said.find(screens[r].meaning[c - 1].str());
        if (found == said.end())
          continue;
        ++compared;
        if (common::spokenSound(screens[r], c, pair.method).text() != found->second)
          misread.insert(screens[r].sound[c - 1].str());
      }
    }
    EXPECT_GT(compared, 10);
    // A spelling that cuts two ways with the marks in both: Yale writes
    // zhan lan guan as JANLANGWAN, read as jan lang wan (the longer first).
    const std::set<std::string> ambiguous = {"JANLANGWAN     "};
    for (const std::string& sound : misread)
      EXPECT_TRUE(ambiguous.count(sound)) << sound << " is read otherwise than its PinYin";
  }
}

// The tone drill's wrong choices, over every word of the lessons (each
// choice of each screen asked as the drill asks a screen's word): the voice
// says each of them otherwise than the word, so that none is marked wrong
// for what a speaker says. The characters' readings come from the lessons'
// character file. What the drill leaves out for the characters' readings is
// listed. The ready course of the build (COURSE_DIR, when it is there) is
// gone over word by word.
struct DrillLessons {
  std::vector<std::pair<std::string, char>> lessons;
  std::string characters;
  int choices = 4;  // the choices of each screen asked as its word
};

void checkDrill(const DrillLessons& set) {
  const std::vector<common::CharacterRecord> characters =
      testsupport::readCharacterFile(set.characters);
  trainer::DrillContext context;
  context.characterReading = [&characters](int number) {
    for (const common::CharacterRecord& c : characters)
      if (number != 0 && c.dictionaryNumber == number)
        return trainer::readingOf(c);
    return trainer::DrillContext::Reading{};
  };
  auto contours = [](const std::string& text) {
    std::string all;
    for (const std::string& word : phonemeWords(text)) all += contourOf(word) + " ";
    return all;
  };
  int checked = 0, words = 0;
  std::set<std::string> leftOut;
  for (const auto& [path, method] : set.lessons) {
    const std::vector<common::LessonScreen> screens = testsupport::readLessonFile(path);
    ASSERT_GT(screens.size(), 1u) << path;
    context.words = std::span<const common::LessonScreen>(screens.data() + 1, screens.size() - 1);
    for (size_t r = 1; r < screens.size(); ++r) {
      for (int c = 1; c <= set.choices; ++c) {
        common::LessonScreen word = screens[r];
        std::swap(word.meaning[0], word.meaning[c - 1]);
        std::swap(word.sound[0], word.sound[c - 1]);
        std::swap(word.toneNumber[0], word.toneNumber[c - 1]);
        std::swap(word.tonePlace[0], word.tonePlace[c - 1]);
        std::swap(word.characterNumber[0], word.characterNumber[c - 1]);
        const common::SpokenSound right = common::spokenSound(word, 1, method);
        if (!right.note.empty())
          continue;
        ++words;
        const std::string said = contours(right.text());
        std::set<std::string> offered;
        for (const trainer::DrillAlternative& a :
             trainer::drillAlternatives(word, method, context)) {
          common::LessonScreen other = word;
          other.toneNumber[0] = a.toneNumber;
          other.tonePlace[0] = a.tonePlace;
          const common::SpokenSound sound = common::spokenSound(other, 1, method);
          offered.insert(sound.text());
          ++checked;
          EXPECT_NE(contours(sound.text()), said)
              << path << ": " << right.text() << " offered as " << sound.text();
        }
        for (const trainer::DrillAlternative& a : trainer::drillAlternatives(word, method)) {
          common::LessonScreen other = word;
          other.toneNumber[0] = a.toneNumber;
          other.tonePlace[0] = a.tonePlace;
          const std::string text = common::spokenSound(other, 1, method).text();
          if (!offered.count(text))
            leftOut.insert(right.text() + " (" + word.meaning[0].str().substr(0, 12) + "): not " +
                           text);
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
  std::printf(
      "%d words, %d wrong choices heard otherwise than their words; left out for a "
      "character's reading or a synonym, %zu:\n",
      words, checked, leftOut.size());
  for (const std::string& line : leftOut) std::printf("  %s\n", line.c_str());
}

TEST(Phonemes, TheDrillsWrongChoicesAreHeardOtherwise) {
  checkDrill({{{SAMPLE_DATA_DIR "/FOREIA01.PIN", 'P'},
               {SAMPLE_DATA_DIR "/FOREIA02.PIN", 'P'},
               {SAMPLE_DATA_DIR "/FOREIA03.YAL", 'Y'},
               {SPEECH_DATA_DIR "/WORDSA01.PIN", 'P'},
               {SPEECH_DATA_DIR "/WORDSB01.PIN", 'P'},
               {SPEECH_DATA_DIR "/WORDSB01.WAD", 'W'}},
              SAMPLE_DATA_DIR "/SHORT.FRM"});
}

TEST(Phonemes, TheDrillOverTheReadyCourse) {
  const std::filesystem::path folder = COURSE_DIR;
  if (!std::filesystem::exists(folder / "SHORT.FRM"))
    GTEST_SKIP() << "no ready course in " << folder;
  DrillLessons set;
  set.characters = (folder / "SHORT.FRM").string();
  set.choices = 1;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const char method = common::lessonMethod(name);
    if (method == 'P')  // each word once, as the drill asks it: choice 1 of its screen
      set.lessons.push_back({entry.path().string(), method});
  }
  std::sort(set.lessons.begin(), set.lessons.end());
  checkDrill(set);
}

}  // namespace
