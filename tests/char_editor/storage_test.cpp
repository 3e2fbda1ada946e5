// Saving characters: new files with their header record, the sorted order, the
// overwrite question, the "D" mark, both files, and files that cannot be written.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "char_editor/character_storage.h"
#include "tests/char_editor/fendu_fixture.h"
#include "tests/support/other_lock.h"

using platform::TraceKind;

namespace {

using common::CharacterRecord;
using fendutest::character;
using fendutest::FenduRunTest;
using fendutest::numbersIn;
using fendutest::readCharacterFile;
using fendutest::writeCharacterFile;

// "A", the number, "Q" out of the form, "S".
std::string saveKeys(int number) {
  return "AN" + std::to_string(number) + "\rYQS";
}

std::vector<int> pausesBetween(const fendutest::Trace& trace, int from, int to) {
  std::vector<int> pauses;
  for (int i = from; i < to; ++i)
    if (trace.events[i].ev == TraceKind::pause)
      pauses.push_back(trace.events[i].value);
  return pauses;
}

std::vector<std::string> pinyinsIn(const std::string& name) {
  std::vector<std::string> pinyins;
  for (const auto& record : readCharacterFile(name)) pinyins.push_back(record.pinyin.str());
  return pinyins;
}

TEST_F(FenduRunTest, FirstSaveCreatesTheFileWithItsHeaderRecord) {
  ASSERT_EQ(run(saveKeys(300) + "Q"), 0);
  const std::vector<uint8_t> bytes = testsupport::readFileBytes("SHORT.FRM");
  ASSERT_EQ(bytes.size(), 428u);

  std::vector<uint8_t> header(214, ' ');
  header[0] = 0;
  header[1] = 0;
  header[2] = 8;
  const std::string pinyin = "This  is";
  const std::string mark = "TIBREN compa   le";
  std::copy(pinyin.begin(), pinyin.end(), header.begin() + 3);
  std::copy(mark.begin(), mark.end(), header.begin() + 13);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 214), header);
  EXPECT_EQ(common::decodeCharacter(bytes.data() + 214), character(300));

  const int start = trace.findText(0, 0, "This character will be saved to:");
  ASSERT_GE(start, 0);
  EXPECT_TRUE(trace.hasText(0, 10, "SHORT.FRM "));
  const int opening = trace.findText(0, 130, "Opening New File", start);
  ASSERT_GT(opening, start);
  EXPECT_TRUE(trace.hasText(10, 140, "SHORT.FRM "));
  EXPECT_TRUE(trace.hasText(90, 140, " old record count was: "));
  EXPECT_EQ(trace.textsAt(270, 140), std::vector<std::string>{"1"});
  // Opening the new file, the record count, the report: 2000 ms each.
  EXPECT_EQ(pausesBetween(trace, start, static_cast<int>(trace.events.size())),
            (std::vector<int>{2000, 2000, 2000}));
}

struct OrderCase {
  std::vector<int> saved;
  std::vector<int> file;
};

