// The starter data as the build makes it from samples/: the files are clean,
// come back from their dumps, and hold together (the lessons' characters are
// in both character files, the long forms differ only where they should).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tools/cardtool.h"
#include "tools/check.h"
#include "tools/data_file.h"
#include "tools/text_form.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string DATA = SAMPLE_DATA_DIR;

const char* const SAMPLE_FILES[] = {"SHORT.FRM", "LONG.FRM", "FOREIA01.PIN", "FOREIA02.PIN",
                                    "FOREIA03.YAL"};
const char* const LESSONS[] = {"FOREIA01.PIN", "FOREIA02.PIN", "FOREIA03.YAL"};
// The characters whose long form differs from the short one.
const std::set<int> LONG_FORMS = {13, 20, 24, 66, 109, 153, 185, 276, 282, 361};

Bytes sample(const std::string& name) {
  return testsupport::readFileBytes(DATA + "/" + name);
}

// The records after the header.
template <typename Record>
std::vector<Record> afterHeader(std::vector<Record> records) {
  if (!records.empty())
    records.erase(records.begin());
  return records;
}

std::vector<common::CharacterRecord> characters(const std::string& name) {
  return afterHeader(testsupport::charactersOf(sample(name)));
}

std::vector<common::LessonScreen> screens(const std::string& name) {
  return afterHeader(testsupport::lessonScreensOf(sample(name)));
}

TEST(SampleData, EveryFileIsCleanAndComesBackFromItsDumpByteForByte) {
  testsupport::TempDir dir;
  for (const char* name : SAMPLE_FILES) {
    SCOPED_TRACE(name);
    const Bytes bytes = sample(name);
    ASSERT_FALSE(bytes.empty()) << name;
    cardtool::FileKind kind;
    std::string why;
    ASSERT_TRUE(cardtool::kindOfFile(name, static_cast<long>(bytes.size()), kind, why));
    EXPECT_EQ(cardtool::checkFile(kind, bytes), std::vector<std::string>{}) << name;

    std::ostringstream out, err;
    ASSERT_EQ(cardtool::runCardtool({"dump", DATA + "/" + name, "-o", "dump.txt"}, out, err), 0)
        << err.str();
    ASSERT_EQ(cardtool::runCardtool({"pack", "dump.txt", "-o", name}, out, err), 0) << err.str();
    EXPECT_EQ(testsupport::readFileBytes(name), bytes) << name;
  }
  // The build makes no settings file: the programs create their own.
  EXPECT_TRUE(sample("ZUZO.SHU").empty());
}

TEST(SampleData, TheCharacterFilesHoldTheSameWordsInTheirTwoForms) {
  const auto shortForms = characters("SHORT.FRM");
  const auto longForms = characters("LONG.FRM");
  ASSERT_GE(shortForms.size(), 40u);
  ASSERT_EQ(longForms.size(), shortForms.size());
  std::set<int> differing;
  for (size_t k = 0; k < shortForms.size(); ++k) {
    const common::CharacterRecord& s = shortForms[k];
    const common::CharacterRecord& l = longForms[k];
    // The numbering of the import (frequency ranks): ascending, within 1..9998.
    if (k > 0) {
      EXPECT_GT(s.dictionaryNumber, shortForms[k - 1].dictionaryNumber);
    }
    EXPECT_GE(s.dictionaryNumber, 1);
    EXPECT_LE(s.dictionaryNumber, 9998);
    EXPECT_EQ(l.dictionaryNumber, s.dictionaryNumber);
    EXPECT_EQ(l.pinyin, s.pinyin);
    EXPECT_EQ(l.toneNumber, s.toneNumber);
    EXPECT_EQ(l.tonePlace, s.tonePlace);
    if (l.lines != s.lines)
      differing.insert(s.dictionaryNumber);
  }
  EXPECT_EQ(differing, LONG_FORMS);
}

