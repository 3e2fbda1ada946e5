// The data tool's commands, run in process in a fresh folder.
#include "tools/cardtool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"
#include "platform/storage/folder_lock.h"
#include "tests/support/other_lock.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/cardtool_run.h"
#include "tools/check.h"
#include "tools/data_file.h"
#include "tools/lesson_export.h"
#include "tools/text_form.h"

namespace {

using Bytes = std::vector<uint8_t>;

using testsupport::cardtool;
using testsupport::ToolRun;

common::CharacterRecord character(int number) {
  common::CharacterRecord record = common::newCharacter();
  record.dictionaryNumber = static_cast<int16_t>(number);
  record.pinyin.assign("MA      ");
  record.toneNumber = 3;
  record.tonePlace = 2;
  // The values are strokePart, x1, y1, x2, y2: a level line from (5,25) to (45,25). The dump and
  // the exported picture are compared with these same numbers further down.
  record.lines[0] = common::StrokeLine{0, 5, 25, 45, 25};
  return record;
}

// Builds a lesson screen with choice 1 filled in and choices 2 to 4 left as clearLessonScreen sets
// them. The texts are given at full length, 25 characters for the meaning and 15 for the sound,
// because checkFile reports a shorter length as one the programs do not write.
common::LessonScreen screen(int number) {
  common::LessonScreen s;
  common::clearLessonScreen(s);
  s.screenNumber = static_cast<int16_t>(number);
  s.meaning[0].assign("horse                    ");
  s.sound[0].assign("MA             ");
  // The first index is the choice and the second the slot, both from 0, whereas the tool's texts
  // count them from 1: this is "slot 1 toneNumber 3" under "choice 1".
  s.toneNumber[0][0] = 3;
  s.tonePlace[0][0] = 2;
  s.characterNumber[0][0] = 18;
  return s;
}

using testsupport::characterFileBytes;
using testsupport::lessonFileBytes;
using testsupport::settingsFileBytes;

// Joins the findings of checkFile into one text, a line for each, so that a test can search for
// part of a finding. A file without findings gives an empty text, which is what the test of
// well-formed files compares with.
std::string findingsText(cardtool::FileKind kind, const Bytes& bytes) {
  std::string text;
  for (const std::string& finding : cardtool::checkFile(kind, bytes)) text += finding + "\n";
  return text;
}

// ------------------------------------------------------------ dump and pack

TEST(CardtoolRoundTrip, AnyBytesOfEveryKindComeBackFromTheirDump) {
  // Random bytes have string lengths above the capacity, odd status flags,
  // lines with x1 0 and other bytes set, and torn last records: the readable
  // form must carry all of that back.
  std::mt19937 random(20240601);
  // The generator is made once with a fixed seed, outside the loops, so each trial gets different
  // bytes and yet a failing run can be repeated exactly. Moving a trial or a kind changes the
  // bytes of those that come after it.
  for (cardtool::FileKind kind :
       {cardtool::FileKind::settings, cardtool::FileKind::characters, cardtool::FileKind::lesson}) {
    for (int trial = 0; trial < 20; ++trial) {
      const size_t size = static_cast<size_t>(cardtool::recordSize(kind));
      // The sizes run through 0 to 3 whole records, with a third of a record added when the trial
      // is divisible by 3. For characters, trial 0 gives 0 + 71 bytes, trial 3 gives 642 + 71 =
      // 713, and trial 4 gives an empty file, which must survive the round trip as well.
      Bytes bytes((trial % 4) * size + (trial % 3 == 0 ? size / 3 : 0));
      // Odd trials use the whole byte range. Even trials stay below 60, so that lengths,
      // coordinates and zeros of a plausible size turn up far more often than they would among 256
      // values.
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % (trial % 2 ? 256 : 60));
      const std::string text = cardtool::dumpText("X", kind, bytes);
      cardtool::FileKind packedKind;
      Bytes packed;
      std::string error;
      // The kind is not passed to packText: it has to come back out of the text's own type line,
      // and the next check compares it. The assertion stops the test here on a refusal, since the
      // packed bytes would then mean nothing.
      ASSERT_TRUE(cardtool::packText("X.txt", text, packedKind, packed, error)) << error << text;
      EXPECT_EQ(packedKind, kind);
      EXPECT_EQ(packed, bytes) << text;
    }
  }
}

