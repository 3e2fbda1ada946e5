// cardtool lookup over a small dictionary written as the open data write it,
// its index made once and made again when it is missing, damaged or from
// other data; and the parts of characters it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/cardtool_run.h"
#include "tools/cardtool.h"
#include "tools/components.h"

namespace {

using testsupport::cardtool;
using testsupport::ToolRun;
using testsupport::writeText;

class Lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    writeText("dict.u8",
              "# CC-CEDICT\n"
              "錢 钱 [qian2] /coin/money/CL:筆|笔[bi3]/\n"
              "錢 钱 [Qian2] /surname Qian/\n"
              "金錢 金钱 [jin1 qian2] /money; currency/\n"
              "你 你 [ni3] /you/\n"
              "好 好 [hao3] /good; well/\n"
              "你好 你好 [ni3 hao3] /hello; hi/\n"
              "泥 泥 [ni2] /mud/\n"
              "好人 好人 [hao3 ren2] /good person/\n"
              "線 线 [xian4] /thread/\n"
              "西岸 西岸 [xi1 an4] /west bank/\n"
              "呌 叫 [jiao4] /variant of 叫[jiao4]/\n"
              "叫 叫 [jiao4] /to call/\n");
    writeText("freq.txt",
              "1\t你\t9\t1\tni3\tyou\n2\t好\t8\t2\thao3\tgood\n3\t钱\t7\t3\tqian2\tmoney\n");
    writeText("words.txt", "你,900\n好,800\n钱,700\n你好,300\n金钱,20\n好人,10\n线,9\n西岸,5\n");
    writeText("decomp.txt", "钱:a(钅,戋)\n你:a(亻,尔)\n好:a(女,子)\n");
    writeText("radicals.txt",
              "exports.x = {\n\"钅\":\"metal\",\n\"亻\":\"human\",\n\"女\":\"woman\",\n}\n");
  }
  testsupport::TempDir dir_;
};

// The fixture's sources through the options: --data names a folder laid out
// as the packages are.
void layOutAsPackages() {
  namespace fs = std::filesystem;
  fs::create_directories("data/hanzi/lib/data");
  fs::create_directories("data/hanzi-writer-data");
  fs::copy_file("dict.u8", "data/hanzi/lib/data/cedict_ts.u8.js");
  fs::copy_file("freq.txt", "data/hanzi/lib/data/frequencyjunda.txt.js");
  fs::copy_file("words.txt", "data/hanzi/lib/data/leidenfreqdata.txt.js");
  fs::copy_file("decomp.txt", "data/hanzi/lib/data/cjk-decomp.txt.js");
  fs::copy_file("radicals.txt", "data/hanzi/lib/data/radicalListWithMeaning.js");
}

ToolRun look(std::vector<std::string> args) {
  args.insert(args.begin(), "lookup");
  args.insert(args.end(), {"--data", "data", "--index", "lookup.idx"});
  return cardtool(args);
}

TEST_F(Lookup, FindsByCharactersPinyinAndEnglishBestFirst) {
  layOutAsPackages();
  // query, the first line's start, how many lines
  const char* const CASES[][3] = {
      {"钱", "钱 (錢)  qián  money  rank 3  钱 = 钅 戋 (radical 钅 metal)", "1"},
      {"錢", "钱 (錢)  qián  money  rank 3", "1"},
      {"你好", "你好  nǐ hǎo  hello, hi  rank 4", "1"},
      {"nihao", "你好  nǐ hǎo  hello, hi", "1"},
      {"ni3hao3", "你好  nǐ hǎo", "1"},
      {"nǐ hǎo", "你好  nǐ hǎo", "1"},
      {"ni", "你  nǐ  you  rank 1", "2"},              // 你 before 泥 (unranked)
      {"money", "钱 (錢)  qián  money  rank 3", "2"},  // the first meaning's, then 金钱
      {"currency", "金钱 (金錢)  jīn qián  money, currency", "1"},
      // Split by the learner into two syllables: the word of two first.
      {"xi'an", "西岸  xī àn  west bank", "2"},
      {"xian", "线 (線)  xiàn  thread", "2"},
      // A variant spelling is the same word again: shown once, as itself.
      {"jiao4", "叫  jiào  to call", "1"},
  };
  for (const auto& c : CASES) {
    const ToolRun run = look({c[0]});
    EXPECT_EQ(run.code, 0) << c[0] << ": " << run.err;
    EXPECT_EQ(run.out.rfind(c[1], 0), 0u) << c[0] << ":\n" << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), std::stoi(c[2])) << c[0] << ":\n"
                                                                                 << run.out;
  }
}

