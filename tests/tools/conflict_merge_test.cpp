// The data tool's merge of a sync tool's conflict copies: characters by number,
// screens by screen number, review logs by the lines' ids; nothing of the file
// or of a copy is lost, a copy is removed only when asked and only when the
// file holds all of it, and a second run changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/components_table.h"
#include "common/conflict_copies.h"
#include "common/lesson_file.h"
#include "common/review_log.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/cardtool_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::cardtool;
using testsupport::ToolRun;

// Drives the merge of conflict copies and devices' own files through whole runs of cardtool and
// checks the files, the output and the exit code each run leaves. The first two tests ask the name
// predicates directly, since a file's name alone decides whether it is a copy or a device's file.
// The merge tests each make a TempDir first, write a file with its copies beside it under bare
// names, run the tool, then read the results back. Where a second run follows, it has to leave the
// file's bytes as the first did. The small builders here make records that are alike except for
// the number and one text.
common::CharacterRecord character(int number, const char* pinyin) {
  common::CharacterRecord c = common::newCharacter();
  c.dictionaryNumber = static_cast<int16_t>(number);
  std::string padded = pinyin;
  padded.resize(8, ' ');
  c.pinyin.assign(padded);
  return c;
}

// Clears the screen before setting anything, so two screens built from the same arguments compare
// as equal. The meaning is brought to exactly 25 characters: "THREE" becomes five letters and
// twenty spaces, and a longer text would be cut.
common::LessonScreen screen(int number, const std::string& meaning) {
  common::LessonScreen s;
  common::clearLessonScreen(s);
  s.screenNumber = static_cast<int16_t>(number);
  std::string padded = meaning;
  padded.resize(25, ' ');
  s.meaning[0].assign(padded);
  return s;
}

// Keeps the records' order, so comparing the result with a list checks the sorting as well as
// which numbers are there.
std::vector<int> numbersOf(const std::vector<common::CharacterRecord>& records) {
  std::vector<int> numbers;
  for (const auto& r : records) numbers.push_back(r.dictionaryNumber);
  return numbers;
}