class SaveOrderTest : public FenduRunTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(SaveOrderTest, EachSaveLeavesTheFileSorted) {
  std::string keys;
  for (int number : GetParam().saved) keys += saveKeys(number);
  ASSERT_EQ(run(keys + "Q"), 0);
  EXPECT_EQ(numbersIn("SHORT.FRM"), GetParam().file);
  // The count before each save, header included.
  EXPECT_EQ(trace.textsAt(270, 140), (std::vector<std::string>{"1", "2", "3"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveOrderTest,
                         testing::Values(OrderCase{{300, 12, 7}, {0, 7, 12, 300}},
                                         OrderCase{{20, 5, 12}, {0, 5, 12, 20}}));

TEST(SortCharacterFile, WholeFileByNumberEqualNumbersInFileOrder) {
  testsupport::TempDir dir;
  writeCharacterFile(
      "SHORT.FRM", {character(30, "A"), character(5, "B"), character(30, "C"), character(5, "D")});
  fendutest::FenduSession s;
  char_editor::sortCharacterFile(s.fendu, "SHORT.FRM ");
  EXPECT_EQ(pinyinsIn("SHORT.FRM"),
            (std::vector<std::string>{"This  is", "B       ", "D       ", "A       ", "C       "}));
}

TEST_F(FenduRunTest, NumberZeroIsNotSaved) {
  ASSERT_EQ(run("S" + std::string("AQS") + "Q"), 0);
  EXPECT_EQ(trace.countText("CHARACTER NUMBER NOT IN RANGE 1-9999"), 2);
  EXPECT_TRUE(trace.hasText(0, 0, "CHARACTER NUMBER NOT IN RANGE 1-9999"));
  EXPECT_EQ(trace.countText("This character will be saved to:"), 0);
  EXPECT_FALSE(std::filesystem::exists("SHORT.FRM"));
}

TEST_F(FenduRunTest, FileWithOnlyTheHeaderTakesTheFirstCharacterAtIndexOne) {
  writeCharacterFile("SHORT.FRM", {});
  ASSERT_EQ(run(saveKeys(9) + "Q"), 0);
  EXPECT_EQ(numbersIn("SHORT.FRM"), (std::vector<int>{0, 9}));
  EXPECT_EQ(trace.countText("Opening New File"), 0);
  EXPECT_EQ(trace.countText("this number. Okay overwrite (N/Y)"), 0);
  EXPECT_EQ(trace.textsAt(270, 140), std::vector<std::string>{"1"});
  EXPECT_EQ(trace.countText("A conflict copy lies beside it:"), 0);
}

// A sync tool's conflict copy beside the file: the save adds the copy's
// characters that the file lacks with its own (the tool may rename a newer
// copy over that one); a number both have keeps the file's, and the copy stays.
TEST_F(FenduRunTest, ASaveBringsTheConflictCopysCharactersIntoTheFile) {
  writeCharacterFile("SHORT.FRM", {character(5), character(20)});
  common::CharacterRecord other = character(20);
  other.lines[0] = {0, 1, 1, 2, 2};
  const std::string copy = "SHORT.sync-conflict-20270103-152153-MBSIVTD.FRM";
  writeCharacterFile(copy, {character(7), other, character(30)});
  ASSERT_EQ(run(saveKeys(9) + "Q"), 0);
  EXPECT_EQ(numbersIn("SHORT.FRM"), (std::vector<int>{0, 5, 7, 9, 20, 30}));
  EXPECT_EQ(readCharacterFile("SHORT.FRM")[4].lines[0].x1, character(20).lines[0].x1);
  EXPECT_TRUE(std::filesystem::exists(copy));
  EXPECT_TRUE(trace.hasText(0, 180, "A conflict copy lies beside it:"));
  EXPECT_TRUE(trace.hasText(120, 190, "SHORT.FRM "));
}

// With --device each saved character also goes into the device's own file
// beside the file (replaced there when saved again); another device's file is
// folded in as a conflict copy is and left as it is. Without it no such file.
TEST_F(FenduRunTest, WithADeviceEachSaveAlsoGoesIntoItsOwnFile) {
  writeCharacterFile("SHORT.FRM", {character(5)});
  ASSERT_EQ(run(saveKeys(9) + "Q"), 0);
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string().find(".device-"), std::string::npos);
  const std::string own = "SHORT.device-LAPTOP.FRM", other = "SHORT.device-PHONE.FRM";
  writeCharacterFile(other, {character(7)});
  ASSERT_EQ(run(saveKeys(12) + saveKeys(3) + "Q", "LAPTOP"), 0);
  EXPECT_EQ(numbersIn("SHORT.FRM"), (std::vector<int>{0, 3, 5, 7, 9, 12}));
  EXPECT_EQ(numbersIn(own), (std::vector<int>{0, 3, 12}));
  EXPECT_EQ(readCharacterFile(own)[0], common::headerCharacterRecord());
  EXPECT_EQ(numbersIn(other), (std::vector<int>{0, 7}));
  EXPECT_EQ(trace.countText("A conflict copy lies beside it:"), 0);
  // An overwrite agreed to replaces the device's record of that number.
  ASSERT_EQ(run("AN12\rYPma\r11YQSYQ", "LAPTOP"), 0);
  EXPECT_EQ(numbersIn(own), (std::vector<int>{0, 3, 12}));
  EXPECT_EQ(pinyinsIn(own)[2], "MA      ");
  EXPECT_EQ(pinyinsIn("SHORT.FRM")[5], "MA      ");
}

// An empty file gets the header record first, so that the character does not
// become record 0; a file that is not a whole number of records is some other
// file: the save says so and leaves it as it is.
TEST_F(FenduRunTest, FileOfNoWholeRecordsIsMadeAnewOnlyWhenEmpty) {
  for (const size_t size : {size_t{0}, size_t{100}, size_t{214 * 2 + 7}}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> bytes(size, 'x');
    testsupport::writeFileBytes("SHORT.FRM", bytes);
    ASSERT_EQ(run(saveKeys(9) + "Q"), 0);
    if (size == 0) {
      EXPECT_EQ(numbersIn("SHORT.FRM"), (std::vector<int>{0, 9}));
      EXPECT_EQ(readCharacterFile("SHORT.FRM")[0], common::headerCharacterRecord());
      EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM").size(), 428u);
      EXPECT_EQ(trace.textsAt(270, 140), std::vector<std::string>{"0"});
    } else {
      EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM"), bytes);
      EXPECT_TRUE(trace.hasText(20, 100, " Not a character file!"));
      EXPECT_EQ(trace.countText(" old record count was: "), 0);
    }
  }
}

struct OverwriteCase {
  const char* name;
  std::vector<CharacterRecord> existing;  // after the header
  const char* answers;
  std::vector<std::string> pinyinsAfter;  // header first
  int questions;
  bool didNotWrite;
  int complaints;
};

class OverwriteTest : public FenduRunTest, public testing::WithParamInterface<OverwriteCase> {};

// The new 12 is "MA"; records already there keep their place, and an overwrite
// does not sort the file.
TEST_P(OverwriteTest, AsksForEveryMatch) {
  const OverwriteCase& c = GetParam();
  writeCharacterFile("SHORT.FRM", c.existing);
  ASSERT_EQ(run(std::string("AN12\rYPma\r11YQS") + c.answers + "Q"), 0);
  EXPECT_EQ(pinyinsIn("SHORT.FRM"), c.pinyinsAfter);
  EXPECT_EQ(trace.countText("This file has a character by"), c.questions);
  EXPECT_EQ(trace.countText("this number. Okay overwrite (N/Y)"), c.questions);
  EXPECT_TRUE(trace.hasText(0, 150, "This file has a character by"));
  EXPECT_TRUE(trace.hasText(0, 160, "this number. Okay overwrite (N/Y)"));
  EXPECT_EQ(trace.hasText(0, 170, "Did not write:"), c.didNotWrite);
  EXPECT_EQ(trace.hasText(130, 170, "SHORT.FRM "), c.didNotWrite);
  EXPECT_EQ(trace.countText(std::string("    Only Y or N are valid     ").substr(0, 30)),
            c.complaints);
}

const std::string HEADER = "This  is";

INSTANTIATE_TEST_SUITE_P(
    Cases, OverwriteTest,
    testing::Values(
        OverwriteCase{"YesInPlace",
                      {character(300, "OLD"), character(12, "OLD")},
                      "Y",
                      {HEADER, "OLD     ", "MA      "},
                      1,
                      false,
                      0},
        OverwriteCase{"LowerCaseYes",
                      {character(300, "OLD"), character(12, "OLD")},
                      "y",
                      {HEADER, "OLD     ", "MA      "},
                      1,
                      false,
                      0},
        OverwriteCase{"NoWritesNothing",
                      {character(12, "OLD"), character(300, "OLD")},
                      "n",
                      {HEADER, "OLD     ", "OLD     "},
                      1,
                      true,
                      0},
        OverwriteCase{
            "OtherKeyAskedAgain", {character(12, "OLD")}, "xN", {HEADER, "OLD     "}, 1, true, 1},
        OverwriteCase{"LastAnswerAndPositionCount",
                      {character(12, "ONE"), character(12, "TWO")},
                      "NY",
                      {HEADER, "ONE     ", "MA      "},
                      2,
                      false,
                      0},
        OverwriteCase{"LastAnswerNo",
                      {character(12, "ONE"), character(12, "TWO")},
                      "YN",
                      {HEADER, "ONE     ", "TWO     "},
                      2,
                      true,
                      0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FenduRunTest, RecordMarkedDeletedIsPassedOverAndTheNewOneSortedBesideIt) {
  CharacterRecord deleted = character(12, "DEL");
  deleted.statusFlag = 'D';
  writeCharacterFile("SHORT.FRM", {deleted, character(30, "X")});
  ASSERT_EQ(run(std::string("AN12\rYPma\r11YQS") + "Q"), 0);
  EXPECT_EQ(trace.countText("this number. Okay overwrite (N/Y)"), 0);
  const auto records = readCharacterFile("SHORT.FRM");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(numbersIn("SHORT.FRM"), (std::vector<int>{0, 12, 12, 30}));
  // The sort keeps records of equal number in file order.
  EXPECT_EQ(records[1].statusFlag, 'D');
  EXPECT_EQ(records[2].pinyin.str(), "MA      ");
  EXPECT_EQ(records[3].pinyin.str(), "X       ");
}

class BothFilesTest : public FenduRunTest {
 protected:
  void SetUp() override {
    common::SettingsRecord settings = fendutest::fenduSettings('B');
    settings.characterFile.assign("SHORT.FRM ");
    fendutest::writeSettingsFile(settings);
  }
};

TEST_F(BothFilesTest, LongFormFileFirstThenShortFormFile) {
  ASSERT_EQ(run(saveKeys(20) + "Q"), 0);
  EXPECT_EQ(numbersIn("LONG.FRM"), (std::vector<int>{0, 20}));
  EXPECT_EQ(numbersIn("SHORT.FRM"), (std::vector<int>{0, 20}));
  EXPECT_EQ(testsupport::readFileBytes("LONG.FRM").size(), 428u);
  EXPECT_TRUE(trace.hasText(0, 10, "both LONG.FRM and SHORT.FRM"));
  const int longOpening = trace.findText(0, 30, "Opening New File");
  const int longCount = trace.findText(10, 40, "LONG.FRM  ");
  const int shortOpening = trace.findText(0, 130, "Opening New File");
  const int shortCount = trace.findText(10, 140, "SHORT.FRM  ");
  ASSERT_GE(longOpening, 0);
  EXPECT_LT(longOpening, longCount);
  EXPECT_LT(longCount, shortOpening);
  EXPECT_LT(shortOpening, shortCount);
  EXPECT_EQ(trace.textsAt(270, 40), std::vector<std::string>{"1"});
  EXPECT_EQ(trace.textsAt(270, 140), std::vector<std::string>{"1"});
}

TEST_F(BothFilesTest, DeclinedOverwriteOfLongFormsDoesNotStopShortForms) {
  writeCharacterFile("LONG.FRM", {character(20, "OLD")});
  const auto longBefore = testsupport::readFileBytes("LONG.FRM");
  ASSERT_EQ(run(saveKeys(20) + "N" + "Q"), 0);
  EXPECT_EQ(testsupport::readFileBytes("LONG.FRM"), longBefore);
  EXPECT_TRUE(trace.hasText(0, 60, "this number. Okay overwrite (N/Y)"));
  EXPECT_TRUE(trace.hasText(0, 70, "Did not write:"));
  EXPECT_TRUE(trace.hasText(130, 70, "LONG.FRM  "));
  EXPECT_EQ(numbersIn("SHORT.FRM"), (std::vector<int>{0, 20}));
  EXPECT_TRUE(trace.hasText(0, 130, "Opening New File"));
}

TEST_F(FenduRunTest, FileThatCannotBeOpenedIsReportedAndNothingWritten) {
  std::filesystem::create_directory("SHORT.FRM");
  ASSERT_EQ(run(saveKeys(20) + "Q"), 0);
  EXPECT_TRUE(trace.hasText(20, 100, " Disk Problems!"));
  EXPECT_TRUE(trace.hasText(20, 100, std::string("        DISK PROBLEMS !        ").substr(0, 30)));
  EXPECT_EQ(trace.countText(" old record count was: "), 0);
  EXPECT_TRUE(std::filesystem::is_directory("SHORT.FRM"));
}

// A sparse file of 3.2 GB in a child whose address space is kept at 2 GiB:
// the save refuses it with its disk-problem message, writes nothing and goes
// on to the menu, where it used to end on the failed allocation. (Under the
// sanitizers an address-space limit is not usable.)
TEST_F(FenduRunTest, FileTooLargeForMemoryIsRefusedAndNothingWritten) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not go with the sanitizers";
#else
  writeCharacterFile("SHORT.FRM", {character(9)});
  const off_t size = off_t{15000000} * 214;
  ASSERT_EQ(::truncate("SHORT.FRM", size), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{rlim_t{2} << 30, rlim_t{2} << 30};
    ::setrlimit(RLIMIT_AS, &limit);
    const int code = run(saveKeys(20) + "Q");
    const bool refused =
        code == 0 &&
        trace.hasText(20, 100, std::string("        DISK PROBLEMS !        ").substr(0, 30)) &&
        trace.countText(" old record count was: ") == 0;
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not refused cleanly: " << status;
  EXPECT_EQ(std::filesystem::file_size("SHORT.FRM"), static_cast<uintmax_t>(size));
  EXPECT_EQ(testsupport::entriesBesideTheLock(), 2);  // and ZUZO.SHU
#endif
}

// Write permission taken away for the time of a test. Permission bits do not
// bind root, so as root the file-system user becomes an unprivileged one, which
// also drops the powers that override them.
class WriteProtection {
 public:
  WriteProtection() {
    if (geteuid() == 0) {
      setfsuid(NOBODY);
      switched_ = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == NOBODY;
    }
  }
  ~WriteProtection() {
    if (switched_)
      setfsuid(0);
  }
  // False (the test should skip) when the folder can still be written.
  bool folderIsProtected() const {
    const bool created = static_cast<bool>(std::ofstream("probe"));
    std::error_code ignored;
    std::filesystem::remove("probe", ignored);
    return !created;
  }

 private:
  static constexpr uid_t NOBODY = 65534;
  bool switched_ = false;
};

std::vector<std::string> filesHere() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (!testsupport::isLockFile(entry.path()))
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct ReadOnlyFolderCase {
  const char* name;
  bool fileExists;
  std::vector<int> numbersAfter;  // empty: no file
  const char* countShown;         // nullptr: no count reported
  bool diskProblems;
};

void PrintTo(const ReadOnlyFolderCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadOnlyFolderTest : public FenduRunTest,
                           public testing::WithParamInterface<ReadOnlyFolderCase> {};

// No copy can be made beside the file: a writable file takes the character in
// place, sorted; a missing file cannot be made, and no count is reported for it.
TEST_P(ReadOnlyFolderTest, WritableFileTakesTheCharacterInPlace) {
  const ReadOnlyFolderCase& c = GetParam();
  if (c.fileExists) {
    writeCharacterFile("SHORT.FRM", {character(300, "A")});
    ::chmod("SHORT.FRM", 0666);
  }
  ::chmod(".", 0555);
  {
    WriteProtection protection;
    if (!protection.folderIsProtected()) {
      ::chmod(".", 0755);
      GTEST_SKIP() << "the folder cannot be made read-only here";
    }
    ASSERT_EQ(run(saveKeys(12) + "Q"), 0);
  }
  ::chmod(".", 0755);
  if (c.numbersAfter.empty()) {
    EXPECT_FALSE(std::filesystem::exists("SHORT.FRM"));
  } else {
    EXPECT_EQ(numbersIn("SHORT.FRM"), c.numbersAfter);
  }
  if (c.countShown) {
    EXPECT_EQ(trace.textsAt(270, 140), std::vector<std::string>{c.countShown});
  } else {
    EXPECT_EQ(trace.countText(" old record count was: "), 0);
  }
  EXPECT_EQ(trace.hasText(20, 100, std::string("        DISK PROBLEMS !        ").substr(0, 30)),
            c.diskProblems);
  // Nothing was left beside the file.
  EXPECT_EQ(filesHere().size(), c.numbersAfter.empty() ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyFolderTest,
    testing::Values(ReadOnlyFolderCase{"ExistingFile", true, {0, 12, 300}, "2", false},
                    ReadOnlyFolderCase{"MissingFile", false, {}, nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadOnlyFileCase {
  const char* name;
  std::string keys;
  std::vector<std::string> shown;     // messages, cut as the frame cuts them
  std::vector<std::string> notShown;  // what comes only after a successful opening
};

void PrintTo(const ReadOnlyFileCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadOnlyFileTest : public FenduRunTest,
                         public testing::WithParamInterface<ReadOnlyFileCase> {};

// A file that takes no writing fails at the opening, for whoever runs FENDU:
// each operation shows its own disk problem and nothing after it.
TEST_P(ReadOnlyFileTest, FailsAtTheOpening) {
  const ReadOnlyFileCase& c = GetParam();
  writeCharacterFile("SHORT.FRM", {character(300, "A")});
  ::chmod("SHORT.FRM", 0444);
  const auto before = testsupport::readFileBytes("SHORT.FRM");
  ASSERT_EQ(run(c.keys + "Q"), 0);
  for (const std::string& text : c.shown)
    EXPECT_TRUE(trace.hasText(20, 100, text.substr(0, 30))) << text;
  for (const std::string& text : c.notShown) EXPECT_EQ(trace.countText(text), 0) << text;
  EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyFileTest,
    testing::Values(
        ReadOnlyFileCase{"Save",
                         saveKeys(300) + "Y",
                         {" Disk Problems!", "        DISK PROBLEMS !        "},
                         {" old record count was: ", "this number. Okay overwrite (N/Y)"}},
        ReadOnlyFileCase{"Listing", "L", {"  Disk problems or no file    "}, {"Record number"}},
        ReadOnlyFileCase{
            "Retrieval", "R300\r", {"    disk problems!   "}, {"       Is this correct (Y/N) ?"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FenduRunTest, ReadOnlyFileSaveWaitsAfterEachMessage) {
  writeCharacterFile("SHORT.FRM", {character(300, "A")});
  ::chmod("SHORT.FRM", 0444);
  ASSERT_EQ(run(saveKeys(12) + "Q"), 0);
  const int first = trace.findText(20, 100, " Disk Problems!");
  const int second =
      trace.findText(20, 100, std::string("        DISK PROBLEMS !        ").substr(0, 30));
  ASSERT_GE(first, 0);
  ASSERT_GT(second, first);
  EXPECT_EQ(pausesBetween(trace, first, second).back(), 300);
}

}  // namespace
