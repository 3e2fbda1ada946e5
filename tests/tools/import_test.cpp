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
#include "common/components_table.h"
#include "common/lesson_file.h"
#include "common/settings.h"
#include "common/synonym_rule.h"
#include "platform/backends/headless/headless.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/cardtool_run.h"
#include "tools/cardtool.h"
#include "tools/character_table.h"
#include "tools/check.h"
#include "tools/data_file.h"
#include "tools/first_meaning.h"
#include "tools/numbering.h"
#include "tools/word_lessons.h"
#include "trainer/tibren.h"

namespace {

using Bytes = std::vector<uint8_t>;

using testsupport::cardtool;
using testsupport::ToolRun;

using testsupport::writeText;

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
              "壯 壮 [zhuang4] /strong/\n"
              "好們 好们 [hao3 men5] /structural particle: used after a verb/\n");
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
            "人人\tren2ren2\n"                 // no meaning anywhere
            "好们\n");                         // a note on usage only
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
        "line 14: 人人 left out: no meaning given and none in the dictionary",
        "line 15: 好们 left out: no meaning given and the dictionary's are only references or "
        "usage notes"}) {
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
  EXPECT_EQ(hello.meaning[0].str(), "hello, hi                ");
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

// words --device: the characters and table rows it writes also go into the
// device's own files, and those of the other devices' files (and conflict
// copies) that the files lack come in, as FENDU's saves bring them in; a sync
// tool dropping a copy then loses nothing. Without --device nothing of that.
TEST_F(SmallData, WordsWithADeviceKeepItsOwnFilesAndBringInTheOthers) {
  writeText("words.txt", "好\n你\n人\n子\n");
  common::CharacterRecord theirs = common::newCharacter();
  theirs.dictionaryNumber = 9000;
  theirs.lines[0] = {0, 5, 5, 40, 40};
  testsupport::writeCharacterFile("SHORT.device-PHONE.FRM", {theirs});
  const std::string head = "# number\tshort form\tlong form\n";
  writeText("HANZI.device-PHONE.TXT", head + "9000\t大\t大\n");
  const auto numbers = [](const std::string& name) {
    std::set<int> found;
    for (const auto& c : characters(name)) found.insert(c.dictionaryNumber);
    return found;
  };
  const auto text = [](const std::string& name) {
    const Bytes bytes = testsupport::readFileBytes(name);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::set<int> lesson = {0, 1, 2, 3, 8};

  ASSERT_EQ(cardtool(withSources({"words", "words.txt", "--name", "TESTSA"})).code, 0);
  EXPECT_EQ(numbers("SHORT.FRM"), lesson);
  EXPECT_FALSE(std::filesystem::exists("SHORT.device-LAPTOP.FRM"));
  EXPECT_EQ(text("HANZI.TXT").find("9000"), std::string::npos);

  const ToolRun run = cardtool(
      withSources({"words", "words.txt", "--name", "TESTSA", "--replace", "--device", "LAPTOP"}));
  ASSERT_EQ(run.code, 0) << run.err;
  std::set<int> all = lesson;
  all.insert(9000);
  EXPECT_EQ(numbers("SHORT.FRM"), all);
  EXPECT_EQ(characters("SHORT.FRM").back(), theirs);
  EXPECT_EQ(numbers("LONG.FRM"), lesson);
  expectClean("SHORT.FRM");
  EXPECT_NE(text("HANZI.TXT").find("\n9000\t大\t大\n"), std::string::npos);
  // Only this run's characters were put in on this device (the first run's
  // were there already and kept): none in its own files.
  EXPECT_FALSE(std::filesystem::exists("SHORT.device-LAPTOP.FRM"));

  // A run that adds characters keeps them in its own files, header first.
  std::filesystem::remove("SHORT.FRM");
  std::filesystem::remove("LONG.FRM");
  ASSERT_EQ(cardtool(withSources({"words", "words.txt", "--name", "TESTSA", "--replace", "--device",
                                  "LAPTOP"}))
                .code,
            0);
  EXPECT_EQ(numbers("SHORT.FRM"), all);
  EXPECT_EQ(numbers("SHORT.device-LAPTOP.FRM"), lesson);
  EXPECT_EQ(numbers("LONG.device-LAPTOP.FRM"), lesson);
  expectClean("SHORT.device-LAPTOP.FRM");
  const std::string own = text("HANZI.device-LAPTOP.TXT");
  EXPECT_NE(own.find("\n2\t你\t你\n"), std::string::npos) << own;
  EXPECT_EQ(own.find("9000"), std::string::npos);
  // Nothing left that a merge would bring in.
  EXPECT_NE(cardtool({"merge", "SHORT.FRM"}).out.find("0 characters added"), std::string::npos);

  const ToolRun bad = cardtool(withSources({"import", "--device", "MY-PHONE"}));
  EXPECT_EQ(bad.code, cardtool::EXIT_BAD_INPUT);
  EXPECT_NE(bad.err.find("--device needs a name of 1 to 16 letters and digits: MY-PHONE"),
            std::string::npos)
      << bad.err;
}

TEST_F(SmallData, CommonestListsTheMostFrequentWordsThatMakeScreens) {
  // 马 has no drawing, "hello" is no Chinese word: passed over.
  writeText("wf.txt", "马,900\n人,500\n你好,300\nhello,250\n好,100\n你,50\n");
  std::vector<std::string> args = withSources({"commonest", "3", "--word-frequency", "wf.txt"});
  ToolRun run = cardtool(args);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "人\n你好\n好\n");
  args.insert(args.end(), {"-o", "list.txt"});
  run = cardtool(args);
  EXPECT_EQ(run.out, "list.txt: 3 words\n");
  const std::string text = "人\n你好\n好\n";
  EXPECT_EQ(testsupport::readFileBytes("list.txt"), Bytes(text.begin(), text.end()));
  for (const char* bad : {"0", "x", "123456"})
    EXPECT_EQ(cardtool(withSources({"commonest", bad, "--word-frequency", "wf.txt"})).code,
              cardtool::EXIT_BAD_INPUT)
        << bad;
  EXPECT_NE(cardtool(withSources({"commonest", "3"})).err.find("word frequencies"),
            std::string::npos);
}

TEST_F(SmallData, AnotherReadingOfAListedWordIsAScreenOfItsOwn) {
  writeText("words.txt", "好\n好\thao4\n好\thǎo\n你\n人\n子\n");
  const ToolRun run = cardtool(withSources({"words", "words.txt", "--name", "TESTSA"}));
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("line 3: 好 left out: the list has it on line 1 already"),
            std::string::npos)
      << run.out;
  const auto lesson = screens("TESTSA01.PIN");
  ASSERT_EQ(lesson.size(), 5u);
  EXPECT_EQ(lesson[0].toneNumber[0][0], 3);
  EXPECT_EQ(lesson[1].toneNumber[0][0], 4);
  EXPECT_EQ(lesson[1].meaning[0].str().substr(0, 14), "to be fond of ");
  // Two readings of one word are never each other's wrong answer.
  for (const auto& s : lesson)
    for (int c = 1; c < 4; ++c)
      EXPECT_NE(s.characterNumber[c], s.characterNumber[0]) << s.screenNumber;
}