TEST_F(Lookup, TheIndexIsMadeOnceAndAgainWhenMissingDamagedOrFromOtherData) {
  layOutAsPackages();
  ToolRun run = look({"money"});
  EXPECT_NE(run.err.find("lookup.idx: it is not there; making it"), std::string::npos) << run.err;
  ASSERT_TRUE(std::filesystem::exists("lookup.idx"));
  run = look({"money"});
  EXPECT_EQ(run.err, "");  // read, not made again
  const std::string first = run.out;
  // A byte of an entry changed: found when read, the index made again.
  std::vector<uint8_t> bytes = testsupport::readFileBytes("lookup.idx");
  const std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find("金钱\t");
  ASSERT_NE(at, std::string::npos);
  bytes[at + text.substr(at).find("currency")] = 'k';
  testsupport::writeFileBytes("lookup.idx", bytes);
  run = look({"currency"});
  EXPECT_NE(run.err.find("damaged; making it"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.rfind("金钱 (金錢)", 0), 0u) << run.out;
  // Cut short.
  bytes = testsupport::readFileBytes("lookup.idx");
  bytes.resize(bytes.size() / 2);
  testsupport::writeFileBytes("lookup.idx", bytes);
  run = look({"money"});
  EXPECT_NE(run.err.find("cut short"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, first);
  // Another dictionary (another version of the package): made again from it.
  writeText("data/hanzi/lib/data/cedict_ts.u8.js",
            "錢 钱 [qian2] /money/\n現金 现金 [xian4 jin1] /cash/\n");
  run = look({"cash"});
  EXPECT_NE(run.err.find("other data"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.rfind("现金 (現金)  xiàn jīn  cash", 0), 0u) << run.out;
  // Not a lookup index at all.
  writeText("lookup.idx", "hello\n");
  run = look({"money"});
  EXPECT_NE(run.err.find("not a lookup index"), std::string::npos) << run.err;
  EXPECT_EQ(run.code, 0);
}

TEST_F(Lookup, BadInputIsSaidWithExitCode2) {
  layOutAsPackages();
  // query, the message
  const char* const CASES[][2] = {
      {"龘", "the dictionary has no word 龘"},
      {"xx3", "the PinYin \"xx3\" does not make syllables"},
      {"ni9hao", "the PinYin \"ni9hao\" does not make syllables"},
      {"zebra", "nothing found for \"zebra\""},
      {"@@", "is neither characters, PinYin nor English"},
      {"\xff\xfe", "a query that is not UTF-8 text"},
  };
  for (const auto& c : CASES) {
    const ToolRun run = look({c[0]});
    EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT) << c[0];
    EXPECT_NE(run.err.find(c[1]), std::string::npos) << c[0] << ": " << run.err;
  }
  // One query of several that finds nothing: the others are still shown.
  const ToolRun run = look({"money", "zebra"});
  EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT);
  EXPECT_NE(run.out.find("money:\n  钱 (錢)"), std::string::npos) << run.out;
  EXPECT_EQ(look({}).code, cardtool::EXIT_BAD_INPUT);
  EXPECT_EQ(look({"money", "--most", "0"}).code, cardtool::EXIT_BAD_INPUT);
  // An index that cannot be written: exit 3, nothing left behind.
  std::filesystem::create_directory("index.d");
  const ToolRun folder = cardtool({"lookup", "money", "--data", "data", "--index", "index.d"});
  EXPECT_EQ(folder.code, cardtool::EXIT_CANNOT_WRITE) << folder.err;
}

TEST_F(Lookup, AddAppendsTheBestEntryOfEachQueryOnce) {
  layOutAsPackages();
  writeText("mine.txt", "好\n");
  ToolRun run = look({"money", "nihao", "--add", "mine.txt"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("mine.txt: 2 words added, 0 there already"), std::string::npos) << run.out;
  run = look({"nihao", "--add", "mine.txt"});
  EXPECT_NE(run.out.find("mine.txt: 0 words added, 1 there already"), std::string::npos) << run.out;
  const std::vector<uint8_t> bytes = testsupport::readFileBytes("mine.txt");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "好\n钱\tqian2\tmoney\n你好\tni3hao3\thello, hi\n");
  // --pick: the entries of one query at their places in the output (金钱 is
  // the second for "money"); a place past the end adds nothing.
  writeText("picked.txt", "");
  run = look({"money", "--add", "picked.txt", "--pick", "2"});
  ASSERT_EQ(run.code, 0) << run.err;
  run = look({"money", "--add", "picked.txt", "--pick", "1-3"});
  EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT);
  EXPECT_NE(run.err.find("--pick 3: the lookup of money gave 2 entries; nothing added"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(look({"money", "nihao", "--add", "picked.txt", "--pick", "1"}).code,
            cardtool::EXIT_BAD_INPUT);
  const std::vector<uint8_t> picked = testsupport::readFileBytes("picked.txt");
  EXPECT_EQ(std::string(picked.begin(), picked.end()), "金钱\tjin1qian2\tmoney, currency\n");
}

TEST(Parts, ComponentsAndTheRadicalWithItsMeaning) {
  cardtool::PartsTable table;
  std::string error;
  // 想 is 相 over 心, 相 is 木 and 目; 12345 a part without a code point.
  ASSERT_TRUE(cardtool::parsePartsTable(
      "module.exports = `想:d(相,心)\n相:a(木,目)\n钱:a(钅,戋)\n国:s(囗,玉)\n乙:ra(乙)\n"
      "他:a(亻,12345)\n12345:a(丿,也)\n`",
      "\"心\":\"heart\",\n\"木\":\"tree\",\n\"钅\":\"metal\",\n\"囗\":\"enclosure\",\n"
      "\"乙\":\"second\",\n\"亻\":\"human\",\n",
      table, error))
      << error;
  EXPECT_EQ(cardtool::partsText(table, "钱"), "钅 戋 (radical 钅 metal)");
  EXPECT_EQ(cardtool::partsText(table, "想"), "相 心 (radical 心 heart)");
  EXPECT_EQ(cardtool::partsText(table, "相"), "木 目 (radical 木 tree)");
  EXPECT_EQ(cardtool::partsText(table, "国"), "囗 玉 (radical 囗 enclosure)");
  EXPECT_EQ(cardtool::partsText(table, "乙"), "乙 (radical 乙 second)");
  EXPECT_EQ(cardtool::partsText(table, "他"), "亻 丿 也 (radical 亻 human)");
  EXPECT_EQ(cardtool::partsText(table, "无"), "");
  EXPECT_FALSE(cardtool::parsePartsTable("nothing", "\"心\":\"heart\",\n", table, error));
  EXPECT_FALSE(cardtool::parsePartsTable("钱:a(钅,戋)\n", "nothing", table, error));
}

}  // namespace