// Compares whole runs of text rather than single fields, so the order of the fields and the blank
// lines between records are held fixed too. Changing the layout of dumpText means changing these
// texts.
TEST(CardtoolRoundTrip, DumpNamesEveryFieldMarksTheHeaderAndLeavesOutUnusedLines) {
  common::CharacterRecord record = character(12);
  record.lines[4] = common::StrokeLine{1, 10, 10, 40, 10};
  const std::string text =
      cardtool::dumpText("SHORT.FRM", cardtool::FileKind::characters, characterFileBytes({record}));
  EXPECT_NE(text.find("type characters\n\nheader\n\nrecord 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("dictionaryNumber 12\npinyin 8 \"MA      \"\ntoneNumber 3\ntonePlace 2\n"),
            std::string::npos);
  EXPECT_NE(text.find("line 1 strokePart 0 x1 5 y1 25 x2 45 y2 25\n"
                      "line 5 strokePart 1 x1 10 y1 10 x2 40 y2 10\nstatusFlag \" \"\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("line 2 "), std::string::npos);

  const std::string lesson =
      cardtool::dumpText("A.PIN", cardtool::FileKind::lesson, lessonFileBytes({screen(3)}));
  EXPECT_NE(
      lesson.find("record 1\nscreenNumber 3\nchoice 1\nmeaning 25 \"horse                    \"\n"
                  "sound 15 \"MA             \"\n"
                  "slot 1 toneNumber 3 tonePlace 2 characterNumber 18\n"
                  "slot 2 toneNumber 5 tonePlace 0 characterNumber 0\n"),
      std::string::npos)
      << lesson;

  // A record 0 that is not the standard header is shown field by field.
  Bytes odd = lessonFileBytes({});
  // Spoils one byte inside record 0 of a file that holds nothing but the header. The short form
  // "header" stands for the exact standard record, so a single differing byte must bring the full
  // form, or packing the dump would lose that byte.
  odd[5] = 'X';
  EXPECT_NE(cardtool::dumpText("A.PIN", cardtool::FileKind::lesson, odd)
                .find("# record 0 is not the standard header record\nrecord 0\n"),
            std::string::npos);
}

// Packs a small source and decodes the result. A stroke of n points becomes n - 1 lines, where
// strokePart 1 marks a line that the next one continues and the last line of the stroke has 0. The
// three points 25,4 24,18 5,44 thus give two lines that share the point (24,18).
TEST(CardtoolPack, StrokesBecomeLinesJoinedWithStrokePartOneAndFieldsKeepNewRecordValues) {
  const std::string source =
      "type characters\nheader\nrecord 1  # a trailing comment\ndictionaryNumber 7\n"
      "pinyin 8 \"REN\"\nstroke 25,4 24,18 5,44\nstroke 24,19 45,44\nline 10 x1 1 y1 2 x2 3 y2 4\n"
      "stroke 2,2 3,3\n";
  cardtool::FileKind kind;
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(cardtool::packText("S.txt", source, kind, bytes, error)) << error;
  ASSERT_EQ(bytes.size(), 2u * common::CHARACTER_RECORD_SIZE);
  // The word "header" in the source must give the same 214 bytes as the header record of a file
  // built directly; the character being tested begins right after it.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 214), characterFileBytes({}));
  const common::CharacterRecord r = common::decodeCharacter(bytes.data() + 214);
  EXPECT_EQ(r.dictionaryNumber, 7);
  // The source gives "REN" with the length 8, so the text is filled up with blanks to eight
  // characters instead of being stored with length 3.
  EXPECT_EQ(r.pinyin.str(), "REN     ");
  EXPECT_EQ(r.toneNumber, 5);  // a new character's values where nothing is given
  EXPECT_EQ(r.tonePlace, 0);
  EXPECT_EQ(r.statusFlag, ' ');
  EXPECT_EQ(r.lines[0], (common::StrokeLine{1, 25, 4, 24, 18}));
  EXPECT_EQ(r.lines[1], (common::StrokeLine{0, 24, 18, 5, 44}));
  EXPECT_EQ(r.lines[2], (common::StrokeLine{0, 24, 19, 45, 44}));
  EXPECT_EQ(r.lines[3], common::StrokeLine{});
  EXPECT_EQ(r.lines[9], (common::StrokeLine{0, 1, 2, 3, 4}));
  EXPECT_EQ(r.lines[10], (common::StrokeLine{0, 2, 2, 3, 3}));  // after the last line given
}

// Each part packs a source that names a few fields and compares the whole file, so fields that
// were not named are checked too. Lessons start from clearLessonScreen and settings from the
// defaults of tibren.
TEST(CardtoolPack, LessonAndSettingsStartFromClearedAndDefaultValues) {
  cardtool::FileKind kind;
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(cardtool::packText("L.txt",
                                 "type lesson\nheader\nrecord\nscreenNumber 4\nchoice 2\n"
                                 "meaning 25 \"big\"\nslot 3 characterNumber 7\n",
                                 kind, bytes, error))
      << error;
  common::LessonScreen expected;
  common::clearLessonScreen(expected);
  expected.screenNumber = 4;
  expected.meaning[1].assign("big                      ");
  // The source line "slot 3" stands under "choice 2", which makes it index [1][2]. The choice line
  // applies to the meaning and slot lines that follow it.
  expected.characterNumber[1][2] = 7;
  EXPECT_EQ(bytes, lessonFileBytes({expected}));

  // The same kind and bytes variables still hold the lesson's result, so packText has to replace
  // them: anything left over from the lesson would make the comparison with a single settings
  // record fail.
  ASSERT_TRUE(cardtool::packText("Z.txt", "type settings\nrecord 0\nstrokeDelay 100\n", kind, bytes,
                                 error));
  common::SettingsRecord settings = common::defaultSettings(common::ProgramId::tibren);
  settings.strokeDelay = 100;
  EXPECT_EQ(bytes, settingsFileBytes(settings));
}

// Each source has one mistake, and the message must name it. Records are counted from 0 with the
// header as record 0, so the first record after "header" is record 1, and one put straight after
// the type line is record 0.
TEST(CardtoolPack, BadSourcesAreRefusedNamingFileLineAndRecord) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"record 1\n", "S.txt:1: the first line must be: type"},
      {"", "S.txt: empty source"},
      {"type characters\nheader\nrecord 2\n", "S.txt:3: record 1: this is record 1, not 2"},
      {"type characters\nheader\nrecord\ncolour 3\n", "S.txt:4: record 1: unknown field colour"},
      {"type characters\nheader\nrecord\npinyin 3 \"ABCD\"\n", "longer than its length 3"},
      {"type characters\nheader\nrecord\npinyin \"ABCDEFGHI\"\n", "longer than the capacity 8"},
      {"type characters\nheader\nrecord\nline 41 x1 1\n",
       "S.txt:4: record 1: line needs a whole number 1..40"},
      {"type characters\nrecord\nline 1 x1 300\n",
       "S.txt:3: record 0: line 1: x1 needs a whole number 0..255"},
      {"type characters\nrecord\ntoneNumber 1\ntoneNumber 2\n",
       "S.txt:4: record 0: toneNumber is given twice"},
      {"type characters\nrecord\nline 40 x1 1\nstroke 1,1 2,2\n", "more than 40 lines"},
      {"type characters\nrecord\nstroke 1,1\n", "stroke needs at least two points"},
      {"type characters\nrecord\nstroke 1;1 2,2\n", "1;1 is not a point"},
      {"type characters\nrecord\npinyin 8 \"A\\q\"\n", "S.txt:3: record 0: unknown escape \\q"},
      {"type characters\nrecord\npinyin 8 \"AB\n",
       "S.txt:3: record 0: a quoted text is not closed"},
      {"type characters\nrecord\nstatusFlag D\n",
       "statusFlag needs one character in double quotes"},
      {"type characters\ndictionaryNumber 3\n",
       "S.txt:2: dictionaryNumber stands outside a record"},
      {"type characters\ntrailing \"ab\"\nrecord\n",
       "S.txt:3: nothing may follow the trailing bytes"},
      {"type settings\nheader\n", "S.txt:2: record 0: a settings file has no header record"},
      {"type lesson\nrecord\nmeaning 25 \"x\"\n", "meaning needs a choice line"},
      {"type lesson\nrecord\nchoice 5\n", "choice needs a whole number 1..4"},
      {"type lesson\nrecord\nchoice 1\nslot 1 tonePlace\n", "slot 1: tonePlace needs a value"},
      {"type lesson\nrecord\nchoice 1\nsound 1 \"A\" rest \"B\"\n", "rest must hold the 14 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    cardtool::FileKind kind;
    Bytes bytes;
    std::string error;
    // A check that does not stop the test is used here, so one source that is wrongly accepted
    // still lets the remaining cases run. The trace line says which case a failure belongs to.
    EXPECT_FALSE(cardtool::packText("S.txt", c.source, kind, bytes, error)) << c.source;
    EXPECT_NE(error.find(c.message), std::string::npos) << error << "\nexpected: " << c.message;
  }
}

// ------------------------------------------------------------------- check

TEST(CardtoolCheck, FilesAsTheProgramsWriteThemHaveNoFindings) {
  // The numbers ascend. In the reverse order this would be a finding, because character files must
  // be sorted.
  EXPECT_EQ(findingsText(cardtool::FileKind::characters,
                         characterFileBytes({character(3), character(9)})),
            "");
  // Here the screens are out of order on purpose: a lesson file may hold its screen numbers in
  // whatever order, and only a repeated number is reported.
  EXPECT_EQ(findingsText(cardtool::FileKind::lesson, lessonFileBytes({screen(2), screen(1)})), "");
  for (common::ProgramId program : {common::ProgramId::tibren, common::ProgramId::fendu}) {
    EXPECT_EQ(findingsText(cardtool::FileKind::settings,
                           settingsFileBytes(common::defaultSettings(program))),
              "");
  }
  common::SettingsRecord settings = common::defaultSettings(common::ProgramId::meldor);
  // This name has 13 characters where the default names have 15. checkFile has to accept the
  // shorter length for the names in the settings, unlike the pinyin, whose length must be 8.
  settings.characterFile.assign("LONG.FRM     ");  // as the test defaults write it
  settings.lessonFile.assign("ABC     .YAL");
  settings.characterForm = 'B';
  EXPECT_EQ(findingsText(cardtool::FileKind::settings, settingsFileBytes(settings)), "");
  settings.lessonFile.assign("        .PIN");  // Enter alone at the name entry, then P
  EXPECT_EQ(findingsText(cardtool::FileKind::settings, settingsFileBytes(settings)), "");
}