TEST_F(SmallData, NoWrongAlternativeSharesTheWordsMeaning) {
  // 你 and 好 given as synonyms, 门 as a plural of 人's meaning: never offered
  // against each other, whatever the seed.
  writeText("words.txt",
            "你\tni3\tfather, dad\n好\thao3\tto be a father\n人\tren2\tperson\n"
            "门\tmen2\tpersons\n子\tzi3\tchild\n壮\tzhuang4\tstrong\n们\tmen5\tdoor\n");
  for (const char* seed : {"1", "2", "3", "4", "5"}) {
    ASSERT_EQ(cardtool(withSources(
                           {"words", "words.txt", "--name", "TESTSA", "--seed", seed, "--replace"}))
                  .code,
              0);
    for (const auto& s : screens("TESTSA01.PIN"))
      for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
          EXPECT_FALSE(common::sharesMeaning(s.meaning[a].str(), s.meaning[b].str()))
              << "seed " << seed << ": " << s.meaning[a].str() << " / " << s.meaning[b].str();
  }
}

TEST_F(SmallData, TheSameListAndSeedGiveTheSameLessons) {
  writeText("words.txt", "你好\n你们\n好人\n人\n好\n子\n");
  ASSERT_EQ(cardtool(withSources({"words", "words.txt", "--name", "TESTSA"})).code, 0);
  const Bytes first = testsupport::readFileBytes("TESTSA01.PIN");
  ASSERT_EQ(cardtool(withSources({"words", "words.txt", "--name", "TESTSA", "--replace"})).code, 0);
  EXPECT_EQ(testsupport::readFileBytes("TESTSA01.PIN"), first);
  std::set<Bytes> others;
  for (const char* seed : {"2", "3", "4"}) {
    ASSERT_EQ(cardtool(withSources(
                           {"words", "words.txt", "--name", "TESTSA", "--seed", seed, "--replace"}))
                  .code,
              0);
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

TEST_F(SmallData, WordsKeepALessonThatIsThereAndMakeTheFolderReadyWhenAsked) {
  writeText("words.txt", "你好\n你们\n好人\n人\n");
  ASSERT_EQ(cardtool(withSources({"words", "words.txt", "--name", "TESTSA", "--ready"})).code, 0);
  // ZUZO.SHU as TIBREN makes it, naming the first lesson as its V command does.
  common::SettingsRecord expected = common::defaultSettings(common::ProgramId::tibren);
  expected.lessonFile.assign("TESTSA01.PIN");
  const auto record = common::encodeSettings(expected);
  EXPECT_EQ(testsupport::readFileBytes("ZUZO.SHU"), Bytes(record.begin(), record.end()));
  expectClean("ZUZO.SHU");
  // A lesson changed since is kept, and nothing else is written either.
  writeText("TESTSA01.YAL", "edited in MELDOR");
  const Bytes shortFile = testsupport::readFileBytes("SHORT.FRM");
  writeText("words.txt", "你好\n你们\n好人\n人\n好\n");
  const ToolRun again = cardtool(withSources({"words", "words.txt", "--name", "TESTSA"}));
  EXPECT_EQ(again.code, 2);
  EXPECT_NE(again.err.find("TESTSA01.PIN, TESTSA01.YAL, TESTSA01.WAD are there already"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(
      testsupport::readFileBytes("TESTSA01.YAL"),
      Bytes({'e', 'd', 'i', 't', 'e', 'd', ' ', 'i', 'n', ' ', 'M', 'E', 'L', 'D', 'O', 'R'}));
  EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM"), shortFile);
  // An existing ZUZO.SHU keeps its other fields.
  common::SettingsRecord mine = expected;
  mine.strokeDelay = 100;
  const auto minebytes = common::encodeSettings(mine);
  testsupport::writeFileBytes("ZUZO.SHU", Bytes(minebytes.begin(), minebytes.end()));
  ASSERT_EQ(cardtool(withSources({"words", "words.txt", "--name", "OTHERA", "--ready"})).code, 0);
  mine.lessonFile.assign("OTHERA01.PIN");
  EXPECT_EQ(common::decodeSettings(testsupport::readFileBytes("ZUZO.SHU").data()), mine);
}

// The same sources laid out as the packages are (--data), with the
// characters' parts: 们 and 們 differ, 人 is a radical of its own, 子 has no
// radical in the list.
void layOutAsPackages() {
  namespace fs = std::filesystem;
  fs::create_directories("data/hanzi/lib/data");
  fs::copy("strokes", "data/hanzi-writer-data");
  fs::copy_file("dict.u8", "data/hanzi/lib/data/cedict_ts.u8.js");
  fs::copy_file("freq.txt", "data/hanzi/lib/data/frequencyjunda.txt.js");
  writeText("data/hanzi/lib/data/leidenfreqdata.txt.js", "你好,90\n好人,10\n");
  writeText("data/hanzi/lib/data/cjk-decomp.txt.js",
            "你:a(亻,尔)\n好:a(女,子)\n们:a(亻,门)\n們:a(亻,門)\n人:c(人)\n子:c(子)\n");
  writeText("data/hanzi/lib/data/radicalListWithMeaning.js",
            "exports.x = {\n\"亻\":\"person\",\n\"女\":\"woman\",\n\"人\":\"man\",\n}\n");
}

std::string fileText(const std::string& name) {
  const Bytes bytes = testsupport::readFileBytes(name);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(SmallData, TheComponentsTableBesideHanziFillsTheExportAndTheDumpWhereItIsThere) {
  layOutAsPackages();
  writeText("words.txt", "你好\n你们\tni3men5\tyou all\n好人\n人\n");
  // Made without the parts first: what every reader gives today.
  ASSERT_EQ(cardtool(withSources({"words", "words.txt", "--name", "TESTSA"})).code, 0);
  EXPECT_FALSE(std::filesystem::exists("COMPONENTS.TXT"));
  const std::string hanzi = fileText("HANZI.TXT");
  const std::string exportBefore = cardtool({"export", "TESTSA01.PIN"}).out;
  const std::string lessonDump = cardtool({"dump", "TESTSA01.PIN"}).out;
  const std::string characterDump = cardtool({"dump", "SHORT.FRM"}).out;

  const ToolRun run =
      cardtool({"words", "words.txt", "--name", "TESTSA", "--data", "data", "--replace"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("COMPONENTS.TXT: the parts of 5 characters\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(fileText("HANZI.TXT"), hanzi);  // as today's reader reads it
  // The lines of the parts that have stroke files (人, 女, 子), as the import draws them.
  EXPECT_NE(run.out.find("COMPONENT-LINES.TXT: the lines of 3 components and radicals\n"),
            std::string::npos)
      << run.out;
  common::ComponentDrawings drawings;
  std::string error;
  ASSERT_TRUE(common::parseComponentLines(fileText("COMPONENT-LINES.TXT"), drawings, error))
      << error;
  ASSERT_EQ(drawings.count("人"), 1u);
  EXPECT_EQ(drawings.at("人"), characters("SHORT.FRM").at(1).lines);
  // 人 1, 你 2, 好 3, 们 4; 子 is no character of the lessons.
  EXPECT_EQ(fileText("COMPONENTS.TXT"),
            "# The parts of the characters of HANZI.TXT (cardtool import, words)\n"
            "# number\tcharacter\tcomponents\tradical\tradical's meaning\n"
            "1\t人\t人\t人\tman\n"
            "2\t你\t亻 尔\t亻\tperson\n"
            "3\t好\t女 子\t女\twoman\n"
            "4\t们\t亻 门\t亻\tperson\n"
            "4\t們\t亻 門\t亻\tperson\n");

  // import writes it beside the HANZI.TXT it writes.
  std::filesystem::create_directory("all");
  ASSERT_EQ(
      cardtool({"import", "--data", "data", "--short", "all/SHORT.FRM", "--long", "all/LONG.FRM"})
          .code,
      0);
  EXPECT_NE(fileText("all/COMPONENTS.TXT").find("\n2\t你\t亻 尔\t亻\tperson\n"), std::string::npos);
  // With --device the parts tables are also kept in the device's own tables,
  // and what another device's tables hold is brought in.
  std::filesystem::create_directory("dev");
  const std::vector<common::ComponentRow> big = {{"大", {{"大"}, "大", "big"}}};
  writeText("dev/COMPONENTS.device-PHONE.TXT", common::componentsTableText({{9000, big}}));
  const ToolRun device = cardtool({"import", "--data", "data", "--short", "dev/SHORT.FRM", "--long",
                                   "dev/LONG.FRM", "--device", "LAPTOP"});
  ASSERT_EQ(device.code, 0) << device.err;
  EXPECT_NE(fileText("dev/COMPONENTS.TXT").find("\n9000\t大\t大\t大\tbig\n"), std::string::npos);
  const std::string own = fileText("dev/COMPONENTS.device-LAPTOP.TXT");
  EXPECT_NE(own.find("\n2\t你\t亻 尔\t亻\tperson\n"), std::string::npos) << own;
  EXPECT_EQ(own.find("9000"), std::string::npos);
  EXPECT_EQ(fileText("dev/COMPONENT-LINES.device-LAPTOP.TXT"), fileText("all/COMPONENT-LINES.TXT"));

  const ToolRun exported = cardtool({"export", "TESTSA01.PIN"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  EXPECT_NE(exported.out.find(
                "#columns:Romanization\tMeaning\tScreen\tSimplified\tTraditional\tComponents\n"),
            std::string::npos)
      << exported.out;
  EXPECT_NE(exported.out.find("\t你好\t你好\t你 = 亻 尔 (radical 亻 person); 好 = 女 子 "
                              "(radical 女 woman)\n"),
            std::string::npos)
      << exported.out;
  EXPECT_NE(exported.out.find("\t你们\t你們\t你 = 亻 尔 (radical 亻 person); 们 = 亻 门 (radical "
                              "亻 person); 們 = 亻 門 (radical 亻 person)\n"),
            std::string::npos)
      << exported.out;
  EXPECT_NE(
      cardtool({"dump", "SHORT.FRM"})
          .out.find("dictionaryNumber 4\n# 们 們\n# 们 = 亻 门 (radical 亻 person); 們 = 亻 門 "
                    "(radical 亻 person)\n"),
      std::string::npos);
  // The lesson's dump has the parts of each choice and still packs back.
  ASSERT_EQ(cardtool({"dump", "TESTSA01.PIN", "-o", "lesson.txt"}).code, 0);
  EXPECT_NE(fileText("lesson.txt").find("\n# 人 = 人 (radical 人 man)\n"), std::string::npos);
  ASSERT_EQ(cardtool({"pack", "lesson.txt", "-o", "again.PIN"}).code, 0);
  EXPECT_EQ(testsupport::readFileBytes("again.PIN"), testsupport::readFileBytes("TESTSA01.PIN"));

  // Without the table every reader gives what it gave, byte for byte.
  std::filesystem::rename("COMPONENTS.TXT", "kept.txt");
  EXPECT_EQ(cardtool({"export", "TESTSA01.PIN"}).out, exportBefore);
  EXPECT_EQ(cardtool({"dump", "TESTSA01.PIN"}).out, lessonDump);
  EXPECT_EQ(cardtool({"dump", "SHORT.FRM"}).out, characterDump);

  // A damaged table is named with its line, and nothing is exported.
  writeText("COMPONENTS.TXT", "1\t人\t人\t人\n");
  for (const char* command : {"export", "dump"}) {
    const ToolRun bad = cardtool({command, "TESTSA01.PIN"});
    EXPECT_EQ(bad.code, 2) << command;
    EXPECT_NE(bad.err.find("COMPONENTS.TXT: line 1: not a line of number, character"),
              std::string::npos)
        << bad.err;
    EXPECT_EQ(bad.out, "") << command;
  }
  // Damaged parts data leave every file as it was.
  writeText("data/hanzi/lib/data/cjk-decomp.txt.js", "nothing of the kind\n");
  std::filesystem::remove("COMPONENTS.TXT");
  const ToolRun refused =
      cardtool({"words", "words.txt", "--name", "TESTSA", "--data", "data", "--replace"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("cjk-decomp.txt.js"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists("COMPONENTS.TXT"));
  EXPECT_EQ(fileText("HANZI.TXT"), hanzi);
}

TEST_F(SmallData, AListThatIsNotUtf8OrHasHugeLinesIsToldByLine) {
  writeText("latin1.txt", "你好\n人\n\xE9t\xE9\n好人\n");
  const ToolRun bad = cardtool(withSources({"words", "latin1.txt", "--name", "TESTSA"}));
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("latin1.txt: line 3 is not UTF-8 text"), std::string::npos) << bad.err;
  EXPECT_FALSE(std::filesystem::exists("TESTSA01.PIN"));
  EXPECT_FALSE(std::filesystem::exists("SHORT.FRM"));
  // A line of 100,000 characters is left out and shown with 80 of them.
  std::string huge;
  for (int i = 0; i < 100000; ++i) huge += "好";
  writeText("huge.txt", "你好\n" + huge + "\n你们\n好人\n人\n" + std::string(200, 'x') + "\n");
  const ToolRun run = cardtool(withSources({"words", "huge.txt", "--name", "TESTSA"}));
  ASSERT_EQ(run.code, 0) << run.err;
  std::string shown;
  for (int i = 0; i < 80; ++i) shown += "好";
  EXPECT_NE(run.out.find("line 2: " + shown + "... left out: the line is longer than 4096 bytes"),
            std::string::npos)
      << run.out.substr(0, 400);
  EXPECT_NE(run.out.find("line 6: " + std::string(80, 'x') + "... left out"), std::string::npos);
  EXPECT_NE(run.out.find("TESTSA01.PIN: 4 screens"), std::string::npos);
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
      {"(modal particle indicating suggestion or surmise)", "modal particle"},
      // A word that ends at the field's end before a comma fits.
      {"to be in charge of events, or things", "to be in charge of events"},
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
      // A digit that is no tone of the letters before it: a typing slip,
      // never read as a neutral tone.
      {"hao9", 1, {}},
      {"ni0hao3", 2, {}},
      {"ni3 3", 1, {}},
      {"ni33", 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<cardtool::Syllable> syllables;
    EXPECT_EQ(cardtool::syllablesOfPinyin(c.text, c.count, known, syllables), !c.syllables.empty())
        << c.text;
    if (!c.syllables.empty()) {
      EXPECT_EQ(syllables, c.syllables) << c.text;
    }
  }
  // Runs of letters far longer than a word's are refused at once, without a
  // search through every split (xian splits two ways: 2^40 of them) or as
  // deep as the letters.
  std::string xians, ans, pieces;
  for (int i = 0; i < 40; ++i) xians += "xian";
  for (int i = 0; i < 100000; ++i) ans += "an";
  for (int i = 0; i < 20000; ++i) pieces += "an ";
  for (const std::string& text : {xians, ans, pieces}) {
    std::vector<cardtool::Syllable> syllables;
    EXPECT_FALSE(cardtool::syllablesOfPinyin(text, 4, known, syllables)) << text.size();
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

// A short form with two long forms in use (发: 發 in 发现, 髮 in 头发), a
// character that is only a long form (這, ranked on its own), and the words
// of the PinYin rules.
class PairData : public ::testing::Test {
 protected:
  void SetUp() override {
    writeText("dict.u8",
              "大 大 [da4] /big/\n"
              "學 学 [xue2] /to learn/\n"
              "大學 大学 [da4 xue2] /university/\n"
              "D版 D版 [D ban3] /pirated edition/\n"
              "哪 哪 [na3] /which/\n"
              "兒 儿 [er2] /son/\n"
              "哪兒 哪儿 [na3 r5] /where?/\n"
              "發 发 [fa1] /to send out/\n"
              "髮 发 [fa4] /hair/\n"
              "頭 头 [tou2] /head/\n"
              "頭髮 头发 [tou2 fa5] /hair (on the head)/\n"
              "現 现 [xian4] /now/\n"
              "發現 发现 [fa1 xian4] /to notice/to discover/\n"
              "這 这 [zhe4] /this/\n"
              "著 着 [zhe5] /aspect particle/\n"
              "著 著 [zhu4] /to write/\n");
    writeText("freq.txt",
              "1\t大\t9\t1\tda4\tbig\n"
              "2\t这\t8\t2\tzhe4\tthis\n"
              "3\t這\t7\t3\tzhe4\tthis\n"
              "4\t发\t6\t4\tfa1/fa4\tsend, hair\n"
              "5\t头\t5\t5\ttou2\thead\n"
              "6\t学\t4\t6\txue2\tlearn\n"
              "7\t哪\t3\t7\tna3\twhich\n"
              "8\t儿\t2\t8\ter2/er\tson\n"
              "9\t现\t1\t9\txian4\tnow\n"
              "10\t着\t1\t9\tzhe\tparticle\n"
              "11\t著\t1\t9\tzhu4\twrite\n");
    int height = 100;
    for (const char* c : {"大", "学", "學", "哪", "儿", "兒", "发", "發", "髮", "头", "頭", "现",
                          "現", "这", "這", "着", "著"})
      strokeFile(c, height += 40);
  }
  testsupport::TempDir dir_;
};

TEST_F(PairData, EachPairInUseHasItsNumberAndTraditionalListsGetTheSameOnes) {
  cardtool::CharacterData data;
  std::string error;
  ASSERT_TRUE(
      cardtool::loadCharacterData({"strokes", "dict.u8", "freq.txt", "", "", ""}, data, error))
      << error;
  const cardtool::Numbering& numbering = data.numbering;
  // 這 is no short form: its rank 3 is free, and goes to the second pair of 发.
  EXPECT_EQ(numbering.pairs[2].shortForm + numbering.pairs[2].longForm, "这這");
  EXPECT_EQ(numbering.pairs[3].shortForm + numbering.pairs[3].longForm, "发髮");
  EXPECT_EQ(numbering.pairs[4].shortForm + numbering.pairs[4].longForm, "发發");
  EXPECT_EQ(numbering.pairs[3].reading, (cardtool::Syllable{"fa", 4}));
  EXPECT_EQ(numbering.pairs[4].reading, (cardtool::Syllable{"fa", 1}));
  EXPECT_EQ(cardtool::numberOfCharacter(numbering, "這"), 2);
  EXPECT_EQ(cardtool::numberOfCharacter(numbering, "发"), 4);

  writeText("simplified.txt", "头发\n发现\n大学\n哪儿\tnar3\n这\n着\n");
  writeText("traditional.txt", "頭髮\n發現\n大學\n哪兒\tnǎr\n這\n著\n");
  const ToolRun simplifiedRun =
      cardtool(withSources({"words", "simplified.txt", "--name", "SIMPLA"}));
  ASSERT_EQ(simplifiedRun.code, 0) << simplifiedRun.err;
  // Single letters are no syllables: da4 is not D'A.
  // A word the dictionary lacks is never read character by character.
  cardtool::indexWords(data.dictionary);
  const std::vector<cardtool::WordReading> read =
      cardtool::readWords(data, {"大学\tda4", "头大", "头大\ttou2da4\tbig head"});
  EXPECT_EQ(read[0].why, "the PinYin \"da4\" does not make 2 syllables");
  EXPECT_EQ(read[1].why, "no PinYin given and the dictionary does not have the word");
  EXPECT_TRUE(read[2].used) << read[2].why;
  EXPECT_EQ(read[2].numbers, (std::vector<int>{5, 1}));
  const ToolRun run = cardtool(withSources({"words", "traditional.txt", "--name", "TRADIA"}));
  ASSERT_EQ(run.code, 0) << run.err;
  const auto simplified = screens("SIMPLA01.PIN");
  const auto traditional = screens("TRADIA01.PIN");
  ASSERT_EQ(simplified.size(), 6u);
  ASSERT_EQ(traditional.size(), 6u);
  for (size_t i = 0; i < simplified.size(); ++i) {
    EXPECT_EQ(simplified[i].characterNumber[0], traditional[i].characterNumber[0]) << i;
    EXPECT_EQ(simplified[i].sound[0], traditional[i].sound[0]) << i;
  }
  EXPECT_EQ(simplified[0].characterNumber[0], (std::array<int16_t, 4>{5, 3, 0, 0}));  // 头髮
  EXPECT_EQ(simplified[1].characterNumber[0], (std::array<int16_t, 4>{4, 9, 0, 0}));  // 發现
  // 著 in a list of long forms is 着 zhe written long; in short forms it is 著 zhu4.
  EXPECT_EQ(traditional[5].characterNumber[0][0], 10);
  EXPECT_EQ(traditional[5].sound[0].str(), "ZHE            ");
  EXPECT_EQ(cardtool::readWords(data, {"著"})[0].numbers, (std::vector<int>{11}));
  // The erhua's tone on its vowel: NAR with the third tone over the A.
  EXPECT_EQ(simplified[3].sound[0].str(), "NAR            ");
  EXPECT_EQ(simplified[3].toneNumber[0], (std::array<uint8_t, 4>{3, 5, 5, 5}));
  EXPECT_EQ(simplified[3].tonePlace[0], (std::array<uint8_t, 4>{2, 0, 0, 0}));

  // Wrong alternatives of the word's length where the lesson has them: the
  // four words of two syllables among themselves.
  for (size_t i = 0; i < 4; ++i)
    for (int c = 1; c < 4; ++c) EXPECT_NE(simplified[i].characterNumber[c][1], 0) << i << " " << c;
  // Yale spells the erhua (NAR); Wade-Giles cannot write the ü of xue2: 大学
  // has no screen there and is no alternative on the others, which all stay.
  const auto yale = screens("SIMPLA01.YAL");
  ASSERT_EQ(yale.size(), 6u);
  EXPECT_EQ(yale[3].sound[0].str(), "NAR            ");
  const auto wade = screens("SIMPLA01.WAD");
  ASSERT_EQ(wade.size(), 5u);
  EXPECT_EQ(wade[2].sound[0].str(), "NARH           ");
  for (const auto& screen : wade)
    for (int c = 0; c < 4; ++c)
      EXPECT_NE(screen.characterNumber[c][1], 6) << screen.screenNumber;  // 学
  EXPECT_NE(simplifiedRun.out.find("SIMPLA01.WAD: 5 screens"), std::string::npos)
      << simplifiedRun.out;

  // LONG.FRM draws 髮 for 3 and 發 for 4; SHORT.FRM 发 for both; the table
  // beside them names the characters.
  std::map<int, common::CharacterRecord> shortForms, longForms;
  for (const auto& c : characters("SHORT.FRM")) shortForms[c.dictionaryNumber] = c;
  for (const auto& c : characters("LONG.FRM")) longForms[c.dictionaryNumber] = c;
  EXPECT_EQ(shortForms[3].lines, shortForms[4].lines);
  EXPECT_NE(longForms[3].lines, longForms[4].lines);
  EXPECT_EQ(shortForms[3].pinyin.str(), "FA      ");
  EXPECT_EQ(shortForms[3].toneNumber, 4);
  EXPECT_EQ(shortForms[4].toneNumber, 1);
  cardtool::CharacterTable table;
  bool found = false;
  ASSERT_TRUE(cardtool::readCharacterTable("HANZI.TXT", table, found, error)) << error;
  EXPECT_TRUE(found);
  EXPECT_EQ(table[3], (std::pair<std::string, std::string>{"发", "髮"}));
  EXPECT_EQ(table[2], (std::pair<std::string, std::string>{"这", "這"}));
  EXPECT_EQ(table.size(), shortForms.size() - 1);

  // The export's Hanzi columns and the dump's comments come from the table
  // beside the files; the dump still packs back to the same bytes.
  const ToolRun exported = cardtool({"export", "SIMPLA01.PIN"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  EXPECT_NE(exported.out.find("#columns:Romanization\tMeaning\tScreen\tSimplified\tTraditional\n"),
            std::string::npos)
      << exported.out;
  EXPECT_NE(exported.out.find("\t1\t头发\t頭髮\n"), std::string::npos) << exported.out;
  EXPECT_NE(exported.out.find("\t这\t這\n"), std::string::npos) << exported.out;
  const ToolRun dumped = cardtool({"dump", "SIMPLA01.PIN", "-o", "lesson.txt"});
  ASSERT_EQ(dumped.code, 0) << dumped.err;
  const Bytes text = testsupport::readFileBytes("lesson.txt");
  EXPECT_NE(std::string(text.begin(), text.end()).find("\n# 头发 頭髮\n"), std::string::npos);
  ASSERT_EQ(cardtool({"pack", "lesson.txt", "-o", "again.PIN"}).code, 0);
  EXPECT_EQ(testsupport::readFileBytes("again.PIN"), testsupport::readFileBytes("SIMPLA01.PIN"));
  EXPECT_NE(cardtool({"dump", "SHORT.FRM"}).out.find("dictionaryNumber 3\n# 发 髮\n"),
            std::string::npos);
  // Without a table the export has its old columns.
  std::filesystem::remove("HANZI.TXT");
  EXPECT_NE(
      cardtool({"export", "SIMPLA01.PIN"}).out.find("#columns:Romanization\tMeaning\tScreen\n"),
      std::string::npos);
  EXPECT_NE(cardtool({"export", "SIMPLA01.PIN", "--hanzi", "HANZI.TXT"}).err.find("HANZI.TXT"),
            std::string::npos);
}

TEST(Numbering, AReadingIsTheListsFirstUnlessTheWordsUseAnotherClearlyMore) {
  cardtool::Dictionary dictionary;
  std::string error;
  ASSERT_TRUE(
      cardtool::parseDictionary("了 了 [le5] /(completed action marker)/\n"
                                "了 了 [liao3] /to finish/to understand/\n"
                                "了解 了解 [liao3 jie3] /to understand/\n"
                                "說 说 [shui4] /to persuade/\n"
                                "說 说 [shuo1] /to speak/to say/\n"
                                "說話 说话 [shuo1 hua4] /to speak/\n"
                                "長 长 [chang2] /long/length/\n"
                                "長 长 [zhang3] /to grow/\n"
                                "校長 校长 [xiao4 zhang3] /headmaster/\n"
                                "兒 儿 [er2] /son/\n"
                                "哪兒 哪儿 [na3 r5] /where?/\n"
                                "兒子 儿子 [er2 zi5] /son/\n",
                                dictionary, error))
      << error;
  cardtool::FrequencyList list;
  ASSERT_TRUE(
      cardtool::parseFrequencyList("1\t了\t9\t1\tle/liao3\t\n"
                                   "2\t说\t8\t2\tshui4/shuo1\t\n"
                                   "3\t长\t7\t3\tchang2/zhang3\t\n"
                                   "4\t儿\t6\t4\ter2/er\t\n",
                                   list, error));
  cardtool::WordFrequencies frequencies;
  ASSERT_TRUE(cardtool::parseWordFrequencies(
      "了,1000\n了解,300\n说,50\n说话,400\n长,300\n校长,200\n哪儿,900\n儿子,100\n", frequencies,
      error));
  auto reading = [&](const cardtool::WordFrequencies& f, int number) {
    const cardtool::NumberedPair pair =
        cardtool::numberCharacters(dictionary, list, f).pairs[static_cast<size_t>(number)];
    return pair.reading.letters + std::to_string(pair.reading.tone);
  };
  // The particle takes the character's own frequency; 说 is spoken shuo1 far
  // more; 校长 is not clearly more than 长 chang2; the erhua r is no reading of 儿.
  EXPECT_EQ(reading(frequencies, 1), "le5");
  EXPECT_EQ(reading(frequencies, 2), "shuo1");
  EXPECT_EQ(reading(frequencies, 3), "chang2");
  EXPECT_EQ(reading(frequencies, 4), "er2");
  // Without frequencies, the list's first reading.
  EXPECT_EQ(reading({}, 2), "shui4");
}

}  // namespace