TEST(ConflictCopies, NamesOfTheCopiesThatSyncToolsLeave) {
  struct Case {
    const char* file;
    const char* candidate;
    bool copy;
  };
  // The true rows put the marker before the last extension, in either letter case or in the
  // parenthesised form. The false rows each break one condition: the file itself, a marker after
  // the extension, another stem, another extension, and a temporary file's suffix.
  const Case cases[] = {
      {"SHORT.FRM", "SHORT.sync-conflict-20270103-152153-MBSIVTD.FRM", true},
      {"SHORT.FRM", "short.SYNC-CONFLICT-20270103-152153-MBSIVTD.frm", true},
      {"FOREIA01.PIN", "FOREIA01 (conflicted copy 2027-01-03 152153).PIN", true},
      {"FOREIA01.PIN.review.tsv", "FOREIA01.PIN.review.sync-conflict-20270103-1-X.tsv", true},
      {"SHORT.FRM", "SHORT.FRM", false},
      {"SHORT.FRM", "SHORT.FRM.sync-conflict-20270103-152153-X", false},
      {"SHORT.FRM", "LONG.sync-conflict-20270103-152153-X.FRM", false},
      {"FOREIA01.PIN", "FOREIA01.sync-conflict-20270103-152153-X.YAL", false},
      {"SHORT.FRM", "SHORT.FRM.tmp-1a2b3c", false},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the message names
  // the pair that failed.
  for (const Case& c : cases)
    EXPECT_EQ(common::isConflictCopyOf(c.file, c.candidate), c.copy)
        << c.file << " " << c.candidate;
}

TEST(ConflictCopies, ADevicesOwnFileIsNamedBeforeTheLastExtensionAndIsNoCopy) {
  EXPECT_EQ(common::deviceFileName("SHORT.FRM", "LAPTOP"), "SHORT.device-LAPTOP.FRM");
  // Only the last extension is split off, so ".review" stays in front of the device part, and the
  // directory is carried over unchanged.
  EXPECT_EQ(common::deviceFileName("data/FOREIA01.PIN.review.tsv", "pc2"),
            "data/FOREIA01.PIN.review.device-pc2.tsv");
  EXPECT_TRUE(common::isDeviceFileOf("SHORT.FRM", "short.DEVICE-laptop.frm"));
  EXPECT_FALSE(common::isDeviceFileOf("SHORT.FRM", "LONG.device-LAPTOP.FRM"));
  EXPECT_FALSE(common::isConflictCopyOf("SHORT.FRM", "SHORT.device-LAPTOP.FRM"));
  // A sync tool can also make a conflict copy of a device's own file. Such a name is not the
  // device's file, and has a predicate of its own that in turn rejects the plain device file.
  const char* copy = "SHORT.device-LAPTOP.sync-conflict-20270103-152153-MBSIVTD.FRM";
  EXPECT_FALSE(common::isDeviceFileOf("SHORT.FRM", copy));
  EXPECT_TRUE(common::isDeviceFileCopyOf("SHORT.FRM", copy));
  EXPECT_FALSE(common::isDeviceFileCopyOf("SHORT.FRM", "SHORT.device-LAPTOP.FRM"));
  // Refused are the empty name, a hyphen, a space, seventeen letters, dots and a slash. The
  // sixteen letters accepted below mark the longest length allowed.
  for (const char* name : {"", "LAP-TOP", "LAP TOP", "ABCDEFGHIJKLMNOPQ", "..", "a/b"})
    EXPECT_FALSE(common::isDeviceName(name)) << name;
  EXPECT_TRUE(common::isDeviceName("ABCDEFGHIJKLMNOP"));
}

TEST(MergeCopies, CharactersByNumberTheFilesOwnKeptOnADifferenceAndThatCopyLeft) {
  testsupport::TempDir dir;
  // Against this file the first copy repeats 5 and brings 9001, while the second brings 3 and has
  // another 9002. One copy can therefore be absorbed whole and the other cannot.
  testsupport::writeCharacterFile("SHORT.FRM", {character(5, "A"), character(9002, "B")});
  const std::string plain = "SHORT.sync-conflict-20270103-152153-AAAAAAA.FRM";
  const std::string differing = "SHORT.sync-conflict-20270103-152154-BBBBBBB.FRM";
  testsupport::writeCharacterFile(plain, {character(5, "A"), character(9001, "C")});
  testsupport::writeCharacterFile(differing, {character(3, "D"), character(9002, "OTHER")});

  // A differing record is reported but is no failure: the run still exits with 0.
  ToolRun first = cardtool({"merge", "SHORT.FRM", "--remove-copies"});
  ASSERT_EQ(first.code, 0) << first.err;
  const auto merged = testsupport::readCharacterFile("SHORT.FRM");
  // The records come back sorted by number behind a record 0 that the lists above do not name, so
  // the file's 9002 stands at index 4.
  EXPECT_EQ(numbersOf(merged), (std::vector<int>{0, 3, 5, 9001, 9002}));
  EXPECT_EQ(merged[4].pinyin.str(), "B       ");  // the file's own 9002
  EXPECT_NE(first.out.find("character 9002 differs in " + differing), std::string::npos)
      << first.out;
  EXPECT_FALSE(fs::exists(plain));     // all of it is in the file now
  EXPECT_TRUE(fs::exists(differing));  // its 9002 is nowhere else

  const auto before = testsupport::readFileBytes("SHORT.FRM");
  // The differing copy is still there and is read again. Its 3 is already in the file and its 9002
  // still loses to the file's, so there is nothing to add and the bytes must stay the same.
  ToolRun again = cardtool({"merge", "SHORT.FRM", "--remove-copies"});
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM"), before);
  EXPECT_TRUE(fs::exists(differing));
  EXPECT_EQ(cardtool({"check", "SHORT.FRM"}).code, 0);
}

// The devices' own files (FENDU --device) are folded in as copies are, and
// never removed: each stays its device's.
TEST(MergeCopies, TheDevicesOwnFilesAreFoldedInAndKept) {
  testsupport::TempDir dir;
  testsupport::writeCharacterFile("SHORT.FRM", {character(5, "A")});
  const std::string laptop = "SHORT.device-LAPTOP.FRM", phone = "SHORT.device-PHONE.FRM";
  const std::string copy = "SHORT.sync-conflict-20270103-152153-AAAAAAA.FRM";
  testsupport::writeCharacterFile(laptop, {character(5, "A"), character(9001, "C")});
  testsupport::writeCharacterFile(phone, {character(5, "OTHER"), character(9003, "E")});
  // The copy has no character 5. A record that a copy lacks is not taken as deleted, so the file
  // keeps its own.
  testsupport::writeCharacterFile(copy, {character(9002, "D")});
  const ToolRun run = cardtool({"merge", "SHORT.FRM", "--remove-copies"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(numbersOf(testsupport::readCharacterFile("SHORT.FRM")),
            (std::vector<int>{0, 5, 9001, 9002, 9003}));
  EXPECT_EQ(testsupport::readCharacterFile("SHORT.FRM")[1].pinyin.str(), "A       ");
  // The whole output is compared, which fixes its order too: differences first, then the counts,
  // then the removals. The three added are 9001 and 9003 from the devices and 9002 from the copy.
  EXPECT_EQ(run.out, "SHORT.FRM: character 5 differs in " + phone +
                         "; the file's is kept, the other stays in that device's file\n"
                         "SHORT.FRM: 1 copy, 2 devices' files, 3 characters added\n" +
                         copy + ": removed\n");
  // After the merge the file holds all of the laptop's records, which would get a conflict copy
  // removed; a device's file stays even then.
  EXPECT_TRUE(fs::exists(laptop));
  EXPECT_TRUE(fs::exists(phone));
  EXPECT_FALSE(fs::exists(copy));
}

// The character table that cardtool words writes on each device: rows by
// number, the file's row kept where a copy has another.
TEST(MergeCopies, TheCharacterTableByNumber) {
  testsupport::TempDir dir;
  const std::string head = "# number\tshort form\tlong form\n";
  testsupport::writeText("HANZI.TXT", head + "2\t一\t一\n3\t是\t是\n");
  const std::string same = "HANZI.sync-conflict-20270103-152153-AAAAAAA.TXT";
  const std::string other = "HANZI.sync-conflict-20270103-152154-BBBBBBB.TXT";
  testsupport::writeText(same, head + "2\t一\t一\n9\t人\t人\n");
  testsupport::writeText(other, head + "3\t不\t不\n");
  const ToolRun run = cardtool({"merge", "HANZI.TXT", "--remove-copies"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("HANZI.TXT: character 3 differs in " + other +
                         "; the file's is kept, the other stays in that copy\n"),
            std::string::npos)
      << run.out;
  // Both copies are counted, but only 9 is new: 2 is the same in the file, and 3 differs and is
  // not taken.
  EXPECT_NE(run.out.find("HANZI.TXT: 2 copies, 1 character added\n"), std::string::npos);
  const auto text = [](const char* name) {
    const std::vector<uint8_t> bytes = testsupport::readFileBytes(name);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string merged = text("HANZI.TXT");
  // Searches for the rows instead of comparing the whole text, so the check covers the rows and
  // their order but not the heading above them.
  EXPECT_NE(merged.find("2\t一\t一\n3\t是\t是\n9\t人\t人\n"), std::string::npos) << merged;
  EXPECT_FALSE(fs::exists(same));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(cardtool({"merge", "HANZI.TXT"}).code, 0);
  EXPECT_EQ(text("HANZI.TXT"), merged);

  // A device's own table (cardtool words --device) is folded in the same way
  // and never removed.
  const std::string phone = "HANZI.device-PHONE.TXT";
  testsupport::writeText(phone, head + "3\t不\t不\n7\t大\t大\n");
  // The copy with the other row 3 was kept by the first run, so this run meets it again beside the
  // phone's table. That is why the summary below counts one copy and one device's file, with 7 as
  // the only addition.
  const ToolRun devices = cardtool({"merge", "HANZI.TXT", "--remove-copies"});
  ASSERT_EQ(devices.code, 0) << devices.err;
  EXPECT_NE(devices.out.find("HANZI.TXT: character 3 differs in " + phone +
                             "; the file's is kept, the other stays in that device's file\n"),
            std::string::npos)
      << devices.out;
  EXPECT_NE(devices.out.find("HANZI.TXT: 1 copy, 1 device's file, 1 character added\n"),
            std::string::npos)
      << devices.out;
  // The new 7 goes between 3 and 9, so rows are placed by number and not appended.
  EXPECT_NE(text("HANZI.TXT").find("3\t是\t是\n7\t大\t大\n9\t人\t人\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(phone));
}

// The two tables of the characters' parts beside HANZI.TXT, merged as it is:
// COMPONENTS.TXT by number, COMPONENT-LINES.TXT by component.
TEST(MergeCopies, ThePartsTablesByNumberAndByComponent) {
  testsupport::TempDir dir;
  const auto text = [](const std::string& name) {
    const std::vector<uint8_t> bytes = testsupport::readFileBytes(name);
    return std::string(bytes.begin(), bytes.end());
  };
  // Makes the list for one number: a single character whose one part is also given as its radical.
  // Two lists for the same character differ only when the radical passed in differs.
  const auto parts = [](const char* character, const char* radical) {
    return std::vector<common::ComponentRow>{{character, {{radical}, radical, "mouth"}}};
  };
  // Both drawings start out value-initialised and get only their first element set, with the last
  // two numbers swapped. That one element is enough to make them count as different.
  common::ComponentDrawing one{}, other{};
  one[0] = {0, 1, 1, 40, 1};
  other[0] = {0, 1, 1, 1, 40};
  // The text in difference goes before the copy's name in the expected output, and added is the
  // summary that follows the file's name.
  struct Case {
    std::string file, copy, device, fileText, copyText, deviceText, difference, added, merged;
  };
  // Both cases have the same shape: the copy has one key in common with the file but with other
  // content, plus one new key, and the device's file brings another new key. For COMPONENTS.TXT
  // these are 2, 5 and 7, which gives two added.
  const Case cases[] = {
      {"COMPONENTS.TXT", "COMPONENTS.sync-conflict-20270103-152153-AAAAAAA.TXT",
       "COMPONENTS.device-PHONE.TXT", common::componentsTableText({{2, parts("吃", "口")}}),
       common::componentsTableText({{2, parts("吃", "乞")}, {5, parts("叫", "口")}}),
       common::componentsTableText({{7, parts("喝", "口")}}), "character 2 differs in ",
       "1 copy, 1 device's file, 2 characters added\n",
       common::componentsTableText(
           {{2, parts("吃", "口")}, {5, parts("叫", "口")}, {7, parts("喝", "口")}})},
      {"COMPONENT-LINES.TXT", "COMPONENT-LINES.sync-conflict-20270103-152153-AAAAAAA.TXT",
       "COMPONENT-LINES.device-PHONE.TXT", common::componentLinesText({{"口", one}}),
       common::componentLinesText({{"口", other}, {"乞", one}}),
       common::componentLinesText({{"人", one}}), "component 口 differs in ",
       "1 copy, 1 device's file, 2 components added\n",
       common::componentLinesText({{"口", one}, {"乞", one}, {"人", one}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testsupport::writeText(c.file, c.fileText);
    testsupport::writeText(c.copy, c.copyText);
    testsupport::writeText(c.device, c.deviceText);
    const ToolRun run = cardtool({"merge", c.file, "--remove-copies"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find(c.file + ": " + c.difference + c.copy +
                           "; the file's is kept, the other stays in that copy\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(c.file + ": " + c.added), std::string::npos) << run.out;
    // The file's row of the key both have, the copy's and the device's new ones.
    EXPECT_EQ(text(c.file), c.merged);
    // Removal was asked for, but the copy's differing row is not in the file, so the copy has to
    // stay.
    EXPECT_TRUE(fs::exists(c.copy));
    EXPECT_TRUE(fs::exists(c.device));
    EXPECT_EQ(cardtool({"merge", c.file}).code, 0);
    EXPECT_EQ(text(c.file), c.merged);
  }
}

TEST(MergeCopies, ScreensByNumberNewOnesAtTheEndAndCopiesKeptUnlessAsked) {
  testsupport::TempDir dir;
  // The screens are out of numeric order on purpose: the merge must leave 3 before 1 and append
  // the copy's 7 and 2 in the copy's order, giving 3, 1, 7, 2.
  testsupport::writeLessonFile("FOREIA01.PIN", {screen(3, "THREE"), screen(1, "ONE")});
  const std::string copy = "FOREIA01.sync-conflict-20270103-152153-AAAAAAA.PIN";
  testsupport::writeLessonFile(
      copy, {screen(3, "THREE"), screen(1, "ONE"), screen(7, "SEVEN"), screen(2, "TWO")});
  ToolRun run = cardtool({"merge", "FOREIA01.PIN"});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto screens = testsupport::lessonScreensOf(testsupport::readFileBytes("FOREIA01.PIN"));
  // Five, because the screens read back have one more at index 0 in front of the four. ASSERT
  // stops the test here, before the indexing below could run past the end.
  ASSERT_EQ(screens.size(), 5u);
  EXPECT_EQ(screens[1].screenNumber, 3);
  EXPECT_EQ(screens[2].screenNumber, 1);
  EXPECT_EQ(screens[3].screenNumber, 7);
  EXPECT_EQ(screens[4].screenNumber, 2);
  EXPECT_TRUE(fs::exists(copy));  // not asked to remove it
  // The earlier run already took in 7 and 2, so this one has nothing to add, and the copy can go
  // because the file holds all of it.
  EXPECT_EQ(cardtool({"merge", "FOREIA01.PIN", "--remove-copies"}).code, 0);
  EXPECT_FALSE(fs::exists(copy));
}

TEST(MergeCopies, ALogsCopiesFoldedIntoItWithItsOwnUnreadLinesKept) {
  testsupport::TempDir dir;
  const common::LessonScreen one = screen(1, "ONE");
  // Entries made here share lesson, screen and card and differ only in id and time, so the same
  // arguments give the same line in the log and in its copy.
  const auto line = [&](uint64_t id, int64_t time) {
    common::ReviewEntry e;
    e.id = id;
    e.time_ms = time;
    e.lesson = "FOREIA01.PIN";
    e.screen = 1;
    e.card = common::cardKey(one, 'C', 'E');
    return common::encodeReviewEntry(e);
  };
  const int64_t day = 1798934400000;  // 2027-01-03
  const std::string log = "FOREIA01.PIN.review.tsv";
  const std::string copy = "FOREIA01.PIN.review.sync-conflict-20270103-152153-AAAAAAA.tsv";
  testsupport::writeText(log, std::string(common::REVIEW_LOG_HEADER) + line(1, day) +
                                  line(3, day + 3000) + "not an answer\n");
  testsupport::writeText(
      copy, std::string(common::REVIEW_LOG_HEADER) + line(1, day) + line(2, day + 2000));
  ToolRun run = cardtool({"merge-log", log, "--remove-copies"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("1 answer added"), std::string::npos) << run.out;
  // Answer 1 is in both logs and appears once, answer 2 lands between 1 and 3, and the line that
  // cannot be read as an answer is kept at the end. Comparing bytes also shows that nothing else
  // was rewritten.
  EXPECT_EQ(testsupport::readFileBytes(log), testsupport::Bytes([&] {
              std::string t = std::string(common::REVIEW_LOG_HEADER) + line(1, day) +
                              line(2, day + 2000) + line(3, day + 3000) + "not an answer\n";
              return std::vector<uint8_t>(t.begin(), t.end());
            }()));
  EXPECT_FALSE(fs::exists(copy));
  const auto before = testsupport::readFileBytes(log);
  // The plain merge command takes a review log as well. With the copy gone there is nothing to
  // fold in, and the log must keep its bytes.
  EXPECT_EQ(cardtool({"merge", log}).code, 0);
  EXPECT_EQ(testsupport::readFileBytes(log), before);
}

TEST(MergeCopies, BadInputIsRefusedAndNothingWritten) {
  testsupport::TempDir dir;
  testsupport::writeText("ZUZO.SHU", std::string(43, 'x'));
  // Exit code 2 stands for a request that is refused: here a file that merge does not handle, then
  // a missing file, no file at all, and options that do not go together.
  EXPECT_EQ(cardtool({"merge", "ZUZO.SHU"}).code, 2);
  EXPECT_EQ(cardtool({"merge", "MISSING.FRM"}).code, 2);
  EXPECT_EQ(cardtool({"merge"}).code, 2);
  EXPECT_EQ(cardtool({"merge-log", "A.tsv", "B.tsv", "--remove-copies", "-o", "C.tsv"}).code, 2);
  testsupport::writeCharacterFile("SHORT.FRM", {character(5, "A")});
  // Four bytes that are no character file. An unreadable copy does not fail the run, unlike a bad
  // main file: the code is 0, the file keeps its bytes, and the copy stays although removal was
  // asked for, as its contents were not merged.
  testsupport::writeText("SHORT.sync-conflict-20270103-152153-A.FRM", "torn");
  const auto before = testsupport::readFileBytes("SHORT.FRM");
  ToolRun run = cardtool({"merge", "SHORT.FRM", "--remove-copies"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM"), before);
  EXPECT_TRUE(fs::exists("SHORT.sync-conflict-20270103-152153-A.FRM"));
}

}  // namespace