// Each case builds a file with one fault and looks for the finding that belongs to it. The search
// is for a part of the text, so a fault may bring further findings without failing the case; the
// test of well-formed files is what guards against findings too many.
TEST(CardtoolCheck, EveryFaultOfACharacterFileIsFound) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* finding;
  };
  // Makes a file of the header and one character 5 after applying the given change to it. The
  // parameter is generic, so each case can pass its own small lambda.
  auto with = [](auto change) {
    common::CharacterRecord r = character(5);
    change(r);
    return characterFileBytes({r});
  };
  Bytes torn = characterFileBytes({character(5)});
  // Header and one character make 428 bytes, and ten zero bytes more make the 438 that the finding
  // names. The whole records before the torn part are still counted, hence "after record 1".
  torn.resize(torn.size() + 10);
  Bytes badHeader = characterFileBytes({character(5)});
  // The dictionaryNumber of record 0 stays 0, so it still passes as a header and is reported as
  // differing from byte 20 on. That is another finding than the one for a file whose record 0 is
  // an ordinary character.
  badHeader[20] = 'x';
  // The second argument leaves out the header, so character 5 itself stands as record 0.
  Bytes noHeader = characterFileBytes({character(5)}, false);
  Bytes longPinyin = characterFileBytes({character(5)});
  // The length is changed in the finished bytes: 214 skips the header record and 2 the
  // dictionaryNumber, which leads to the byte that holds the pinyin's length. 12 is above the
  // capacity of 8, which is a different finding from a length of 3 that merely is not 8.
  longPinyin[214 + 2] = 12;
  const Case cases[] = {
      {"torn", torn,
       "size 438 bytes is not a whole number of 214-byte records: 10 bytes after record 1"},
      {"empty", Bytes{}, "no header record (the file is too short)"},
      {"short", Bytes(100, 7),
       "no header record (the file is too short): 100 bytes, less than one 214-byte record"},
      {"header", badHeader, "record 0: differs from the standard header record from byte 20 on"},
      {"no header", noHeader,
       "record 0: not a header record (dictionaryNumber 5; the header record has 0)"},
      {"order", characterFileBytes({character(5), character(3)}),
       "record 2: dictionaryNumber 3 after 5: not in ascending order"},
      {"twice", characterFileBytes({character(5), character(5)}),
       "record 2: dictionaryNumber 5 also in record 1"},
      {"D", with([](auto& r) { r.statusFlag = 'D'; }),
       "record 1: status flag \"D\": FENDU's save treats"},
      {"flag", with([](auto& r) { r.statusFlag = 'x'; }),
       "record 1: status flag \"x\" (the programs write a blank)"},
      {"capacity", longPinyin, "record 1: pinyin length 12 above its capacity 8"},
      {"length", with([](auto& r) { r.pinyin.length = 3; }),
       "record 1: pinyin length 3 (the programs write 8)"},
      {"letters", with([](auto& r) { r.pinyin.assign("ma      "); }),
       "record 1: pinyin holds \"m\""},
      {"zero", characterFileBytes({character(0)}),
       "record 1: dictionaryNumber 0 (only the header record has 0)"},
      {"range", characterFileBytes({character(10000)}),
       "record 1: dictionaryNumber 10000 outside 1..9999"},
      {"tone", with([](auto& r) { r.toneNumber = 9; }), "record 1: toneNumber 9 outside 0..7"},
      {"place", with([](auto& r) { r.tonePlace = 9; }), "record 1: tonePlace 9 outside 0..8"},
      {"part", with([](auto& r) { r.lines[2].strokePart = 2; }),
       "record 1: line 3 strokePart 2 outside 0..1"},
      {"grid", with([](auto& r) { r.lines[0].x2 = 50; }), "record 1: line 1 x2 50 outside 0..49"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string found = findingsText(cardtool::FileKind::characters, c.bytes);
    // The whole text of findings is printed on a failure, so it shows at once whether the finding
    // is absent or only worded differently.
    EXPECT_NE(found.find(c.finding), std::string::npos) << c.what << ":\n" << found;
  }
}

// Works like the character test, with the lesson's own limits. Note that the place of a tone may
// be up to 15 here, one for each character of the sound, while a character record with its eight
// letters allows 0..8.
TEST(CardtoolCheck, EveryFaultOfALessonFileIsFound) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* finding;
  };
  auto with = [](auto change) {
    common::LessonScreen s = screen(1);
    change(s);
    return lessonFileBytes({s});
  };
  std::vector<common::LessonScreen> many;
  // The numbers 1 to 70 are all different and within 1..99, so the count alone is at fault: 70 is
  // the first number of screens above the limit of 69.
  for (int k = 1; k <= 70; ++k) many.push_back(screen(k));
  Bytes longMeaning = lessonFileBytes({screen(1)});
  // 235 skips the header record, 2 the screenNumber, and 26 the first choice's meaning, which is
  // one length byte and 25 characters. 30 is then above the capacity of 25.
  longMeaning[235 + 2 + 26] = 30;  // choice 2's meaning
  const Case cases[] = {
      {"only header", lessonFileBytes({}),
       "no screens after the header record (TIBREN needs at least one)"},
      {"too many", lessonFileBytes(many), "70 screens: TIBREN takes at most 69"},
      {"number", lessonFileBytes({screen(100)}), "record 1: screenNumber 100 outside 1..99"},
      {"zero", lessonFileBytes({screen(0)}),
       "record 1: screenNumber 0 (only the header record has 0"},
      {"twice", lessonFileBytes({screen(4), screen(4)}),
       "record 2: screenNumber 4 also in record 1 (MELDOR retrieves the later one)"},
      {"D", with([](auto& s) { s.statusFlag = 'D'; }),
       "record 1: status flag \"D\": MELDOR's save treats"},
      {"capacity", longMeaning, "record 1: choice 2 meaning length 30 above its capacity 25"},
      {"sound", with([](auto& s) { s.sound[3].assign("MA"); }),
       "record 1: choice 4 sound length 2 (the programs write 15)"},
      {"text", with([](auto& s) { s.meaning[0].at(3) = '/'; }),
       "record 1: choice 1 meaning holds \"/\""},
      {"tone", with([](auto& s) { s.toneNumber[1][2] = 8; }),
       "record 1: choice 2 slot 3 toneNumber 8 outside 0..7"},
      {"place", with([](auto& s) { s.tonePlace[0][3] = 16; }),
       "record 1: choice 1 slot 4 tonePlace 16 outside 0..15"},
      {"character", with([](auto& s) { s.characterNumber[3][0] = -1; }),
       "record 1: choice 4 slot 1 characterNumber -1 outside 0..9999"},
      {"end mark", with([](auto& s) { s.characterNumber[0][1] = 9999; }),
       "characterNumber 9999 is never loaded by TIBREN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string found = findingsText(cardtool::FileKind::lesson, c.bytes);
    EXPECT_NE(found.find(c.finding), std::string::npos) << c.what << ":\n" << found;
  }
}

// A settings file has one record of 43 bytes and no header, so the findings speak of record 0. The
// changes start from the defaults of tibren.
TEST(CardtoolCheck, EveryFaultOfASettingsFileIsFound) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* finding;
  };
  auto with = [](auto change) {
    common::SettingsRecord s = common::defaultSettings(common::ProgramId::tibren);
    change(s);
    return settingsFileBytes(s);
  };
  Bytes two = with([](auto&) {});
  two.insert(two.end(), two.begin(), two.end());
  Bytes torn = with([](auto&) {});
  // One byte after the record gives 44, the smallest size above 43 and enough to be reported.
  torn.push_back(0);
  Bytes longName = with([](auto&) {});
  // Byte 6 holds the length of characterFile, which follows the two colours, lineWidth and
  // characterForm. 16 is one above the capacity of 15.
  longName[6] = 16;
  // The "pair" case changes selectKind alone: givenKind is already "C" by default, so setting the
  // other to "C" makes them equal. Each value is allowed by itself, and only the two together are
  // a finding.
  const Case cases[] = {
      {"torn", torn, "size 44 bytes is not a whole number of 43-byte records"},
      {"short", Bytes(20, 0), "no settings record (the file is too short)"},
      {"two", two, "2 records: the programs write one and read only the first"},
      {"letters", with([](auto& s) { s.letterColour = 2; }),
       "letterColour 2 is not one the programs write"},
      {"background", with([](auto& s) { s.backgroundColour = 3; }),
       "backgroundColour 3 is not one"},
      {"width", with([](auto& s) { s.lineWidth = 'X'; }), "lineWidth \"X\" is not one"},
      {"form", with([](auto& s) { s.characterForm = 'Q'; }), "characterForm \"Q\" is not one"},
      {"capacity", longName, "record 0: characterFile length 16 above its capacity 15"},
      {"characters", with([](auto& s) { s.characterFile.assign("FOO.FRM"); }),
       "characterFile \"FOO.FRM\" is neither"},
      {"lesson", with([](auto& s) { s.lessonFile.assign("FOREIA01.XYZ"); }),
       "lessonFile \"FOREIA01.XYZ\" is not eight characters"},
      {"given", with([](auto& s) { s.givenKind = 'Z'; }), "givenKind \"Z\" is not one"},
      {"pair", with([](auto& s) { s.selectKind = 'C'; }),
       "givenKind and selectKind are both \"C\""},
      {"sound", with([](auto& s) { s.soundOn = 2; }), "soundOn 2 is not one"},
      {"delay", with([](auto& s) { s.strokeDelay = 250; }), "strokeDelay 250 is not one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string found = findingsText(cardtool::FileKind::settings, c.bytes);
    EXPECT_NE(found.find(c.finding), std::string::npos) << c.what << ":\n" << found;
  }
}

