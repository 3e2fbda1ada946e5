// cardtool import, words and sheet over small data files that the tests write
// in the formats of the open data: one JSON stroke file per character, the
// dictionary and the frequency list.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"
#include "platform/backends/headless/headless.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tools/cardtool.h"
#include "tools/check.h"
#include "tools/data_file.h"
#include "tools/word_lessons.h"
#include "trainer/tibren.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct ToolRun {
  int code = -1;
  std::string out, err;
};

ToolRun cardtool(std::vector<std::string> args) {
  std::ostringstream out, err;
  ToolRun run;
  run.code = cardtool::runCardtool(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

void writeText(const std::string& name, const std::string& text) {
  testsupport::writeFileBytes(name, Bytes(text.begin(), text.end()));
}

// The character of a code point, in UTF-8 (three bytes: the CJK block).
std::string cjk(int codePoint) {
  std::string s;
  s += static_cast<char>(0xE0 | (codePoint >> 12));
  s += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  s += static_cast<char>(0x80 | (codePoint & 0x3F));
  return s;
}

// One horizontal stroke at a height that tells the characters apart.
void strokeFile(const std::string& character, int height) {
  std::filesystem::create_directories("strokes");
  writeText("strokes/" + character + ".json",
            "{\"strokes\": [\"M 0 0 Z\"], \"medians\": [[[100, " + std::to_string(height) +
                "], [900, " + std::to_string(height) + "]], [[500, 800], [500, 0], [400, 100]]]}");
}

std::vector<common::CharacterRecord> characters(const std::string& name) {
  return testsupport::readCharacterFile(name);
}

// The screens after the header record.
std::vector<common::LessonScreen> screens(const std::string& name) {
  std::vector<common::LessonScreen> records = testsupport::readLessonFile(name);
  if (!records.empty())
    records.erase(records.begin());
  return records;
}

void expectClean(const std::string& name) {
  const ToolRun run = cardtool({"check", name});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
}

const std::vector<std::string> SOURCES = {"--strokes", "strokes",     "--dictionary",
                                          "dict.u8",   "--frequency", "freq.txt"};

std::vector<std::string> withSources(std::vector<std::string> args) {
  args.insert(args.end(), SOURCES.begin(), SOURCES.end());
  return args;
}

// Five common characters; 們 is the long form of 们, 门 has no long-form
// drawing, 马 no drawing at all; 子 has no rank and comes after the ranks.
class SmallData : public ::testing::Test {
 protected:
  void SetUp() override {
    writeText("dict.u8",
              "# CC-CEDICT\n"
              "你 你 [ni3] /you/\n"
              "好 好 [hao3] /good/well/\n"
              "好 好 [hao4] /to be fond of/\n"
              "你好 你好 [ni3 hao3] /hello/hi/\n"
              "們 们 [men5] /plural marker/\n"
              "你們 你们 [ni3 men5] /you (plural)/\n"
              "門 门 [men2] /door/\n"
              "馬 马 [ma3] /horse/\n"
              "子 子 [zi3] /child/\n"
              "好人 好人 [hao3 ren2] /good person/\n"
              "人 人 [ren2] /person, people/\n"
              "壯 壮 [zhuang4] /strong/\n");
    writeText("freq.txt",
              "1\t人\t100\t1\tren2\tperson\n"
              "2\t你\t90\t2\tni3\tyou\n"
              "3\t好\t80\t3\thao3\tgood\n"
              "4\t们\t70\t4\tmen5\tplural\n"
              "5\t门\t60\t5\tmen2\tdoor\n"
              "6\t马\t50\t6\tma3\thorse\n"
              "7\t壮\t40\t7\tzhuang4\tstrong\n");
    int height = 100;
    for (const char* c : {"人", "你", "好", "们", "們", "门", "壮", "壯", "子"})
      strokeFile(c, height += 80);  // 180..820: inside the box
  }
  testsupport::TempDir dir_;
};

TEST_F(SmallData, ImportWritesBothFilesNumberedByRankWithTheirReadings) {
  const ToolRun run = cardtool(withSources({"import"}));
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("SHORT.FRM: 7 characters added"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("LONG.FRM: 6 characters added"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("numbers not imported, no stroke data: 1"), std::string::npos) << run.out;
  expectClean("SHORT.FRM");
  expectClean("LONG.FRM");

  const auto shortForms = characters("SHORT.FRM");
  ASSERT_EQ(shortForms.size(), 8u);
  EXPECT_EQ(shortForms[0], common::headerCharacterRecord());
  std::map<int, std::string> sounds;
  for (size_t i = 1; i < shortForms.size(); ++i)
    sounds[shortForms[i].dictionaryNumber] = shortForms[i].pinyin.str();
  // 马 (6) has no drawing; 子 has no rank and follows the last one.
  EXPECT_EQ(sounds, (std::map<int, std::string>{{1, "REN     "},
                                                {2, "NI      "},
                                                {3, "HAO     "},
                                                {4, "MEN     "},
                                                {5, "MEN     "},
                                                {7, "ZHUANG  "},
                                                {8, "ZI      "}}));
  EXPECT_EQ(shortForms[3].toneNumber, 3);  // hǎo, the reading of most words
  EXPECT_EQ(shortForms[3].tonePlace, 2);
  EXPECT_EQ(shortForms[4].toneNumber, 5);  // men, neutral
  EXPECT_EQ(shortForms[4].tonePlace, 0);

  // The long form of 们 is drawn from 們 under the same number; 门's long form
  // has no drawing, so LONG.FRM lacks 5.
  const auto longForms = characters("LONG.FRM");
  std::set<int> longNumbers;
  for (size_t i = 1; i < longForms.size(); ++i) longNumbers.insert(longForms[i].dictionaryNumber);
  EXPECT_EQ(longNumbers, (std::set<int>{1, 2, 3, 4, 7, 8}));
  EXPECT_NE(longForms[4].lines, shortForms[4].lines);
  EXPECT_EQ(longForms[4].pinyin, shortForms[4].pinyin);
  EXPECT_EQ(longForms[1].lines, shortForms[1].lines);
}

TEST_F(SmallData, ImportAddsToAFileAndLeavesItsRecordsUnlessToldToReplaceThem) {
  // A hand-drawn 你 (2) and a character of another number are in the file.
  common::CharacterRecord mine = common::newCharacter();
  mine.dictionaryNumber = 2;
  mine.pinyin.assign("MINE    ");
  mine.lines[0] = {0, 5, 5, 40, 40};
  common::CharacterRecord other = mine;
  other.dictionaryNumber = 9000;
  Bytes file;
  for (const auto& r : {common::headerCharacterRecord(), mine, other}) {
    const auto bytes = common::encodeCharacter(r);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  testsupport::writeFileBytes("SHORT.FRM", file);

  ToolRun run = cardtool(withSources({"import"}));
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("SHORT.FRM: 6 characters added, 0 replaced, 1 already there"),
            std::string::npos)
      << run.out;
  auto records = characters("SHORT.FRM");
  ASSERT_EQ(records.size(), 9u);
  EXPECT_EQ(records[2], mine);
  EXPECT_EQ(records[8], other);  // sorted: 9000 last
  expectClean("SHORT.FRM");

  run = cardtool(withSources({"import", "--replace"}));
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("SHORT.FRM: 0 characters added, 7 replaced"), std::string::npos)
      << run.out;
  records = characters("SHORT.FRM");
  ASSERT_EQ(records.size(), 9u);
  EXPECT_EQ(records[2].pinyin.str(), "NI      ");
  EXPECT_EQ(records[8], other);

  // A damaged file is not touched.
  file.resize(file.size() - 10);
  testsupport::writeFileBytes("SHORT.FRM", file);
  run = cardtool(withSources({"import"}));
  EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT);
  EXPECT_NE(run.err.find("not a whole number"), std::string::npos) << run.err;
  EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM"), file);
}

TEST_F(SmallData, BadSourcesAreNamed) {
  EXPECT_NE(cardtool({"import"}).err.find("the data are needed"), std::string::npos);
  std::filesystem::remove("dict.u8");
  const ToolRun run = cardtool(withSources({"import"}));
  EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT);
  EXPECT_NE(run.err.find("dict.u8: cannot read it"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists("SHORT.FRM"));
}

TEST_F(SmallData, EveryReasonAWordIsLeftOutIsListed) {
  writeText("words.txt",
            "# my words\n"
            "你好\n"
            "你们\tni3men5\tyou all\n"
            "好人\thǎorén\n"
            "人\n"
            "好\thao4\n"
            "你好你好你\n"                     // more than four characters
            "马\n"                             // no drawing
            "门\n"                             // no long-form drawing
            "你好\n"                           // again
            "人你\tni3\n"                      // one syllable for two characters
            "壮壮壮\tzhuang4zhuang4zhuang4\n"  // a sound longer than 15 letters
            "子\t\t\n"                         // the dictionary's meaning
            "人人\tren2ren2\n");               // no meaning anywhere
  const ToolRun run = cardtool(withSources({"words", "words.txt", "--name", "TESTSA"}));
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string out = run.out;
  for (const char* reason :
       {"line 7: 你好你好你 left out: more than four characters",
        "line 8: 马 left out: the character 马 is not in the data: no stroke data",
        "line 9: 门 left out: the character 门 is not in the data: its long form 門 has no "
        "stroke data",
        "line 10: 你好 left out: the list has it on line 2 already",
        "line 11: 人你 left out: the PinYin \"ni3\" does not make 2 syllables",
        "line 12: 壮壮壮 left out: its sound ZHUANGZHUANGZHUANG is longer than 15 letters",
        "line 14: 人人 left out: no meaning given and none in the dictionary"}) {
    EXPECT_NE(out.find(reason), std::string::npos) << reason << "\n" << out;
  }
  EXPECT_NE(out.find("TESTSA01.PIN: 6 screens"), std::string::npos) << out;
  expectClean("TESTSA01.PIN");
  expectClean("SHORT.FRM");
  expectClean("LONG.FRM");

  const auto lesson = screens("TESTSA01.PIN");
  ASSERT_EQ(lesson.size(), 6u);
  std::map<std::string, common::LessonScreen> byMeaning;
  for (const auto& s : lesson) byMeaning[s.meaning[0].str().substr(0, 12)] = s;
  const common::LessonScreen& hello = lesson[0];
  EXPECT_EQ(hello.screenNumber, 1);
  EXPECT_EQ(hello.meaning[0].str(), "hello                    ");
  EXPECT_EQ(hello.sound[0].str(), "NIHAO          ");
  EXPECT_EQ(hello.toneNumber[0], (std::array<uint8_t, 4>{3, 3, 5, 5}));
  EXPECT_EQ(hello.tonePlace[0], (std::array<uint8_t, 4>{2, 4, 0, 0}));
  EXPECT_EQ(hello.characterNumber[0], (std::array<int16_t, 4>{2, 3, 0, 0}));
  // The list's own PinYin and meaning; marks as well as digits.
  EXPECT_EQ(lesson[1].meaning[0].str(), "you all                  ");
  EXPECT_EQ(lesson[1].toneNumber[0], (std::array<uint8_t, 4>{3, 5, 5, 5}));
  EXPECT_EQ(lesson[2].sound[0].str(), "HAOREN         ");
  EXPECT_EQ(lesson[2].tonePlace[0], (std::array<uint8_t, 4>{2, 5, 0, 0}));
  // The reading of the list, and the meaning of the entry with that reading.
  EXPECT_EQ(lesson[4].toneNumber[0][0], 4);
  EXPECT_EQ(lesson[4].meaning[0].str().substr(0, 14), "to be fond of ");
  EXPECT_EQ(lesson[5].meaning[0].str().substr(0, 6), "child ");

  // Three alternatives from the list, none the word, none alike.
  for (const auto& s : lesson) {
    std::set<std::string> meanings, sounds;
    for (int c = 0; c < 4; ++c) {
      EXPECT_TRUE(meanings.insert(s.meaning[c].str()).second) << s.screenNumber;
      EXPECT_TRUE(sounds.insert(s.sound[c].str()).second) << s.screenNumber;
      EXPECT_NE(s.characterNumber[c][0], 0) << s.screenNumber;
    }
  }
  // The lessons' characters are in both files.
  std::set<int> inShort, inLong;
  for (const auto& c : characters("SHORT.FRM")) inShort.insert(c.dictionaryNumber);
  for (const auto& c : characters("LONG.FRM")) inLong.insert(c.dictionaryNumber);
  EXPECT_EQ(inShort, (std::set<int>{0, 1, 2, 3, 4, 8}));
  EXPECT_EQ(inLong, inShort);
}

TEST_F(SmallData, TheSameListAndSeedGiveTheSameLessons) {
  writeText("words.txt", "你好\n你们\n好人\n人\n好\n子\n");
  ASSERT_EQ(cardtool(withSources({"words", "words.txt", "--name", "TESTSA"})).code, 0);
  const Bytes first = testsupport::readFileBytes("TESTSA01.PIN");
  ASSERT_EQ(cardtool(withSources({"words", "words.txt", "--name", "TESTSA"})).code, 0);
  EXPECT_EQ(testsupport::readFileBytes("TESTSA01.PIN"), first);
  std::set<Bytes> others;
  for (const char* seed : {"2", "3", "4"}) {
    ASSERT_EQ(
        cardtool(withSources({"words", "words.txt", "--name", "TESTSA", "--seed", seed})).code, 0);
    others.insert(testsupport::readFileBytes("TESTSA01.PIN"));
  }
  others.insert(first);
  EXPECT_GT(others.size(), 1u) << "the seed changes the alternatives";

  EXPECT_NE(cardtool(withSources({"words", "words.txt", "--name", "TEST"})).err.find("--name"),
            std::string::npos);
  writeText("few.txt", "你好\n人\n");
  EXPECT_NE(cardtool(withSources({"words", "few.txt", "--name", "TESTSA"})).err.find("four words"),
            std::string::npos);
}

TEST_F(SmallData, TheTrainerStudiesAndTestsTheLessonWithEveryCharacterDrawn) {
  writeText("words.txt", "你好\n你们\n好人\n人\n好\n子\n");
  ASSERT_EQ(cardtool(withSources({"words", "words.txt", "--name", "TESTSA"})).code, 0);
  for (const char* file : {"SHORT.FRM", "LONG.FRM"}) {
    common::SettingsRecord settings = common::defaultSettings(common::ProgramId::tibren);
    settings.lessonFile.assign("TESTSA01.PIN   ");
    settings.characterFile.assign(std::string(file) +
                                  std::string(15 - std::string(file).size(), ' '));
    settings.givenKind = 'C';
    settings.selectKind = 'C';
    settings.strokeDelay = 0;
    const auto bytes = common::encodeSettings(settings);
    testsupport::writeFileBytes(common::SETTINGS_FILE_NAME, Bytes(bytes.begin(), bytes.end()));
    // Study all six screens, then a test answered 1 throughout, its review, quit.
    platform::HeadlessOptions options;
    options.keys = " SNNNNNNB111111NNNNNNNQ";
    options.seed = 5;
    platform::HeadlessMachine machine(options);
    EXPECT_EQ(machine.run(tibrenMain), 0) << file;
    int lines = 0;
    for (const platform::TraceEvent& e : machine.events()) {
      if (e.ev != platform::TraceKind::line)
        continue;
      ++lines;
      // The missing-character cross runs from offset 2 to 48 (1 to 22 small,
      // 2 to 55 large): no character of the lesson may be missing.
      const int dx = std::abs(e.x2 - e.x1), dy = std::abs(e.y2 - e.y1);
      EXPECT_FALSE(dx == dy && (dx == 46 || dx == 21 || dx == 53))
          << file << ": a cross at " << e.x1 << "," << e.y1;
    }
    EXPECT_GT(lines, 100) << file;
  }
}

// Many words of new characters: the lessons are cut where the trainer's
// limits would be passed.
TEST(WordLessons, ALessonHoldsAtMost69ScreensAnd188Characters) {
  testsupport::TempDir dir;
  std::string dictionary, frequency, list;
  int rank = 0;
  for (int k = 0; k < 300; ++k) {
    const std::string c = cjk(0x4E00 + k);
    dictionary += c + " " + c + " [ma1] /thing " + std::to_string(k) + "/\n";
    frequency += std::to_string(++rank) + "\t" + c + "\n";
    strokeFile(c, 100 + k);
  }
  // 60 words of four new characters (240 characters), then 75 of one of them.
  for (int w = 0; w < 60; ++w) {
    std::string word;
    for (int i = 0; i < 4; ++i) word += cjk(0x4E00 + 4 * w + i);
    list += word + "\tma1ma1ma1ma1\tword " + std::to_string(w) + "\n";
  }
  for (int w = 0; w < 75; ++w) list += cjk(0x4E00 + w) + "\n";
  writeText("dict.u8", dictionary);
  writeText("freq.txt", frequency);
  writeText("words.txt", list);
  const ToolRun run = cardtool(withSources({"words", "words.txt", "--name", "MANYWA"}));
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<size_t> sizes;
  for (const char* name : {"MANYWA01.PIN", "MANYWA02.PIN", "MANYWA03.PIN"}) {
    ASSERT_TRUE(std::filesystem::exists(name)) << run.out;
    expectClean(name);
    const auto lesson = screens(name);
    std::set<int> distinct;
    for (const auto& s : lesson)
      for (const auto& choice : s.characterNumber)
        for (int n : choice)
          if (n != 0)
            distinct.insert(n);
    EXPECT_LE(distinct.size(), 188u) << name;
    sizes.push_back(lesson.size());
  }
  EXPECT_FALSE(std::filesystem::exists("MANYWA04.PIN"));
  // 47 words of four: 188 characters; then 13 more and 56 of the words of one
  // (whose characters the second lesson has already); the rest.
  EXPECT_EQ(sizes, (std::vector<size_t>{47, 69, 19})) << run.out;
}

TEST(WordLessons, MeaningsAreCutAtAWordBoundaryToTheLettersALessonHolds) {
  struct Case {
    const char* text;
    const char* meaning;
  };
  const Case cases[] = {
      {"hello", "hello"},
      {"to look after; to take care of (sb)", "to look after, to take"},
      {"variant of 乾|干[gan1]", "variant of"},
      {"a really extraordinarily long word", "a really extraordinarily"},
      {"supercalifragilisticexpialidocious", "supercalifragilisticexpia"},
      {"(biology) cell", "(biology) cell"},
      {"工人", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cardtool::lessonMeaning(c.text), c.meaning) << c.text;
}

TEST(WordLessons, PinYinIsSplitIntoTheSyllablesOfTheWord) {
  const std::set<std::string> known = {"xi", "an", "xian", "ni", "hao", "zhong", "guo", "nv", "er"};
  struct Case {
    const char* text;
    size_t count;
    std::vector<cardtool::Syllable> syllables;
  };
  const std::vector<Case> cases = {
      {"xi1an1", 2, {{"xi", 1}, {"an", 1}}},
      {"xian1", 1, {{"xian", 1}}},
      {"xi'an", 2, {{"xi", 5}, {"an", 5}}},
      {"Zhōngguó", 2, {{"zhong", 1}, {"guo", 2}}},
      {"nǚ'ér", 2, {{"nv", 3}, {"er", 2}}},
      {"ni3 hao", 2, {{"ni", 3}, {"hao", 5}}},
      {"ni3 hao", 3, {}},
      {"qqq", 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<cardtool::Syllable> syllables;
    EXPECT_EQ(cardtool::syllablesOfPinyin(c.text, c.count, known, syllables), !c.syllables.empty())
        << c.text;
    if (!c.syllables.empty()) {
      EXPECT_EQ(syllables, c.syllables) << c.text;
    }
  }
  cardtool::WordSound sound;
  ASSERT_TRUE(cardtool::soundOfWord({{"xi", 1}, {"an", 1}}, sound));
  EXPECT_EQ(sound.text, "XI'AN");
  EXPECT_EQ(sound.tonePlaces, (std::vector<int>{2, 4}));
}

TEST_F(SmallData, TheSheetDrawsTheCharactersAtTheTrainersThreeScales) {
  ASSERT_EQ(cardtool(withSources({"import"})).code, 0);
  const ToolRun run = cardtool({"sheet", "SHORT.FRM", "-o", "page", "--numbers", "1-3,7"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "page-115-01.png\npage-100-01.png\npage-045-01.png\n");
  for (const char* name : {"page-115-01.png", "page-100-01.png", "page-045-01.png"}) {
    const Bytes png = testsupport::readFileBytes(name);
    ASSERT_GT(png.size(), 8u) << name;
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
  }
  EXPECT_NE(cardtool({"sheet", "SHORT.FRM", "-o", "p", "--numbers", "3-1"}).err.find("--numbers"),
            std::string::npos);
}

}  // namespace