TEST(SampleData, EveryCharacterIsDrawnStrokeByStrokeOnTheGrid) {
  for (const char* file : {"SHORT.FRM", "LONG.FRM"}) {
    SCOPED_TRACE(file);
    for (const common::CharacterRecord& c : characters(file)) {
      const std::string what = std::string(file) + " " + std::to_string(c.dictionaryNumber);
      // The romanization as FENDU writes it, with its mark over one of its letters.
      const std::string pinyin = c.pinyin.str();
      const size_t letters = pinyin.find_last_not_of(' ') + 1;
      EXPECT_EQ(pinyin.size(), 8u) << what;
      EXPECT_GE(c.toneNumber, 1) << what;
      EXPECT_LE(c.toneNumber, 6) << what;
      if (c.toneNumber != 5) {
        EXPECT_GE(c.tonePlace, 1) << what;
        EXPECT_LE(c.tonePlace, letters) << what;
      }
      // Used lines first, without gaps, so that FENDU's listing shows them all;
      // the last line ends a stroke, so the drawing pauses after it.
      int used = 0;
      while (used < common::STROKE_LINE_COUNT && c.lines[used].x1 != 0) ++used;
      ASSERT_GT(used, 0) << what;
      for (int j = used; j < common::STROKE_LINE_COUNT; ++j) {
        EXPECT_EQ(c.lines[j], common::StrokeLine{}) << what << " line " << j + 1;
      }
      EXPECT_EQ(c.lines[used - 1].strokePart, 0) << what;
      // A stroke's segments join end to start.
      for (int j = 0; j + 1 < used; ++j) {
        if (c.lines[j].strokePart == 1) {
          EXPECT_EQ(c.lines[j].x2, c.lines[j + 1].x1) << what << " line " << j + 1;
          EXPECT_EQ(c.lines[j].y2, c.lines[j + 1].y1) << what << " line " << j + 1;
        }
      }
    }
  }
}

TEST(SampleData, LessonsTeachWordsOfTheirCharactersWithThreeAlternatives) {
  std::set<int> numbers;
  for (const auto& c : characters("SHORT.FRM")) numbers.insert(c.dictionaryNumber);
  std::set<char> methods;
  for (const char* name : LESSONS) {
    SCOPED_TRACE(name);
    const std::string file = name;
    // Eight characters, the dot, the extension of the romanization method.
    ASSERT_EQ(file.size(), 12u);
    EXPECT_EQ(file[8], '.');
    EXPECT_EQ(file.substr(9), common::lessonFileExtension(file[9])) << file;
    methods.insert(file[9]);

    const auto lesson = screens(name);
    EXPECT_GE(lesson.size(), 12u) << file;
    EXPECT_LE(lesson.size(), 69u) << file;  // what TIBREN takes
    std::set<std::string> taught;
    for (size_t k = 0; k < lesson.size(); ++k) {
      const common::LessonScreen& s = lesson[k];
      const std::string what = file + " screen " + std::to_string(s.screenNumber);
      EXPECT_EQ(s.screenNumber, static_cast<int>(k) + 1) << what;
      EXPECT_TRUE(taught.insert(s.meaning[0].str()).second) << what << " is taught twice";
      std::set<std::string> meanings;
      for (int c = 0; c < 4; ++c) {
        const std::string sound = s.sound[c].str();
        const size_t soundLength = sound.find_last_not_of(' ') + 1;
        EXPECT_NE(s.meaning[c].str().find_first_not_of(' '), std::string::npos) << what;
        EXPECT_TRUE(meanings.insert(s.meaning[c].str()).second) << what << " repeats a choice";
        // MELDOR shows a meaning's first 15 characters on one line and the rest
        // under them: the starter meanings fit the first line.
        EXPECT_LE(s.meaning[c].str().find_last_not_of(' ') + 1, 15u) << what;
        int syllables = 0;
        for (int slot = 0; slot < 4; ++slot) {
          const int number = s.characterNumber[c][slot];
          if (number == 0) {
            EXPECT_EQ(s.toneNumber[c][slot], 5) << what;
            continue;
          }
          ++syllables;
          EXPECT_EQ(slot + 1, syllables) << what << ": characters fill the slots from 1";
          EXPECT_TRUE(numbers.count(number)) << what << ": character " << number;
          if (s.toneNumber[c][slot] != 5) {
            // The mark stands over a letter of the sound.
            const int place = s.tonePlace[c][slot];
            ASSERT_GE(place, 1) << what;
            ASSERT_LE(static_cast<size_t>(place), soundLength) << what;
            EXPECT_NE(sound[static_cast<size_t>(place - 1)], ' ') << what;
          }
        }
        EXPECT_GE(syllables, 1) << what;
        if (c == 0) {
          EXPECT_LE(syllables, 2) << what << ": a word of one or two characters";
        }
      }
    }
  }
  EXPECT_TRUE(methods.count('P'));
  EXPECT_GE(methods.size(), 2u) << "a lesson in another romanization method";
}

TEST(SampleData, TheDefaultLessonWritesPinYinAsTheProgramsShowIt) {
  const auto lesson = screens("FOREIA01.PIN");
  ASSERT_FALSE(lesson.empty());
  // nǐ hǎo: the PinYin convention of the starter lessons.
  EXPECT_EQ(lesson[0].meaning[0].str(), "hello                    ");
  EXPECT_EQ(lesson[0].sound[0].str(), "NI HAO         ");
  EXPECT_EQ(lesson[0].toneNumber[0], (std::array<uint8_t, 4>{3, 3, 5, 5}));
  EXPECT_EQ(lesson[0].tonePlace[0], (std::array<uint8_t, 4>{2, 5, 0, 0}));
}

}  // namespace