// Runs check as a command and compares the whole output. Of the numbers 5, 3, 3 the second is out
// of order and the third repeats the second: an equal number is reported as a duplicate and not as
// a break in the order as well.
TEST(CardtoolCheck, PrintsEachFindingOnALineAndExitsWithOne) {
  testsupport::TempDir dir;
  testsupport::writeFileBytes("SHORT.FRM",
                              characterFileBytes({character(5), character(3), character(3)}));
  const ToolRun run = cardtool({"check", "SHORT.FRM"});
  EXPECT_EQ(run.code, cardtool::EXIT_FINDINGS);
  EXPECT_EQ(run.out,
            "SHORT.FRM: record 2: dictionaryNumber 3 after 5: not in ascending order (TIBREN then "
            "misses characters; cardtool sort puts the file in order)\n"
            "SHORT.FRM: record 3: dictionaryNumber 3 also in record 2\n");
  testsupport::writeFileBytes("SHORT.FRM", characterFileBytes({character(3)}));
  // Without findings the command still prints a line, and its exit code changes from EXIT_FINDINGS
  // to EXIT_OK. The count of 2 records includes the header.
  const ToolRun clean = cardtool({"check", "SHORT.FRM"});
  EXPECT_EQ(clean.code, cardtool::EXIT_OK);
  EXPECT_EQ(clean.out, "SHORT.FRM: character file of 2 records, no findings\n");
}

// -------------------------------------------------------------------- sort

TEST(CardtoolSort, PutsTheCharactersInOrderBehindTheHeaderKeepingEqualNumbersInTheirOrder) {
  testsupport::TempDir dir;
  // Two characters share the number 12 and differ in their pinyin, so the comparison after the
  // sort can tell which came first. A sort that does not keep equal elements in their order could
  // swap them.
  common::CharacterRecord first = character(12), second = character(12);
  second.pinyin.assign("SECOND  ");
  testsupport::writeFileBytes("SHORT.FRM",
                              characterFileBytes({character(300), first, character(7), second}));
  // The name as typed in another letter case finds the file, as the programs do.
  const ToolRun run = cardtool({"sort", "short.frm"});
  EXPECT_EQ(run.code, cardtool::EXIT_OK) << run.err;
  EXPECT_EQ(run.out, "SHORT.FRM: sorted 4 characters\n");
  EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM"),
            characterFileBytes({character(7), first, second, character(300)}));
  // The file is rewritten under the name it has in the folder, not under the one typed. Where
  // letter case matters to the file system, writing to the typed name would leave a second file
  // behind.
  EXPECT_FALSE(std::filesystem::exists("short.frm"));
  EXPECT_EQ(testsupport::entriesBesideTheLock(), 1);  // no copy left

  // A second run finds nothing to move and says so, which also confirms that two equal numbers
  // side by side count as ascending order.
  const ToolRun again = cardtool({"sort", "SHORT.FRM"});
  EXPECT_EQ(again.code, cardtool::EXIT_OK);
  EXPECT_EQ(again.out, "SHORT.FRM: already in ascending order\n");
}

// In each case the command must refuse and leave the bytes as they were, including those it could
// have sorted in part.
TEST(CardtoolSort, RefusesWhatItCannotSortWithoutLosingBytes) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  Bytes torn = characterFileBytes({character(9), character(2)});
  // Three records are 642 bytes, and taking 100 away leaves 542: two whole records and 114 bytes
  // of the third. Sorting just the whole ones would drop or misplace that rest.
  torn.resize(torn.size() - 100);  // a failed append left part of a record
  // Joins characters 9 and 2 without a header in front. If sort took record 0 for a header without
  // looking, character 9 would stay in front and never be sorted.
  Bytes noHeader = characterFileBytes({character(9)}, false);
  const Bytes two = characterFileBytes({character(2)}, false);
  noHeader.insert(noHeader.end(), two.begin(), two.end());
  const Case cases[] = {
      {"SHORT.FRM", torn, "SHORT.FRM: not a whole number of 214-byte records; nothing sorted"},
      {"LONG.FRM", noHeader,
       "LONG.FRM: record 0: not a header record (dictionaryNumber 9); nothing sorted"},
      {"FOREIA01.PIN", lessonFileBytes({screen(2), screen(1)}),
       "FOREIA01.PIN: sort puts character files in order only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::writeFileBytes(c.name, c.bytes);
    const ToolRun run = cardtool({"sort", c.name});
    EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Reading the file back is the real check: an exit code and a message alone would not show
    // that the file was rewritten before the refusal.
    EXPECT_EQ(testsupport::readFileBytes(c.name), c.bytes) << c.name;
  }
  const ToolRun missing = cardtool({"sort", "NONE.FRM"});
  EXPECT_EQ(missing.code, cardtool::EXIT_BAD_INPUT);
  EXPECT_EQ(missing.err, "cardtool: NONE.FRM: cannot read it (file not found)\n");
}

// A sort reads and rewrites under the folder's lock: while another program
// holds it, the sort waits its while and then refuses, writing nothing.
TEST(CardtoolSort, WaitsForAnotherProgramsSaveAndThenRefuses) {
  testsupport::TempDir dir;
  const Bytes unsorted = characterFileBytes({character(9), character(2)});
  testsupport::writeFileBytes("SHORT.FRM", unsorted);
  // Shortens the wait for the lock to 100 ms, so that the refused sort does not hold the test up
  // for the usual time. It is set back to LOCK_WAIT_MS once that run is over.
  platform::setLockWait_ms(100);
  ToolRun run;
  {
    // A shared lock is enough for this test: it would let another shared lock in, so the refusal
    // shows that sort asks for an exclusive one. The inner block ends the lock before the last
    // sort, which must then succeed.
    testsupport::OtherProgramsLock other(LOCK_SH);
    ASSERT_TRUE(other.locked());
    run = cardtool({"sort", "SHORT.FRM"});
  }
  platform::setLockWait_ms(platform::LOCK_WAIT_MS);
  EXPECT_EQ(run.code, cardtool::EXIT_CANNOT_WRITE);
  EXPECT_NE(run.err.find("SHORT.FRM: cannot sort it now (access denied)"), std::string::npos)
      << run.err;
  EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM"), unsorted);
  // The same command succeeds once the lock is gone, so the refusal came from the lock and left
  // nothing behind that stands in the way of a later sort.
  EXPECT_EQ(cardtool({"sort", "SHORT.FRM"}).code, cardtool::EXIT_OK);
}

