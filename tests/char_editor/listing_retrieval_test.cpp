// The main menu, the file listing, retrieval by number, and the road of one
// character from FENDU's form to the trainer's renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "char_editor/file_listing.h"
#include "common/renderer.h"
#include "tests/char_editor/fendu_fixture.h"

using platform::TraceKind;

namespace {

using common::CharacterRecord;
using common::StrokeLine;
using fendutest::character;
using fendutest::FenduRunTest;
using fendutest::FenduSession;
using fendutest::writeCharacterFile;
using platform::TraceEvent;

// The trace is expected to hold only the first 30 characters of a message: the listing's complaint
// has 31, so its last blank is dropped. Shorter texts pass unchanged.
std::string cut(const std::string& message) {
  return message.substr(0, 30);
}

// Lines and pauses in the order they happened, other events left out, so that one comparison
// checks positions and timing order together.
std::vector<std::string> linesOf(const std::vector<TraceEvent>& events) {
  std::vector<std::string> lines;
  for (const TraceEvent& e : events) {
    if (e.ev == TraceKind::line) {
      lines.push_back(std::to_string(e.x1) + "," + std::to_string(e.y1) + "-" +
                      std::to_string(e.x2) + "," + std::to_string(e.y2));
    } else if (e.ev == TraceKind::pause) {
      lines.push_back("pause " + std::to_string(e.value));
    }
  }
  return lines;
}

// 7 has lines 1, 2 and 5; 12 has one line and its tone over the third letter.
CharacterRecord seven() {
  CharacterRecord record = character(7, "QI");
  record.toneNumber = 2;
  record.tonePlace = 2;
  record.lines[0] = {0, 10, 10, 20, 20};
  record.lines[1] = {0, 30, 30, 40, 40};
  record.lines[4] = {0, 5, 5, 45, 5};
  return record;
}

CharacterRecord twelve() {
  CharacterRecord record = character(12, "SHI");
  record.toneNumber = 4;
  record.tonePlace = 3;
  record.lines[0] = {0, 25, 5, 25, 45};
  return record;
}

TEST_F(FenduRunTest, MainMenuLinesAndWrongKey) {
  // run() puts the key for the title screen in front, so x is the first key that the menu sees.
  ASSERT_EQ(run("xQ"), 0);
  const std::vector<std::string> lines = {"P    Program information ", "C    Change defaults     ",
                                          "L    List the file       ", "A    Add a character     ",
                                          "S    Save the character  ", "R    Retrieve a character",
                                          "M    Modify character    ", "Q    Quit                "};
  // The entries stand 20 pixels apart: the first at y 20, the eighth at 20 + 20 * 7 = 160.
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(trace.hasText(30, 20 + 20 * static_cast<int>(i), lines[i])) << lines[i];
  EXPECT_TRUE(trace.hasText(20, 100, "Only A R M P L C S Q are valid"));
  EXPECT_EQ(trace.countText("Q    Quit                "), 2);  // drawn again after the message
  EXPECT_EQ(trace.events.back().ev, TraceKind::exit);
}

// M straight after the start shows tone 5 and place 1, while A puts a new character there first,
// with tone 5 and place 0. The lists hold one entry for each of the two forms, in that order.
TEST_F(FenduRunTest, ModifyAfterStartEditsTheStartValuesAndAddResetsThePlace) {
  ASSERT_EQ(run("mQ"
                "aQ"
                "Q"),
            0);
  // Number, tone and place of the two forms: start values, then new-character values.
  EXPECT_EQ(trace.textsAt(0, 120), (std::vector<std::string>{"   0", "   0"}));
  EXPECT_EQ(trace.textsAt(0, 150), (std::vector<std::string>{"5", "5"}));
  EXPECT_EQ(trace.textsAt(0, 180), (std::vector<std::string>{"1", "0"}));
}

TEST_F(FenduRunTest, InformationScreenAndDefaultsDialog) {
  // The blank leaves the information screen and the first Q only the defaults dialog; the last Q
  // ends the program.
  ASSERT_EQ(run("P "
                "CQ"
                "Q"),
            0);
  EXPECT_TRUE(trace.hasText(0, 0, "            F E N D U "));
  EXPECT_TRUE(trace.hasText(0, 80, "Q          Quit?"));
}

TEST_F(FenduRunTest, BothFilesChosenRefusesTheListing) {
  writeCharacterFile("SHORT.FRM", {seven()});
  // F3 in the defaults dialog changes the choice of file from the short form that the settings
  // file gave. L is then refused before any record is shown, and the form of M still has number 0
  // and not the 7 in the file.
  ASSERT_EQ(run("CF3Q"
                "L"
                "MQ"
                "Q"),
            0);
  EXPECT_TRUE(trace.hasText(20, 100, "Select file to list"));
  EXPECT_EQ(trace.countText("Back   Next   Quit"), 0);
  EXPECT_EQ(trace.textsAt(0, 120), std::vector<std::string>{"   0"});  // unchanged
}

TEST_F(FenduRunTest, ListingWalksTheFileAndLeavesTheLastRecordShown) {
  writeCharacterFile("SHORT.FRM", {seven(), twelve()});
  // Next to the end, once more past it; then edit and save what was shown last.
  ASSERT_EQ(run("LNNN"
                "MQ"
                "SY"
                "Q"),
            0);
  EXPECT_TRUE(trace.hasText(20, 100, "This is  TIBREN Compatible"));
  EXPECT_EQ(trace.textsAt(110, 150), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(trace.countText("Record number"), 3);
  EXPECT_TRUE(trace.hasText(40, 190, "Back   Next   Quit"));
  EXPECT_TRUE(trace.hasText(0, 120, "Character number"));
  // Two numbers for three records: the header, record 0, is shown without a character number.
  EXPECT_EQ(trace.textsAt(135, 120), (std::vector<std::string>{"   7", "  12"}));
  EXPECT_TRUE(trace.hasText(0, 90, "Q"));
  EXPECT_TRUE(trace.hasText(8, 90, "I"));
  // "M" edits record 2, and saving it asks to overwrite.
  EXPECT_TRUE(trace.hasText(0, 120, "  12"));
  EXPECT_TRUE(trace.hasText(0, 160, "this number. Okay overwrite (N/Y)"));
  // The save replaced record 2 in its place; an appended copy would show as a second 12.
  EXPECT_EQ(fendutest::numbersIn("SHORT.FRM"), (std::vector<int>{0, 7, 12}));
}

// recordNumbers lists every record shown, in order and with repeats; formNumber is the number that
// the listing left in the current character.
struct ListingCase {
  const char* name;
  const char* keys;
  std::vector<std::string> recordNumbers;
  std::string formNumber;  // what "M" shows afterwards
  int complaints;
};

class ListingKeysTest : public FenduRunTest, public testing::WithParamInterface<ListingCase> {};

TEST_P(ListingKeysTest, EndsAndKeepsTheRecordShown) {
  const ListingCase& c = GetParam();
  writeCharacterFile("SHORT.FRM", {seven(), twelve()});
  ASSERT_EQ(run(std::string("L") + c.keys + "MQ" + "Q"), 0);
  EXPECT_EQ(trace.textsAt(110, 150), c.recordNumbers);
  // The listing writes its own caption at the same position, so only the last text there is the
  // number in the form of M.
  EXPECT_EQ(trace.textsAt(0, 120).back(), c.formNumber);
  EXPECT_EQ(trace.countText(cut("  Only  B N or Q  are valid    ")), c.complaints);
}

// "NNBq" shows records 0, 1, 2 and 1 again, and record 1 is the character 7. B on record 0 has
// nothing before it and ends the listing. A wrong key costs one complaint but does not show the
// record again, so "xnQ" gives just 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListingKeysTest,
    testing::Values(ListingCase{"BackOnRecordZeroEnds", "B", {"0"}, "   0", 0},
                    ListingCase{
                        "NextThenBackShowsRecordZeroAgain", "NBQ", {"0", "1", "0"}, "   0", 0},
                    ListingCase{"QuitKeepsTheRecordShown", "NNBq", {"0", "1", "2", "1"}, "   7", 0},
                    ListingCase{"WrongKeyAskedAgain", "xnQ", {"0", "1"}, "   7", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The header record shown last leaves a new character: numbered and saved, it
// is stored with no lines, not with the header's text read as forty lines.
TEST_F(FenduRunTest, ListingEndedOnTheHeaderLeavesANewCharacter) {
  // Three ways to end with record 0 on the screen: back past the start, back to it and quit, and
  // quit at once.
  for (const std::string keys : {"B", "NBQ", "Q"}) {
    SCOPED_TRACE(keys);
    // Written anew in each round, because the round before has added a record to the file.
    writeCharacterFile("SHORT.FRM", {seven()});
    // Number 42 is not in the file, so S adds the record without a question and the next key is
    // free to be the final Q.
    ASSERT_EQ(run("L" + keys + "MN42\rYQ" + "S" + "Q"), 0);
    EXPECT_TRUE(trace.hasText(20, 100, "This is  TIBREN Compatible"));
    EXPECT_EQ(trace.textsAt(110, 150).back(), "0");
    const auto records = fendutest::readCharacterFile("SHORT.FRM");
    // The header, the character 7 and the new one; the size must hold before records[2] is read.
    ASSERT_EQ(records.size(), 3u);
    // Compares the whole record, so a stray line, tone or letter taken from the header would fail
    // as well as a wrong number.
    EXPECT_EQ(records[2], character(42)) << "the header's bytes were saved as a character";
  }
}

TEST_F(FenduRunTest, ListingOfAMissingFile) {
  // The fresh folder holds only the settings file that SetUp wrote. The listing returns to the
  // menu without waiting for a key, so Q ends the program.
  ASSERT_EQ(run("LQ"), 0);
  EXPECT_TRUE(trace.hasText(20, 100, "selected file not present"));
  EXPECT_EQ(trace.countText("Record number"), 0);
}

// A file without a whole record has nothing to list: the listing ends at once
// and the character in hand (12, not yet saved) stays for "M".
TEST_F(FenduRunTest, ListingOfAFileWithoutRecordsEndsAndKeepsTheCharacter) {
  // An empty file and one with 100 bytes, too few for a record, must behave alike.
  for (const size_t size : {size_t{0}, size_t{100}}) {
    SCOPED_TRACE(size);
    testsupport::writeFileBytes("SHORT.FRM", std::vector<uint8_t>(size, 'x'));
    // Character 12 is entered and kept in memory only. L takes no further key here, so M opens the
    // form.
    ASSERT_EQ(run("AN12\rYQ"
                  "L"
                  "MQ"
                  "Q"),
              0);
    EXPECT_EQ(trace.countText("Record number"), 0);
    EXPECT_EQ(trace.textsAt(0, 120).back(), "  12");
    // The listing must not add a header or fill up the torn record.
    EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM").size(), size);
  }
}

struct MarkedCase {
  const char* name;
  const char* keys;  // bring record 1, marked "D", into the current character
};

// GoogleTest finds this by its name and prints the case with it; otherwise a failure would show
// the raw bytes of the pointers.
void PrintTo(const MarkedCase& c, std::ostream* out) {
  *out << c.name;
}

class MarkedRecordTest : public FenduRunTest, public testing::WithParamInterface<MarkedCase> {};

// A character taken from a record marked "D" is saved with a blank status, so
// that the next save finds it and offers to overwrite it instead of adding
// another copy.
TEST_P(MarkedRecordTest, IsSavedUnmarkedAndFoundByTheNextSave) {
  CharacterRecord marked = twelve();
  marked.statusFlag = 'D';
  writeCharacterFile("SHORT.FRM", {marked});
  // The first S passes over the marked record and adds a new one without a question; the second
  // finds that new record, and Y overwrites it.
  ASSERT_EQ(run(std::string(GetParam().keys) + "S" + "SY" + "Q"), 0);
  const auto records = fendutest::readCharacterFile("SHORT.FRM");
  // Header, marked record and one new record: a fourth would mean that the second save had added a
  // copy.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].statusFlag, 'D');
  EXPECT_EQ(records[2].statusFlag, ' ');
  EXPECT_EQ(records[2].pinyin, twelve().pinyin);
  EXPECT_EQ(trace.countText("this number. Okay overwrite (N/Y)"), 1);
}

// Retrieval does find a marked record, unlike the search made by a save. In "LNQ" the N goes from
// the header to record 1, and Q keeps it.
INSTANTIATE_TEST_SUITE_P(Cases, MarkedRecordTest,
                         testing::Values(MarkedCase{"Retrieved", "R12\rY"},
                                         MarkedCase{"Listed", "LNQ"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The line numbers in used count from 1. An empty lines list stands for the case with all forty,
// which is checked by count and last line instead.
struct ListEntryCase {
  const char* name;
  std::vector<int> used;  // line numbers with x1 set
  std::vector<std::string> lines;
};

class ShowListEntryTest : public testing::TestWithParam<ListEntryCase> {};

// The listing draws from (100, 0) and stops at the first unused line after line 1.
TEST_P(ShowListEntryTest, DrawsUpToTheFirstGap) {
  FenduSession s;
  // linesOf reports pauses too, and the expected lists have none.
  s.fendu.session.settings.strokeDelay = 0;
  CharacterRecord& record = s.fendu.currentCharacter;
  record = character(33, "A");
  for (int j : GetParam().used) record.lines[j - 1] = {1, static_cast<uint8_t>(j), 1, 2, 3};
  char_editor::showListEntry(s.fendu);
  const auto lines = linesOf(s.trace().events);
  if (GetParam().lines.empty()) {
    EXPECT_EQ(lines.size(), 40u);  // every line, and nothing after line 40
    EXPECT_EQ(lines.back(), "140,1-102,3");
  } else {
    EXPECT_EQ(lines, GetParam().lines);
  }
  EXPECT_TRUE(s.trace().hasText(0, 120, "Character number"));
  EXPECT_TRUE(s.trace().hasText(135, 120, "  33"));
  EXPECT_TRUE(s.trace().hasText(0, 90, "A"));
}

std::vector<int> allLines() {
  std::vector<int> all;
  for (int j = 1; j <= 40; ++j) all.push_back(j);
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowListEntryTest,
    testing::Values(
        ListEntryCase{"LinesBehindAGapNotShown", {1, 2, 5}, {"101,1-102,3", "102,1-102,3"}},
        ListEntryCase{"LineOneDrawnEvenWhenUnused", {2}, {"100,0-100,0", "102,1-102,3"}},
        ListEntryCase{"AllFortyLines", allLines(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FenduRunTest, RetrievedCharacterIsShownConfirmedAndOfferedForOverwrite) {
  writeCharacterFile("SHORT.FRM", {seven(), twelve()});
  // S finds the number 12 of the retrieved character in the file and asks; N leaves the file as it
  // is.
  ASSERT_EQ(run("R12\rY"
                "SN"
                "Q"),
            0);
  EXPECT_TRUE(trace.hasText(0, 40, "Enter the number of the character"));
  const int confirm = trace.findText(0, 190, "       Is this correct (Y/N) ?");
  // findText gives a place in the trace, negative when the text is missing; the order test below
  // needs a real one.
  ASSERT_GE(confirm, 0);
  EXPECT_GE(trace.findText(0, 120, "  12"), 0);
  // The character must be on the screen before the user is asked whether it is the right one.
  EXPECT_LT(trace.findText(0, 120, "  12"), confirm);
  EXPECT_TRUE(trace.hasText(0, 160, "this number. Okay overwrite (N/Y)"));
  EXPECT_TRUE(trace.hasText(0, 170, "Did not write:"));
}

TEST_F(FenduRunTest, RetrievalTakesTheFirstOfTwoRecords) {
  writeCharacterFile("SHORT.FRM", {character(12, "FIRST"), character(12, "SECOND")});
  // A blank ends the number just as Enter does. The two records share the number and differ in
  // their first letter, which tells them apart on the form.
  ASSERT_EQ(run("R12 Y"
                "Q"),
            0);
  EXPECT_TRUE(trace.hasText(0, 90, "F"));
  EXPECT_FALSE(trace.hasText(0, 90, "S"));
}

// The last four texts are read from the form that M opens after the retrieval, so they show what
// was left in the current character.
struct RetrieveCase {
  const char* name;
  const char* keys;  // after "R"; then "M" shows the character
  int giveUpQuestions;
  int numberQuestions;
  std::string number, pinyinFirst, tone, place;  // the form of "M"
};

class RetrieveTest : public FenduRunTest, public testing::WithParamInterface<RetrieveCase> {};

TEST_P(RetrieveTest, LeavesTheCurrentCharacter) {
  const RetrieveCase& c = GetParam();
  writeCharacterFile("SHORT.FRM", {seven(), twelve()});
  ASSERT_EQ(run(std::string("R") + c.keys + "MQ" + "Q"), 0);
  // One retrieval can ask for the number and offer to give up several times, so both questions are
  // counted exactly.
  EXPECT_EQ(trace.countText("Character not found; give up (Y/N)?"), c.giveUpQuestions);
  if (c.giveUpQuestions > 0) {
    EXPECT_TRUE(trace.hasText(0, 100, "Character not found; give up (Y/N)?"));
  }
  EXPECT_EQ(trace.countText("Enter the number of the character"), c.numberQuestions);
  EXPECT_EQ(trace.textsAt(0, 120).back(), c.number);
  EXPECT_EQ(trace.textsAt(0, 90).back(), c.pinyinFirst);
  EXPECT_EQ(trace.textsAt(0, 150).back(), c.tone);
  EXPECT_EQ(trace.textsAt(0, 180).back(), c.place);
}

// After "7\rN\b" the letters, tone and place of character 7 stay, but its number is 0. When
// nothing was found, the start values remain: blank letters, tone 5, place 1. Backspace at the
// give-up question works like N: in "99\r\b\b" it asks for the number a second time, and the next
// Backspace leaves. "99\rN12\rY" goes on from the failed search to character 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetrieveTest,
    testing::Values(RetrieveCase{"FoundAndConfirmed", "7\ry", 0, 1, "   7", "Q", "2", "2"},
                    RetrieveCase{"WrongLetterAskedAgain", "7\rxY", 0, 1, "   7", "Q", "2", "2"},
                    RetrieveCase{"NoAsksAgainAndBackOutLeavesNumberZero", "7\rN\b", 0, 2, "   0",
                                 "Q", "2", "2"},
                    RetrieveCase{"NotFoundNoAsksAgain", "99\rN12\rY", 1, 2, "  12", "S", "4", "3"},
                    RetrieveCase{"NotFoundGiveUp", "99\rY", 1, 1, "   0", " ", "5", "1"},
                    // Number 0 is the header record's; it is not taken as the character.
                    RetrieveCase{"ZeroIsNotFound", "0\rY", 1, 1, "   0", " ", "5", "1"},
                    RetrieveCase{"EnterAloneIsZero", "\rY", 1, 1, "   0", " ", "5", "1"},
                    RetrieveCase{"BackOutAtOnce", "\b", 0, 1, "   0", " ", "5", "1"},
                    RetrieveCase{"BackOutOfTheQuestionAsksAgain", "99\r\b\b", 1, 2, "   0", " ",
                                 "5", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FenduRunTest, RetrievalMessages) {
  // No character file exists yet. The message comes after the number was entered, and control goes
  // back to the menu without the question whether to give up.
  ASSERT_EQ(run("R5\r"
                "Q"),
            0);
  EXPECT_TRUE(trace.hasText(20, 100, "    File not found   "));
  EXPECT_EQ(trace.countText("Character not found; give up (Y/N)?"), 0);

  writeCharacterFile("SHORT.FRM", {seven()});
  // The x is refused at the confirmation, which is asked again and takes the Y.
  ASSERT_EQ(run("R7\rxY"
                "Q"),
            0);
  EXPECT_TRUE(trace.hasText(20, 100, cut("   Only  Y  or  N  are valid   ")));
}

TEST_F(FenduRunTest, BothFilesRetrieveFromTheShortFormFile) {
  // Replaces the settings from SetUp with form B, both files. Each file then gets a character 7,
  // and the first letter on the form, S or L, shows which one was read.
  common::SettingsRecord settings = fendutest::fenduSettings('B');
  settings.characterFile.assign("SHORT.FRM ");
  fendutest::writeSettingsFile(settings);
  writeCharacterFile("SHORT.FRM", {character(7, "SHORT")});
  writeCharacterFile("LONG.FRM", {character(7, "LONG")});
  ASSERT_EQ(run("R7\rY"
                "Q"),
            0);
  EXPECT_TRUE(trace.hasText(0, 90, "S"));
  EXPECT_FALSE(trace.hasText(0, 90, "L"));
}

// A character drawn and saved in FENDU is what the trainer's renderer draws
// from the file: the same lines, one stroke of two lines with one pause.
TEST_F(FenduRunTest, RoadOfOneCharacterFromTheFormToTheRenderer) {
  ASSERT_EQ(run("A"
                "N42\rY"
                "Pma\r31Y"
                "I5\r110104010Y6\r040104040N"
                "Q"
                "S"
                "Q"),
            0);
  const auto records = fendutest::readCharacterFile("SHORT.FRM");
  ASSERT_EQ(records.size(), 2u);
  const CharacterRecord& saved = records[1];
  EXPECT_EQ(saved.dictionaryNumber, 42);
  EXPECT_EQ(saved.pinyin.str(), "MA      ");
  EXPECT_EQ(saved.toneNumber, 3);
  EXPECT_EQ(saved.tonePlace, 1);
  EXPECT_EQ(saved.lines[4], (StrokeLine{1, 10, 10, 40, 10}));
  EXPECT_EQ(saved.lines[5], (StrokeLine{0, 40, 10, 40, 40}));

  std::vector<CharacterRecord> table = testsupport::readCharacterFile("SHORT.FRM");
  // A new machine for the renderer, so that only the file carries the character over from FENDU.
  platform::HeadlessMachine machine;
  common::openGraphicsScreen();
  // Opening the screen leaves events of its own, which must not mix with the drawing.
  machine.clearEvents();
  const common::CharacterSource source{table.data(), static_cast<int>(table.size()), true, 500};
  common::drawCharacter(source, 30, 40, 42, 1.0);
  EXPECT_EQ(linesOf(machine.events()),
            (std::vector<std::string>{"pause 500", "pause 500", "40,50-70,50", "70,50-70,80",
                                      "pause 500"}));
  // The middle of each line is drawn in colour 3; the point 55,65 lies on neither line and keeps
  // 0.
  EXPECT_EQ(machine.pixel(55, 50), 3);
  EXPECT_EQ(machine.pixel(70, 65), 3);
  EXPECT_EQ(machine.pixel(55, 65), 0);
}

}  // namespace
