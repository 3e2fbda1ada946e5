// cardtool import and sheet given bad input: a stroke folder that is empty or
// not the stroke data, stroke files that cannot be read, are not JSON or
// reach outside the data's box, a damaged character file beside a good one,
// and numbers that a sheet's file lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/faults.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/cardtool_run.h"
#include "tools/cardtool.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

using testsupport::cardtool;
using testsupport::ToolRun;

using testsupport::writeText;

// A stroke file of one stroke from (x1, y) to (x2, y), in the data's units.
std::string strokeText(int x1, int x2, int y) {
  return "{\"strokes\": [\"M 0 0 Z\"], \"medians\": [[[" + std::to_string(x1) + ", " +
         std::to_string(y) + "], [" + std::to_string(x2) + ", " + std::to_string(y) + "]]]}";
}

const std::vector<std::string> IMPORT = {"import",  "--strokes",   "strokes", "--dictionary",
                                         "dict.u8", "--frequency", "freq.txt"};

// Four ranked characters, each with a good stroke file; 們 is the long form of 们.
class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    writeText("dict.u8",
              "人 人 [ren2] /person/\n你 你 [ni3] /you/\n好 好 [hao3] /good/\n"
              "們 们 [men5] /plural marker/\n");
    writeText("freq.txt", "1\t人\n2\t你\n3\t好\n4\t们\n");
    fs::create_directories("strokes");
    int y = 100;
    for (const char* c : {"人", "你", "好", "们", "們"})
      writeText(std::string("strokes/") + c + ".json", strokeText(100, 900, y += 100));
  }
  testsupport::TempDir dir_;
};

TEST_F(BadInput, AStrokeFolderWithoutStrokeFilesWritesNothing) {
  // Files that are there already stay as they were.
  const Bytes mine = {1, 2, 3};
  testsupport::writeFileBytes("LONG.FRM", mine);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // in the folder "other"
    const char* message;
  };
  const Case cases[] = {
      {"empty", {}, "other: no stroke files in it"},
      {"another package's folder", {{"README.md", "# hanzi"}, {"data.js", "x"}}, "no stroke files"},
      {"JSON files that are not stroke files",
       {{"人.json", "[1, 2]"}, {"你.json", "{\"strokes\": []}"}},
       "other: no character could be drawn"},
  };
  for (const Case& c : cases) {
    fs::remove_all("other");
    fs::create_directories("other");
    for (const auto& [name, text] : c.files) writeText("other/" + name, text);
    std::vector<std::string> args = IMPORT;
    args[2] = "other";
    const ToolRun run = cardtool(args);
    EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT) << c.what;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << c.what << ": " << run.err;
    EXPECT_FALSE(fs::exists("SHORT.FRM")) << c.what;
    EXPECT_EQ(testsupport::readFileBytes("LONG.FRM"), mine) << c.what;
  }
  // A folder that is not there is named.
  std::vector<std::string> args = IMPORT;
  args[2] = "missing";
  const ToolRun run = cardtool(args);
  EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT);
  EXPECT_NE(run.err.find("missing: cannot read the folder"), std::string::npos) << run.err;
}

TEST_F(BadInput, StrokeFilesAtFaultAreLeftOutAndNamedWithTheirReason) {
  writeText("strokes/你.json", "{\"medians\": [[[100, 200], [900");  // cut short
  writeText("strokes/好.json", strokeText(100, 1100, 500));          // x beyond 1024
  writeText("strokes/們.json", strokeText(100, 900, 950));           // y above the top, 900
  fs::remove("strokes/人.json");
  fs::create_directories("strokes/人.json");  // there, but no file to read
  const ToolRun run = cardtool(IMPORT);
  ASSERT_EQ(run.code, 0) << run.err;
  for (const char* line : {
           "left out, their stroke files unreadable or not stroke files: 3",
           "  1 人: strokes/人.json: is a folder, not a file",
           "  2 你: strokes/你.json: not valid JSON (at byte ",
           "  3 好: strokes/好.json: a point outside the data's box ([1100,500]; ",
           "long forms left out of LONG.FRM, their stroke files unreadable or not stroke files: 1",
           "  4 們: strokes/們.json: a point outside the data's box ([100,950]; ",
       }) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  // Only 们 is drawn, and only its short form.
  const auto shortForms = testsupport::readCharacterFile("SHORT.FRM");
  ASSERT_EQ(shortForms.size(), 2u);
  EXPECT_EQ(shortForms[1].dictionaryNumber, 4);
  EXPECT_EQ(testsupport::readCharacterFile("LONG.FRM").size(), 1u);
}