// Files of 2 GiB and more, made sparse, sorted in a child whose address space is
// kept small: the whole size counts, and what does not fit is refused with the
// file as it was. (Under the sanitizers an address-space limit is not usable.)
TEST(CardtoolSort, AFileTooLargeForMemoryIsRefusedWithItsRealSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not go with the sanitizers";
#else
  testsupport::TempDir dir;
  const off_t gib = off_t{1} << 30;
  const Bytes head = characterFileBytes({character(9), character(2)});
  // Both sizes are chosen for what 32 bits would make of them. 4 GiB + 428 cut to 32 bits is 428,
  // which looks like a proper file of two records, and 2 GiB + 428 would be negative as a signed
  // number. A size narrowed on the way would therefore not be refused as too large.
  for (const off_t size : {2 * gib + 428, 4 * gib + 428}) {
    SCOPED_TRACE(size);
    testsupport::writeFileBytes("SHORT.FRM", head);
    // Extends the file without writing data, so on a file system with sparse files the gigabytes
    // take hardly any room on disk.
    ASSERT_EQ(::truncate("SHORT.FRM", size), 0);
    // The sort runs in a child because the limit on address space would otherwise stay with the
    // test program and could make later tests fail.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Both the soft and the hard limit are 1 GiB, half of the smaller file, so neither file can
      // be held in memory whatever the machine has.
      const rlimit limit{off_t{1} << 30, off_t{1} << 30};
      ::setrlimit(RLIMIT_AS, &limit);
      const ToolRun run = cardtool({"sort", "SHORT.FRM"});
      // The child hands its verdict to the parent as an exit code, since a failed gtest check in
      // the child would not reach the parent's results. It leaves through _exit: returning from
      // the test would run the destructor of TempDir and delete the folder the parent is still
      // using.
      const bool refused = run.code == cardtool::EXIT_BAD_INPUT && run.out.empty() &&
                           run.err.find("too large to hold in memory") != std::string::npos;
      ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal, for instance after an uncaught bad_alloc, has no exit code and
    // fails here just as a wrong answer does.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not refused cleanly";
    EXPECT_EQ(std::filesystem::file_size("SHORT.FRM"), static_cast<uintmax_t>(size));
    EXPECT_EQ(testsupport::entriesBesideTheLock(), 1);
  }
#endif
}

// ------------------------------------------------------------------ export