TEST_F(BadInput, ADamagedCharacterFileLeavesBothFilesAsTheyWere) {
  // A hand-drawn 人 (1), which --replace would write over.
  common::CharacterRecord mine = common::newCharacter();
  mine.dictionaryNumber = 1;
  mine.pinyin.assign("MINE    ");
  mine.lines[0] = {0, 5, 5, 40, 40};
  const Bytes good = testsupport::characterFileBytes({mine});
  Bytes damaged = good;
  damaged.resize(damaged.size() - 10);
  // Either file damaged, the other one good; with --replace both would be rewritten.
  for (const char* bad : {"LONG.FRM", "SHORT.FRM"}) {
    const std::string other = std::string(bad) == "LONG.FRM" ? "SHORT.FRM" : "LONG.FRM";
    testsupport::writeFileBytes(bad, damaged);
    testsupport::writeFileBytes(other, good);
    std::vector<std::string> args = IMPORT;
    args.push_back("--replace");
    const ToolRun run = cardtool(args);
    EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT) << bad;
    EXPECT_NE(run.err.find(std::string(bad) + ": not a whole number"), std::string::npos)
        << run.err;
    EXPECT_EQ(testsupport::readFileBytes(bad), damaged) << bad;
    EXPECT_EQ(testsupport::readFileBytes(other), good) << bad << " damaged, " << other;
  }
  // One file given for both would lose the short forms.
  fs::remove("LONG.FRM");
  testsupport::writeFileBytes("SHORT.FRM", good);
  std::vector<std::string> args = IMPORT;
  args.insert(args.end(), {"--replace", "--long", "SHORT.FRM"});
  const ToolRun run = cardtool(args);
  EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT);
  EXPECT_NE(run.err.find("are the same file"), std::string::npos) << run.err;
  EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM"), good);
}

// The disk fails as LONG.FRM is put in place: SHORT.FRM, written just before,
// goes back to what it was (or away, when the import made it).
TEST_F(BadInput, WhenTheSecondFileCannotBeWrittenTheFirstIsPutBack) {
  common::CharacterRecord mine = common::newCharacter();
  mine.dictionaryNumber = 1;
  mine.pinyin.assign("MINE    ");
  mine.lines[0] = {0, 5, 5, 40, 40};
  const Bytes before = testsupport::characterFileBytes({mine});
  for (bool there : {true, false}) {
    fs::remove("SHORT.FRM");
    fs::remove("LONG.FRM");
    if (there) {
      testsupport::writeFileBytes("SHORT.FRM", before);
      testsupport::writeFileBytes("LONG.FRM", before);
    }
    std::vector<std::string> args = IMPORT;
    args.push_back("--replace");
    ToolRun run;
    {
      // Each file is written as a new file renamed over the old: the second rename fails.
      const testsupport::ArmedFaults faults(
          {platform::faults::Call::rename, 2, platform::faults::Repeat::once, EIO});
      run = cardtool(args);
    }
    EXPECT_EQ(run.code, cardtool::EXIT_CANNOT_WRITE) << there;
    EXPECT_NE(run.err.find("LONG.FRM: cannot write it"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("and so is SHORT.FRM"), std::string::npos) << run.err;
    if (there) {
      EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM"), before);
      EXPECT_EQ(testsupport::readFileBytes("LONG.FRM"), before);
    } else {
      EXPECT_FALSE(fs::exists("SHORT.FRM"));
      EXPECT_FALSE(fs::exists("LONG.FRM"));
    }
  }
}

TEST_F(BadInput, ASheetOfNumbersTheFileLacksIsRefused) {
  ASSERT_EQ(cardtool(IMPORT).code, 0);
  struct Case {
    const char* numbers;
    const char* message;
  };
  const Case cases[] = {
      {"5000", "SHORT.FRM: no character numbered 5000 in it; nothing drawn"},
      {"1-3,5000", "no character numbered 5000 in it"},
      {"1-20", "no character numbered 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 and 6 more in it"},
  };
  for (const Case& c : cases) {
    const ToolRun run = cardtool({"sheet", "SHORT.FRM", "-o", "page", "--numbers", c.numbers});
    EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT) << c.numbers;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.numbers << ": " << run.err;
    EXPECT_FALSE(fs::exists("page-115-01.png")) << c.numbers;
  }
  EXPECT_EQ(cardtool({"sheet", "SHORT.FRM", "-o", "page", "--numbers", "1-4"}).code, 0);
  EXPECT_TRUE(fs::exists("page-115-01.png"));
}

}  // namespace