TEST(CardtoolExport, RomanizationTakesTheMarksOfItsMethod) {
  struct Case {
    const char* sound;
    std::vector<std::array<int, 2>> slots;  // tone, place
    char method;
    const char* text;
  };
  const Case cases[] = {
      {"NI HAO", {{3, 2}, {3, 5}}, 'P', "nǐ hǎo"},
      {"ZHONGGUO", {{1, 3}, {2, 8}}, 'P', "zhōngguó"},
      {"XUESHENG", {{2, 3}, {5, 0}}, 'P', "xuésheng"},
      {"NUREN", {{6, 2}, {2, 4}}, 'P', "nǚrén"},    // tone 6: the dots and the third tone
      {"NU", {{7, 2}}, 'P', "nü"},                  // tone 7: the dots only
      {"LVSE", {{4, 2}, {4, 4}}, 'P', "lǜsè"},      // v is typed for ü
      {"NI HAO", {{3, 0}, {3, 0}}, 'P', "nǐ hǎo"},  // places not given: the PinYin rule
      {"LIU SHOU", {{2, 0}, {3, 0}}, 'P', "liú shǒu"},
      {"R", {{4, 1}}, 'Y', "r\u0300"},  // Yale marks a consonant, too
      {"SYAU", {{3, 3}}, 'Y', "syǎu"},
      {"NI HAO", {{3, 2}, {3, 5}}, 'W', "ni3 hao3"},  // Wade-Giles: tone numbers
      {"CHUNG-KUO", {{1, 3}, {2, 8}}, 'W', "chung1-kuo2"},
      {"K'OU", {{3, 3}}, 'W', "k'ou3"},
      {"NU-JEN", {{6, 2}, {2, 5}}, 'W', "nü3-jen2"},  // Wade-Giles ü: tones 6 and 7
      {"HSUEH", {{7, 3}}, 'W', "hsüeh"},
      {"NEI HO", {{6, 2}, {2, 5}}, 'C', "nei6 ho2"},  // Cantonese: its tones as numbers
      {"MA", {{5, 0}}, 'P', "ma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sound) + " " + c.method);
    common::LessonScreen s;
    common::clearLessonScreen(s);
    // Fills the sound with blanks to 15 characters, the length used in lesson files. A sound in
    // the table must not be longer than 15, or the subtraction, done without a sign, would wrap
    // round to a huge count.
    s.sound[0].assign(std::string(c.sound) + std::string(15 - std::string(c.sound).size(), ' '));
    // Slots beyond those listed keep the values of a cleared screen, tone 5 and place 0, and must
    // add nothing to the result.
    for (size_t k = 0; k < c.slots.size(); ++k) {
      s.toneNumber[0][k] = static_cast<uint8_t>(c.slots[k][0]);
      s.tonePlace[0][k] = static_cast<uint8_t>(c.slots[k][1]);
    }
    // The choice is counted from 1 in this call, while the texts above were put at index 0.
    EXPECT_EQ(cardtool::romanizationText(s, 1, c.method), c.text) << c.sound;
  }
}

TEST(CardtoolExport, WritesOneRowPerScreenUnderAHeaderThatNamesTheColumns) {
  testsupport::TempDir dir;
  common::LessonScreen hello = screen(7);
  hello.meaning[0].assign("hello                    ");
  hello.sound[0].assign("NI HAO         ");
  hello.toneNumber[0] = {3, 3, 5, 5};
  hello.tonePlace[0] = {2, 5, 0, 0};
  // Screen 7 stands before screen 2 in the file, and the rows expected below are in the same
  // order: the export follows the file and does not sort by number.
  testsupport::writeFileBytes("FOREIA01.PIN", lessonFileBytes({hello, screen(2)}));
  const ToolRun run = cardtool({"export", "FOREIA01.PIN"});
  EXPECT_EQ(run.code, cardtool::EXIT_OK) << run.err;
  EXPECT_EQ(run.out,
            "#separator:tab\n#html:false\n#columns:Romanization\tMeaning\tScreen\n"
            "nǐ hǎo\thello\t7\n"
            "mǎ\thorse\t2\n");

  // With the characters: a picture of the word, a cross where the file lacks one.
  common::LessonScreen word = screen(1);
  // Character 18 is in the character file and 4 is not, so the word needs one picture and one
  // cross. The zeros mark slots without a character and draw nothing.
  word.characterNumber[0] = {18, 4, 0, 0};
  testsupport::writeFileBytes("LESSON.PIN", lessonFileBytes({word}));
  common::CharacterRecord horse = character(18);
  horse.lines[1] = common::StrokeLine{0, 0, 30, 40, 30};  // unused: x1 is 0
  testsupport::writeFileBytes("SHORT.FRM", characterFileBytes({horse}));
  const ToolRun pictures =
      cardtool({"export", "LESSON.PIN", "--characters", "SHORT.FRM", "-o", "cards.txt"});
  EXPECT_EQ(pictures.code, cardtool::EXIT_OK) << pictures.err;
  EXPECT_EQ(pictures.out, "");
  const Bytes written = testsupport::readFileBytes("cards.txt");
  const std::string text(written.begin(), written.end());
  // Compares the text up to the first tag, which covers the header lines and the plain columns.
  // The html setting is now true and there is a fourth column, unlike in the export without
  // characters.
  EXPECT_EQ(text.substr(0, text.find('<')),
            "#separator:tab\n#html:true\n#columns:Romanization\tMeaning\tScreen\tCharacters\n"
            "mǎ\thorse\t1\t");
  // The first part is the used line of character 18, and the cross follows directly, so the line
  // with x1 0 was left out. The cross for character 4 begins at x 62, beyond the 0..49 of the
  // first character's grid.
  EXPECT_NE(text.find("<path d='M5 25L45 25M62 2L108 48M62 48L108 2'"), std::string::npos) << text;
  // The markup has its attributes in single quotes, as the path above shows, so no double quote
  // gets into the row.
  EXPECT_EQ(text.find('"'), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

// --------------------------------------------------- command line and safety

// Every file a command writes (sheet pages, a dump, an export) is a whole new
// file renamed into place: never written through a link (onto the input, or
// onto a file it was not meant for), never over a folder or another input
// under its own name, and a refusal leaves every file as it was. The sheet
// used to write its PNG into the character file through a link named like a
// page.
TEST(CardtoolOutputs, NeverThroughALinkNorOverAnInputOrAFolder) {
  // What stands under the output's name before the command runs. The switch below creates it, and
  // the same value later decides whether the name must still be a symbolic link.
  enum class Made { linkToInput, linkToOther, hardLinkToInput, folder, regularFile };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string output;  // the name made beforehand
    Made made;
    const char* message;  // empty: written
  };
  // For the sheets the name made beforehand is that of the first page, since the command adds the
  // page part to the "z" it is given. The hard link shares no name with the input, so it can be
  // recognised as the input by the identity of the file and not by comparing names.
  const Case cases[] = {
      {"sheet_link_to_input",
       {"sheet", "S.FRM", "-o", "z", "--numbers", "1-3"},
       "z-115-01.png",
       Made::linkToInput,
       "z-115-01.png: is a symbolic link; not written through"},
      {"sheet_link_elsewhere",
       {"sheet", "S.FRM", "-o", "z", "--numbers", "1-3"},
       "z-115-01.png",
       Made::linkToOther,
       "is a symbolic link"},
      {"sheet_hard_link_to_input",
       {"sheet", "S.FRM", "-o", "z", "--numbers", "1-3"},
       "z-115-01.png",
       Made::hardLinkToInput,
       "z-115-01.png: is an input file"},
      {"dump_link_elsewhere",
       {"dump", "S.FRM", "-o", "out.txt"},
       "out.txt",
       Made::linkToOther,
       "out.txt: is a symbolic link; not written through"},
      {"export_over_a_folder",
       {"export", "A.PIN", "-o", "out.txt"},
       "out.txt",
       Made::folder,
       "out.txt: is a folder, not a file; not written over"},
      {"dump_over_a_file", {"dump", "S.FRM", "-o", "out.txt"}, "out.txt", Made::regularFile, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so that links and files of one case cannot affect the next.
    // It is emptied and removed at the end of the loop's body.
    testsupport::TempDir dir;
    const Bytes input = characterFileBytes({character(1), character(2), character(3)});
    testsupport::writeFileBytes("S.FRM", input);
    testsupport::writeFileBytes("A.PIN", lessonFileBytes({screen(1)}));
    // The content of a file that has nothing to do with the command. It is the target of the links
    // that lead elsewhere and also the old content of the regular file that may be replaced.
    const Bytes other = {'k', 'e', 'e', 'p'};
    testsupport::writeFileBytes("other.txt", other);
    switch (c.made) {
      case Made::linkToInput:
        std::filesystem::create_symlink("S.FRM", c.output);
        break;
      case Made::linkToOther:
        std::filesystem::create_symlink("other.txt", c.output);
        break;
      case Made::hardLinkToInput:
        std::filesystem::create_hard_link("S.FRM", c.output);
        break;
      case Made::folder:
        std::filesystem::create_directory(c.output);
        break;
      case Made::regularFile:
        testsupport::writeFileBytes(c.output, other);
        // These permissions are compared after the run. The new file takes the old one's place by
        // renaming, so 0640 has to be carried over to it or it would be lost.
        std::filesystem::permissions(c.output, std::filesystem::perms(0640));
        break;
    }
    const ToolRun run = cardtool(c.args);
    // Both files are compared whatever the command answered, as writing through a link would
    // change one of them even if the exit code looked right.
    EXPECT_EQ(testsupport::readFileBytes("S.FRM"), input);
    EXPECT_EQ(testsupport::readFileBytes("other.txt"), other);
    if (std::string(c.message).empty()) {
      EXPECT_EQ(run.code, cardtool::EXIT_OK) << run.err;
      // For the one case that may write, content other than the old bytes shows that the file was
      // really replaced.
      EXPECT_NE(testsupport::readFileBytes(c.output), other);
      EXPECT_EQ(std::filesystem::status(c.output).permissions(), std::filesystem::perms(0640));
    } else {
      EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT);
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      // A refused link has to be a symbolic link still. Replacing it with a regular file would
      // leave its target unharmed, and so pass the comparisons above, but would destroy the link.
      EXPECT_EQ(c.made == Made::linkToInput || c.made == Made::linkToOther,
                std::filesystem::is_symlink(c.output));
    }
    // Looks for names with ".tmp-" after successes and refusals alike: a new file that was begun
    // has to be renamed or removed by the time the command returns.
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
          << "a new file was left: " << entry.path();
  }
}

// "-o -" is standard output for every command that writes a file: the same
// bytes the file would get, and no file named "-".
TEST(CardtoolOutputs, DashIsStandardOutput) {
  testsupport::TempDir dir;
  testsupport::writeFileBytes("S.FRM", characterFileBytes({character(1), character(2)}));
  testsupport::writeFileBytes("A.PIN", lessonFileBytes({screen(1)}));
  // Makes the source text for the pack case below, so this has to run before the loop.
  ASSERT_EQ(cardtool({"dump", "A.PIN", "-o", "a.txt"}).code, 0);
  // The two command lines of a case differ in the output they name, and file is where the first
  // one puts its result. For the sheet that is the name of the first page, built from the prefix
  // "p".
  const struct {
    std::vector<std::string> toFile, toOutput;
    std::string file;
  } cases[] = {
      {{"dump", "S.FRM", "-o", "f"}, {"dump", "S.FRM", "-o", "-"}, "f"},
      {{"export", "A.PIN", "-o", "f"}, {"export", "A.PIN", "-o", "-"}, "f"},
      {{"pack", "a.txt", "-o", "f"}, {"pack", "a.txt", "-o", "-"}, "f"},
      {{"sheet", "S.FRM", "-o", "p", "--numbers", "1"},
       {"sheet", "S.FRM", "-o", "-", "--numbers", "1"},
       "p-115-01.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toOutput[0]);
    ASSERT_EQ(cardtool(c.toFile).code, 0);
    const ToolRun run = cardtool(c.toOutput);
    EXPECT_EQ(run.code, 0) << run.err;
    const Bytes file = testsupport::readFileBytes(c.file);
    // A sheet's pages follow one another: its first page first.
    ASSERT_GE(run.out.size(), file.size());
    // Compares the beginning of the output as long as the file is, since a sheet may send further
    // pages after the first. The size is checked just before, because the range would otherwise
    // run past the end of the output.
    EXPECT_EQ(Bytes(run.out.begin(), run.out.begin() + static_cast<long>(file.size())), file);
    EXPECT_FALSE(std::filesystem::exists("-"));
  }
}

// The cases run one after another in the same folder, and the inputs are compared once at the end,
// so damage done by one of them shows up there.
TEST(CardtoolCommands, NeverWriteOverAnInputAndExitWithTwoOnBadInput) {
  testsupport::TempDir dir;
  const Bytes lesson = lessonFileBytes({screen(1)});
  testsupport::writeFileBytes("FOREIA01.PIN", lesson);
  testsupport::writeFileBytes("SHORT.FRM", characterFileBytes({character(18)}));
  const std::string source = "type lesson\nheader\n";
  testsupport::writeFileBytes("src.txt", Bytes(source.begin(), source.end()));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The same input is named in several ways: in another letter case, with "./" in front, and as
  // the second input given by --characters. Each must be recognised as an input before something
  // is written. The empty argument list counts as bad input too and gets the usage on the error
  // stream.
  const Case cases[] = {
      {{"pack", "src.txt", "-o", "SRC.TXT"}, "SRC.TXT: is an input file; it is not written over"},
      {{"pack", "src.txt", "-o", "./src.txt"}, "is an input file"},
      {{"dump", "FOREIA01.PIN", "-o", "foreia01.pin"}, "is an input file"},
      {{"export", "FOREIA01.PIN", "--characters", "SHORT.FRM", "-o", "SHORT.FRM"},
       "is an input file"},
      {{"pack", "src.txt"}, "pack needs the file to write: -o FILE"},
      {{"frobnicate"}, "unknown command frobnicate"},
      {{"dump", "FOREIA01.PIN", "--colour", "x"}, "unknown option --colour for dump"},
      {{"dump", "FOREIA01.PIN", "-o"}, "option -o needs a value"},
      {{"dump", "FOREIA01.PIN", "--colour=x"}, "unknown option --colour for dump"},
      {{"dump", "FOREIA01.PIN", "--type=x", "--type", "y"}, "option --type is given twice"},
      {{"import", "--replace=yes"}, "option --replace takes no value"},
      {{"--version", "--x"}, "unknown option --x for --version"},
      {{"--help", "frobnicate"}, "no command frobnicate to tell of"},
      {{"dump", "MISSING.PIN"}, "MISSING.PIN: cannot read it (file not found)"},
      {{"dump", "FOREIA01.PIN", "--type", "pictures"},
       "--type must be settings, characters or lesson"},
      {{"export", "SHORT.FRM"}, "SHORT.FRM: export takes a lesson file"},
      {{"export", "FOREIA01.PIN", "--characters", "FOREIA01.PIN"},
       "--characters takes a character file"},
      {{"pack", "FOREIA01.PIN", "-o", "X"}, "FOREIA01.PIN:1: the first line must be"},
      {{}, "usage: cardtool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolRun run = cardtool(c.args);
    EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(testsupport::readFileBytes("FOREIA01.PIN"), lesson);
  EXPECT_EQ(testsupport::readFileBytes("src.txt"), Bytes(source.begin(), source.end()));
  // X is the output named in the case that packs a lesson file as if it were a source. The refusal
  // must come before the output is created.
  EXPECT_FALSE(std::filesystem::exists("X"));
}

TEST(CardtoolCommands, HelpAndVersionGoToStandardOutput) {
  // The second text is the beginning expected, not the whole output, so the help can grow and the
  // version can change after "1." without touching this test.
  const std::pair<std::string, std::string> cases[] = {{"--help", "usage: cardtool COMMAND"},
                                                       {"help", "usage: cardtool COMMAND"},
                                                       {"-h", "usage: cardtool COMMAND"},
                                                       {"--version", "cardtool (flashcards) 1."}};
  for (const auto& [option, start] : cases) {
    const ToolRun run = cardtool({option});
    EXPECT_EQ(run.code, 0) << option;
    EXPECT_EQ(run.out.substr(0, start.size()), start) << option;
    EXPECT_TRUE(run.err.empty()) << option;
  }
}

// The name decides first and whatever the size, even for an empty file. With a name that says
// nothing, the size decides if it is a multiple of just one record size.
TEST(CardtoolCommands, TellTheKindOfAFileByNameAndSizeOrByType) {
  struct Case {
    const char* name;
    long size;
    bool told;
    cardtool::FileKind kind;
  };
  using K = cardtool::FileKind;
  // For DATA, 86 is 2 times 43, 428 is 2 times 214 and 470 is 2 times 235. 100 is a multiple of
  // none of them, 0 is a multiple of all, and 43 * 214 fits both settings and characters, so these
  // three cannot be told.
  const Case cases[] = {
      {"ZUZO.SHU", 43, true, K::settings},   {"dir/zuzo.shu", 0, true, K::settings},
      {"SHORT.FRM", 5, true, K::characters}, {"my.frm", 0, true, K::characters},
      {"A.PIN", 1, true, K::lesson},         {"a.wad", 1, true, K::lesson},
      {"A.YAL", 1, true, K::lesson},         {"A.CAT", 1, true, K::lesson},
      {"DATA", 86, true, K::settings},       {"DATA", 428, true, K::characters},
      {"DATA", 470, true, K::lesson},        {"DATA", 100, false, K::lesson},
      {"DATA", 0, false, K::lesson},         {"DATA", 43 * 214, false, K::lesson},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
    cardtool::FileKind kind = K::settings;
    std::string why;
    EXPECT_EQ(cardtool::kindOfFile(c.name, c.size, kind, why), c.told) << c.name << " " << c.size;
    // The kind is compared only where the answer was yes; otherwise nothing is required of its
    // value.
    if (c.told) {
      EXPECT_EQ(kind, c.kind) << c.name << " " << c.size;
    }
  }
  testsupport::TempDir dir;
  testsupport::writeFileBytes("DATA.BIN", Bytes(100, 0));
  const ToolRun unknown = cardtool({"dump", "DATA.BIN"});
  EXPECT_EQ(unknown.code, cardtool::EXIT_BAD_INPUT);
  EXPECT_NE(unknown.err.find("DATA.BIN: cannot tell what kind of file this is"), std::string::npos);
  // An explicit type settles what neither name nor size could. 100 bytes are then 2 records of 43
  // and 14 bytes more, and the torn rest is dumped instead of being refused.
  const ToolRun typed = cardtool({"dump", "DATA.BIN", "--type", "settings"});
  EXPECT_EQ(typed.code, cardtool::EXIT_OK);
  EXPECT_NE(typed.out.find("# DATA.BIN: settings file, 2 records of 43 bytes and 14 bytes more\n"),
            std::string::npos)
      << typed.out;
  EXPECT_EQ(cardtool({"dump", "DATA.BIN", "--type=settings"}).out, typed.out);
}

TEST(CardtoolCommands, DumpThenPackGivesBackTheFileThroughTheCommandLine) {
  testsupport::TempDir dir;
  // Takes the defaults of fendu, whereas pack starts from those of tibren, so a field that dump
  // left out would come back with the value of the wrong program wherever the two differ.
  Bytes bytes = settingsFileBytes(common::defaultSettings(common::ProgramId::fendu));
  testsupport::writeFileBytes("ZUZO.SHU", bytes);
  ASSERT_EQ(cardtool({"dump", "ZUZO.SHU", "-o", "zuzo.txt"}).code, cardtool::EXIT_OK);
  const ToolRun pack = cardtool({"pack", "zuzo.txt", "-o", "COPY.SHU"});
  ASSERT_EQ(pack.code, cardtool::EXIT_OK) << pack.err;
  EXPECT_EQ(testsupport::readFileBytes("COPY.SHU"), bytes);
  const Bytes text = testsupport::readFileBytes("zuzo.txt");
  // Fixes the names, order and written form of the settings' fields, with single characters and
  // names in quotes and numbers bare.
  EXPECT_NE(std::string(text.begin(), text.end())
                .find("record 0\nletterColour 0\nbackgroundColour 1\nlineWidth \"W\"\n"
                      "characterForm \"S\"\ncharacterFile 15 \"SHORT.FRM      \"\n"
                      "lessonFile 15 \"FOREIA01.PIN   \"\ngivenKind \"C\"\nselectKind \"E\"\n"
                      "soundOn 1\nstrokeDelay 500\n"),
            std::string::npos);
}

// Standard input for the commands run in process: a string in place of it.
class StandardInput {
 public:
  // Puts the string in place of the buffer of std::cin and remembers the old one. Setting a buffer
  // also clears the stream's state, so an end of input reached in an earlier block does not carry
  // over. The members are initialised in the order they are declared, so buffer_ has to stay
  // before old_.
  explicit StandardInput(const std::string& text) : buffer_(text), old_(std::cin.rdbuf(&buffer_)) {}
  // Gives std::cin its own buffer back while buffer_ still exists; otherwise the stream would be
  // left pointing to a destroyed object.
  ~StandardInput() { std::cin.rdbuf(old_); }

 private:
  std::stringbuf buffer_;
  std::streambuf* old_;
};

// An output that refuses every byte, as a full disk does.
class FullOutput : public std::streambuf {
 protected:
  // Both ways in are closed: this one for single characters and xsputn for runs of them. Reporting
  // that nothing was taken makes the ostream on top mark itself as failed, which is what a command
  // can test.
  int overflow(int) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Each command's help by "help COMMAND" and "COMMAND --help" (nothing else
// done), "-" as standard input where a file is read, "--" before operands that
// begin with a dash, and a folder named where a file is wanted said to be one.
TEST(CardtoolCommands, DrivenAsOtherCommandLineTools) {
  testsupport::TempDir dir;
  const Bytes lesson = lessonFileBytes({screen(1)});
  testsupport::writeFileBytes("FOREIA01.PIN", lesson);
  testsupport::writeFileBytes("-A.FRM", characterFileBytes({character(2)}));
  std::filesystem::create_directory("FOLDER.FRM");
  ASSERT_EQ(::mkfifo("list.fifo", 0600), 0);
  // A new command has to be added here by hand to have its help checked.
  const char* verbs[] = {"dump",   "pack",  "check", "sort",  "export",
                         "import", "words", "sheet", "stats", "merge-log"};
  const ToolRun all = cardtool({"--help"});
  for (const char* verb : verbs) {
    SCOPED_TRACE(verb);
    const ToolRun help = cardtool({"help", verb});
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_NE(help.out.find("\n  " + std::string(verb) + " "), std::string::npos) << help.out;
    // The help of one command must hold that command's entry alone. The entry of dump serves as
    // the sample: it may appear exactly when dump was asked for.
    EXPECT_EQ(help.out.find("\n  dump ") == std::string::npos, std::string(verb) != "dump");
    // With --help the operand X is not looked at: the text is the same as from "help", though no X
    // exists, and none is made.
    EXPECT_EQ(cardtool({verb, "X", "--help"}).out, help.out);
    // In the whole help every command stands before the notes that follow them.
    EXPECT_LT(all.out.find("\n  " + std::string(verb) + " "), all.out.find("\nSOURCES:"));
  }
  EXPECT_FALSE(std::filesystem::exists("X"));
  {
    const StandardInput input(std::string(lesson.begin(), lesson.end()));
    // The type has to be given because "-" has no name that would tell the kind.
    const ToolRun dump = cardtool({"dump", "-", "--type", "lesson"});
    EXPECT_EQ(dump.code, 0) << dump.err;
    // The dump begins with "# " and the file's name. Replacing the 12 characters of FOREIA01.PIN
    // after those two with "-" turns the file's dump into the one expected from standard input.
    EXPECT_EQ(dump.out, cardtool({"dump", "FOREIA01.PIN"}).out.replace(2, 12, "-"));
  }
  {
    // The dump is finished before the input is replaced, as it is the argument of the constructor;
    // pack then reads that text through "-".
    const StandardInput input(cardtool({"dump", "FOREIA01.PIN"}).out);
    ASSERT_EQ(cardtool({"pack", "-", "-o", "COPY.PIN"}).code, 0);
    EXPECT_EQ(testsupport::readFileBytes("COPY.PIN"), lesson);
  }
  // The name begins with a dash, so it needs the "--" before it. The refused cases below show the
  // same name without it being taken for an unknown option.
  const ToolRun dashed = cardtool({"check", "--", "-A.FRM"});
  EXPECT_EQ(dashed.code, 0) << dashed.err;
  EXPECT_EQ(dashed.out, "-A.FRM: character file of 2 records, no findings\n");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } refused[] = {
      {{"check", "FOLDER.FRM"}, "FOLDER.FRM: is a folder, not a file"},
      {{"dump", "FOREIA01.PIN", "-o", "FOLDER.FRM"}, "FOLDER.FRM: is a folder, not a file"},
      {{"pack", "FOLDER.FRM", "-o", "X.FRM"}, "FOLDER.FRM: is a folder, not a file"},
      {{"sheet", "FOLDER.FRM", "-o", "p"}, "FOLDER.FRM: is a folder, not a file"},
      // A pipe would hold the command up for ever.
      {{"words", "list.fifo", "--name", "FOREIB"}, "list.fifo: is not a regular file"},
      {{"check", "-A.FRM"}, "unknown option -A.FRM for check"},
      {{"sort", "-"}, "- (standard input) is none"},
      {{"export", "-", "--characters=-"}, "- (standard input) can stand for one file only"},
      {{"help", "frobnicate"}, "no command frobnicate to tell of"},
  };
  // These cases all end with EXIT_BAD_INPUT, a folder named as output among them: it is treated as
  // a wrong command line and not as a failure to write.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    const ToolRun run = cardtool(c.args);
    EXPECT_EQ(run.code, cardtool::EXIT_BAD_INPUT);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// What could not be written has its own exit code: standard output that takes
// nothing, and a file that cannot be made.
TEST(CardtoolCommands, AnOutputThatCannotBeWrittenExitsWithThree) {
  testsupport::TempDir dir;
  testsupport::writeFileBytes("FOREIA01.PIN", lessonFileBytes({screen(1)}));
  testsupport::writeFileBytes("S.FRM", characterFileBytes({character(1)}));
  const std::vector<std::vector<std::string>> commands = {
      {"--help"},
      {"--version"},
      {"help", "dump"},
      {"check", "S.FRM"},
      {"dump", "S.FRM"},
      {"export", "FOREIA01.PIN", "-o", "-"},
      {"sheet", "S.FRM", "-o", "-"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    // Each command gets a new stream, because one that has failed stays failed. The commands would
    // succeed with an ordinary output, so the exit code comes from the writing alone.
    FullOutput full;
    std::ostream out(&full);
    std::ostringstream err;
    // Calls runCardtool directly, since the helper used elsewhere collects the output in a string
    // stream, which takes whatever it is given.
    EXPECT_EQ(::cardtool::runCardtool(args, out, err), ::cardtool::EXIT_CANNOT_WRITE);
    EXPECT_NE(err.str().find("cardtool: cannot write to standard output"), std::string::npos)
        << err.str();
  }
  std::filesystem::create_directory("closed");
  // The folder may be read and entered but not written to, so a path inside can be looked up while
  // a new file cannot be created.
  std::filesystem::permissions(
      "closed", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Root passes every permission: the file is made as nobody.
  ::setfsuid(65534);
  // The user for file access is changed around this one run only, so that the clean-up of the
  // folder happens with the usual rights. For a user other than root the change has no effect, and
  // the folder's permissions alone refuse the file.
  const ToolRun run = cardtool({"dump", "S.FRM", "-o", "closed/s.txt"});
  ::setfsuid(0);
  if (run.code == 0)
    GTEST_SKIP() << "permissions do not bind this user";
  EXPECT_EQ(run.code, cardtool::EXIT_CANNOT_WRITE);
  EXPECT_NE(run.err.find("closed/s.txt: cannot create it (Permission denied)"), std::string::npos)
      << run.err;
}

// The real binaries on a device that is always full: every output that fails
// is said, with an exit code that is not 0; and a trace that cannot be made.
TEST(CardtoolCommands, TheBinariesSayWhatTheyCouldNotWrite) {
  if (::access("/dev/full", W_OK) != 0)
    GTEST_SKIP() << "no /dev/full here";
  testsupport::TempDir dir;
  testsupport::writeFileBytes("S.FRM", characterFileBytes({character(1)}));
  const std::string bin = PROGRAM_DIR;
  // The exit codes differ by program: cardtool has its own code for output that cannot be written,
  // while tibren and fendu end with 1.
  const struct {
    std::string command;
    int code;
  } cases[] = {
      {bin + "/cardtool --help", cardtool::EXIT_CANNOT_WRITE},
      {bin + "/cardtool dump S.FRM -o -", cardtool::EXIT_CANNOT_WRITE},
      {bin + "/cardtool check S.FRM", cardtool::EXIT_CANNOT_WRITE},
      {bin + "/tibren --help", 1},
      {bin + "/fendu --version", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // The shell sends standard output to the full device and the error text to a file, so the
    // message can be read even though the output is lost. Both names are relative to the temporary
    // folder, which the child process inherits as its current directory.
    const int status = std::system((c.command + " >/dev/full 2>err.txt").c_str());
    // The value from std::system is a wait status, so the exit code may be taken from it only
    // after a normal exit; a program ended by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    const Bytes err = testsupport::readFileBytes("err.txt");
    // The system's own reason has to be in the message, not just the fact that writing failed.
    EXPECT_NE(std::string(err.begin(), err.end()).find("No space left on device"),
              std::string::npos);
  }
  // A trace that cannot be made ends the run before anything is done: no
  // folder made, no key read.
  const int status = std::system(
      (bin + "/tibren --headless --keys q --dir made --trace missing/t.jsonl 2>err.txt").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const Bytes err = testsupport::readFileBytes("err.txt");
  EXPECT_NE(std::string(err.begin(), err.end()).find("--trace missing/t.jsonl: cannot create it"),
            std::string::npos)
      << std::string(err.begin(), err.end());
  // The folder named with --dir must not exist: opening the trace comes before making it, so a run
  // that is refused leaves nothing behind.
  EXPECT_FALSE(std::filesystem::exists("made"));
}

}  // namespace
