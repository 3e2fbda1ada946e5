// Saving screens into the lesson file and fetching them back, driven through
// MELDOR's menus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lesson_editor/lesson_storage.h"
#include "tests/lesson_editor/meldor_fixture.h"
#include "tests/support/faults.h"

using platform::TraceKind;

namespace {

using meldortest::clearedScreen;
using meldortest::LESSON;
using meldortest::MeldorRun;
using meldortest::readLesson;
using meldortest::screenWithMeaning;
using meldortest::writeLesson;

// Any key past the title screen.
const std::string TITLE = "t";
// From the main menu: a fresh screen with this number, back to the main menu.
std::string addScreen(const std::string& number) {
  return "AS" + number + "\rxQ";
}
const std::string NAME = "FOREIA01.PIN   ";

TEST(LessonStorage, FirstSaveCreatesTheFileWithItsHeader) {
  MeldorRun meldor;
  ASSERT_EQ(meldor.run(TITLE + addScreen("3") + "SQ"), 0);

  EXPECT_EQ(std::filesystem::file_size(LESSON), 470u);
  const auto records = readLesson();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], common::headerLessonScreen());
  EXPECT_EQ(records[1], clearedScreen(3));

  const auto& trace = meldor.trace;
  EXPECT_TRUE(trace.hasText(0, 30, "Opening New File"));
  EXPECT_TRUE(trace.hasText(0, 90, "Writing to screen: "));
  EXPECT_TRUE(trace.hasText(168, 90, "  3"));
  EXPECT_TRUE(trace.hasText(0, 100, "in lesson : "));
  EXPECT_TRUE(trace.hasText(100, 100, NAME));
  EXPECT_FALSE(trace.hasText("this file has a screen by"));
  EXPECT_FALSE(trace.hasText("A conflict copy lies beside it:"));
  // The notice and the confirmation each stand for 2000 ms.
  const int notice = trace.findText("Opening New File");
  EXPECT_EQ(trace.events[notice + 1].ev, TraceKind::pause);
  EXPECT_EQ(trace.events[notice + 1].value, 2000);
}

// A sync tool's conflict copy beside the lesson: the confirmation says how to
// merge it; without one it is as before (the test above).
TEST(LessonStorage, AConflictCopyBesideTheLessonIsNamedWithTheMerge) {
  MeldorRun meldor;
  writeLesson({clearedScreen(1)});
  std::filesystem::copy_file(LESSON, "FOREIA01.sync-conflict-20270103-152153-MBSIVTD.PIN");
  ASSERT_EQ(meldor.run(TITLE + addScreen("3") + "SQ"), 0);
  EXPECT_TRUE(meldor.trace.hasText(0, 120, "A conflict copy lies beside it:"));
  EXPECT_TRUE(meldor.trace.hasText(0, 130, "cardtool merge "));
  EXPECT_TRUE(meldor.trace.hasText(120, 130, NAME));
  EXPECT_EQ(readLesson().size(), 3u);
}

// A save brings in the screens of the lesson's conflict copies and of the
// devices' own files that the file lacks (at its end; a number it has keeps
// its own); with --device the screen saved also goes into that device's file,
// which a later save of the number replaces. The copies are left.
TEST(LessonStorage, ASaveFoldsInTheCopiesScreensAndKeepsItsDevicesOwn) {
  MeldorRun meldor;
  writeLesson({screenWithMeaning(1, "one")});
  const std::string copy = "FOREIA01.sync-conflict-20270103-152153-MBSIVTD.PIN";
  const std::string phone = "FOREIA01.device-PHONE.PIN", laptop = "FOREIA01.device-LAPTOP.PIN";
  writeLesson({screenWithMeaning(1, "other"), screenWithMeaning(7, "seven")}, copy);
  writeLesson({screenWithMeaning(5, "five")}, phone);
  ASSERT_EQ(meldor.run(TITLE + addScreen("3") + "SQ", false, "LAPTOP"), 0);
  std::vector<int> numbers;
  for (const auto& screen : readLesson()) numbers.push_back(screen.screenNumber);
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 3, 5, 7}));  // copies in name order
  EXPECT_EQ(readLesson()[1], screenWithMeaning(1, "one"));
  ASSERT_EQ(readLesson(laptop).size(), 2u);
  EXPECT_EQ(readLesson(laptop)[0], common::headerLessonScreen());
  EXPECT_EQ(readLesson(laptop)[1], clearedScreen(3));
  EXPECT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(readLesson(phone).size(), 2u);
  EXPECT_FALSE(meldor.trace.hasText("  Disk Problems !"));
  EXPECT_FALSE(meldor.trace.hasText("Its copies' screens not added:"));
  ASSERT_EQ(meldor.run(TITLE + addScreen("3") + "SYQ", false, "LAPTOP"), 0);
  EXPECT_EQ(readLesson(laptop).size(), 2u);
  EXPECT_EQ(readLesson().size(), 5u);
}

TEST(LessonStorage, SavingAnExistingNumberAsksBeforeOverwriting) {
  struct Case {
    char answer;
    bool overwritten;
  };
  for (const Case& c : {Case{'Y', true}, Case{'y', true}, Case{'N', false}}) {
    SCOPED_TRACE(c.answer);
    MeldorRun meldor;
    writeLesson({screenWithMeaning(3, "old"), screenWithMeaning(8, "other")});
    const auto before = readLesson();
    // A wrong key first: it is answered and the question asked again.
    ASSERT_EQ(meldor.run(TITLE + addScreen("3") + "S" + "x" + c.answer + "Q"), 0);

    const auto& trace = meldor.trace;
    EXPECT_TRUE(trace.hasText(0, 50, "this file has a screen by"));
    EXPECT_TRUE(trace.hasText(0, 60, "this number okay to overwrite(N/Y)"));
    EXPECT_TRUE(trace.hasText(20, 100, " Answer must be Y or N "));
    const auto after = readLesson();
    EXPECT_EQ(std::filesystem::file_size(LESSON), 3u * 235u);
    if (c.overwritten) {
      EXPECT_EQ(after[1], clearedScreen(3));
      EXPECT_EQ(after[2], before[2]);
      EXPECT_TRUE(trace.hasText(168, 90, "  3"));
      EXPECT_FALSE(trace.hasText("Did not write:"));
    } else {
      EXPECT_EQ(after, before);
      EXPECT_TRUE(trace.hasText(0, 70, "Did not write:"));
      EXPECT_TRUE(trace.hasText(130, 70, NAME));
      EXPECT_FALSE(trace.hasText("Writing to screen: "));
    }
  }
}

TEST(LessonStorage, ScreenNumberZeroIsNeverWritten) {
  // Right after start, and after backing out of the screen number; into a new
  // file and into one that holds screens; answered Y to the question.
  for (const std::string& toMenu : {std::string(""), std::string("AS\bQ")}) {
    SCOPED_TRACE(toMenu);
    for (bool existing : {false, true}) {
      SCOPED_TRACE(toMenu + (existing ? " existing" : " new"));
      MeldorRun meldor;
      if (existing)
        writeLesson({screenWithMeaning(4, "four")});
      const auto before = readLesson();
      ASSERT_EQ(meldor.run(TITLE + toMenu + "SYQ"), 0);

      const auto after = readLesson();
      if (existing) {
        EXPECT_EQ(after, before);
      } else {
        ASSERT_EQ(after.size(), 1u);  // the header only
      }
      EXPECT_TRUE(meldor.trace.hasText(0, 60, "this number okay to overwrite(N/Y)"));
      EXPECT_TRUE(meldor.trace.hasText(0, 70, "Did not write:"));
      EXPECT_FALSE(meldor.trace.hasText("Writing to screen: "));
    }
  }
}

TEST(LessonStorage, NewScreensAreAppendedInTheOrderSaved) {
  MeldorRun meldor;
  // 5, 2 and 9, then retrieve 2 and show it with M.
  ASSERT_EQ(meldor.run(TITLE + addScreen("5") + "S" + addScreen("2") + "S" + addScreen("9") + "S" +
                       "R2\rY" + "MQQ"),
            0);
  const auto records = readLesson();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1].screenNumber, 5);
  EXPECT_EQ(records[2].screenNumber, 2);
  EXPECT_EQ(records[3].screenNumber, 9);
  EXPECT_EQ(meldor.trace.countText(168, 90, "  5"), 1);
  EXPECT_EQ(meldor.trace.countText(168, 90, "  9"), 1);

  // The retrieved screen is shown for the question and again by M.
  const auto& trace = meldor.trace;
  const int question = trace.findText("Is this correct (Y/N) ?");
  ASSERT_GE(question, 0);
  EXPECT_EQ(trace.events[question].x, 0);
  EXPECT_EQ(trace.events[question].y, 190);
  EXPECT_GE(trace.find(question,
                       [](const auto& e) {
                         return e.ev == TraceKind::text && e.x == 282 && e.y == 174 &&
                                e.s == "   2";
                       }),
            0);
}

TEST(LessonStorage, DuplicateNumbersTheLaterRecordWins) {
  MeldorRun meldor;
  writeLesson({screenWithMeaning(4, "first"), screenWithMeaning(4, "second")});
  // Retrieve 4, then store a fresh screen 4 over it.
  ASSERT_EQ(meldor.run(TITLE + "R4\rY" + addScreen("4") + "SYQ"), 0);

  EXPECT_TRUE(meldor.trace.hasText(16, 0, "second         "));
  EXPECT_FALSE(meldor.trace.hasText(16, 0, "first          "));
  const auto records = readLesson();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1], screenWithMeaning(4, "first"));
  EXPECT_EQ(records[2], clearedScreen(4));
}

TEST(LessonStorage, RecordMarkedDIsRetrievedButNotOverwritten) {
  MeldorRun meldor;
  writeLesson({screenWithMeaning(6, "gone", 'D')});
  // Retrieve 6, keep it, save it.
  ASSERT_EQ(meldor.run(TITLE + "R6\rY" + "SQ"), 0);

  EXPECT_TRUE(meldor.trace.hasText(16, 0, "gone           "));
  EXPECT_FALSE(meldor.trace.hasText("this file has a screen by"));
  const auto records = readLesson();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1], screenWithMeaning(6, "gone", 'D'));
  // The new record is an ordinary screen: its status is a blank.
  EXPECT_EQ(records[2], screenWithMeaning(6, "gone"));
}

// With --speak the retrieved screen's word is heard as it is shown.
TEST(LessonStorage, RetrieveSaysTheScreensWordWithSpeech) {
  common::LessonScreen screen = screenWithMeaning(4, "person");
  screen.sound[0].assign(meldortest::padded("REN", 15));
  screen.toneNumber[0] = {2, 5, 5, 5};
  screen.tonePlace[0] = {2, 0, 0, 0};
  for (bool speak : {false, true}) {
    SCOPED_TRACE(speak);
    MeldorRun meldor;
    writeLesson({screen});
    ASSERT_EQ(meldor.run(TITLE + "R4\rY" + "Q", speak), 0);
    std::vector<std::string> said;
    for (const auto& e : meldor.trace.eventsOf(platform::TraceKind::speak)) said.push_back(e.s);
    EXPECT_EQ(said, speak ? std::vector<std::string>{"ren2"} : std::vector<std::string>{});
  }
}

TEST(LessonStorage, RetrieveOfNoScreenAsksToGiveUp) {
  // Number 0 (the header's), Enter alone, backing out, a number not stored.
  for (const char* entry : {"0\r", "\r", "\b", "7\r"}) {
    SCOPED_TRACE(entry);
    MeldorRun meldor;
    writeLesson({screenWithMeaning(4, "four")});
    // N asks again; a wrong key is answered; Y gives up, M shows the cleared screen.
    ASSERT_EQ(meldor.run(TITLE + "R" + entry + "N" + entry + "xY" + "MQQ"), 0);

    const auto& trace = meldor.trace;
    EXPECT_EQ(trace.countText(0, 40, "Enter number of the lesson screen:"), 2);
    EXPECT_EQ(trace.countText(0, 100, "lesson screen not found; give up (Y/N)?"), 2);
    EXPECT_TRUE(trace.hasText(20, 100, " not Y or N"));
    EXPECT_FALSE(trace.hasText("Is this correct (Y/N) ?"));
    EXPECT_FALSE(trace.hasText(16, 0, "four           "));
    EXPECT_FALSE(trace.hasText(16, 0, "This lesson fil"));
  }
}

TEST(LessonStorage, RetrieveNoAnswerClearsAndAsksAgain) {
  MeldorRun meldor;
  writeLesson({screenWithMeaning(4, "four"), screenWithMeaning(5, "five")});
  ASSERT_EQ(meldor.run(TITLE + "R4\rN5\rY" + "MQQ"), 0);
  const auto& trace = meldor.trace;
  EXPECT_EQ(trace.countText(0, 190, "Is this correct (Y/N) ?"), 2);
  // After the second question, M shows five; four is gone.
  const int second =
      trace.findText("Is this correct (Y/N) ?", trace.findText("Is this correct (Y/N) ?") + 1);
  ASSERT_GE(second, 0);
  auto shownAfter = [&](const std::string& meaning) {
    return trace.find(second, [&](const auto& e) {
      return e.ev == TraceKind::text && e.x == 16 && e.y == 0 && e.s == meaning;
    });
  };
  EXPECT_GE(shownAfter("five           "), 0);
  EXPECT_EQ(shownAfter("four           "), -1);
}

TEST(LessonStorage, RetrieveFromMissingFileNamesIt) {
  MeldorRun meldor;
  ASSERT_EQ(meldor.run(TITLE + "R3\rYQ"), 0);
  const auto& trace = meldor.trace;
  EXPECT_TRUE(trace.hasText(0, 80, NAME));
  EXPECT_TRUE(trace.hasText(0, 90, "file not found"));
  EXPECT_TRUE(trace.hasText(0, 100, "lesson screen not found; give up (Y/N)?"));
  EXPECT_FALSE(std::filesystem::exists(LESSON));
}

TEST(LessonStorage, LessonFileThatCannotBeOpenedIsADiskProblem) {
  MeldorRun meldor;
  std::filesystem::create_directory(LESSON);
  ASSERT_EQ(meldor.run(TITLE + addScreen("3") + "S" + "R3\rYQ"), 0);
  const auto& trace = meldor.trace;
  // The save's two openings, then the retrieval's.
  EXPECT_EQ(trace.countText(20, 100, "  Disk Problems !"), 3);
  EXPECT_FALSE(trace.hasText("Opening New File"));
  EXPECT_FALSE(trace.hasText("Writing to screen: "));
  EXPECT_TRUE(trace.hasText(0, 100, "lesson screen not found; give up (Y/N)?"));
  EXPECT_TRUE(std::filesystem::is_directory(LESSON));
}

// An empty file takes the header record before the screen; a file that is
// not a whole number of records is some other file: the save says so and
// leaves it as it is, also when it is shorter than one record.
TEST(LessonStorage, FileOfNoWholeRecordsIsMadeAnewOnlyWhenEmpty) {
  for (const size_t size : {size_t{0}, size_t{100}, size_t{235 * 2 + 7}}) {
    SCOPED_TRACE(size);
    MeldorRun meldor;
    const std::vector<uint8_t> bytes(size, 0x41);
    testsupport::writeFileBytes(LESSON, bytes);
    ASSERT_EQ(meldor.run(TITLE + addScreen("3") + "SQ"), 0);
    if (size == 0) {
      const auto records = readLesson();
      ASSERT_EQ(records.size(), 2u);
      EXPECT_EQ(records[0], common::headerLessonScreen());
      EXPECT_EQ(records[1], clearedScreen(3));
    } else {
      EXPECT_EQ(testsupport::readFileBytes(LESSON), bytes);
      EXPECT_TRUE(meldor.trace.hasText(20, 100, "  Not a lesson file !"));
      EXPECT_FALSE(meldor.trace.hasText("Writing to screen: "));
    }
  }
}

// A sync tool renames another device's version over the lesson right after
// the save opened it for its write: the save is made on the newer file (the
// screen appended, or written over the record of its number where it stands
// there now), the other device's screens kept, and no run-time error.
std::vector<common::LessonScreen> newerScreens;
void renameNewerOverTheLesson() {
  writeLesson(newerScreens, "NEWER.PIN");
  std::filesystem::rename("NEWER.PIN", LESSON);
}

TEST(LessonStorage, ASaveMeetingANewerFileIsMadeOnIt) {
  struct Case {
    const char* what;
    common::LessonScreen saved;
    std::string keys;
    std::vector<common::LessonScreen> newer, expected;
  };
  const auto mine = [](int n) { return screenWithMeaning(n, "mine"); };
  const auto theirs = [](int n) { return screenWithMeaning(n, "theirs"); };
  const Case cases[] = {
      {"append",
       mine(5),
       "",
       {screenWithMeaning(3, "old"), theirs(9)},
       {common::headerLessonScreen(), screenWithMeaning(3, "old"), theirs(9), mine(5)}},
      {"overwrite",
       mine(3),
       "Y",
       {theirs(9), screenWithMeaning(3, "old")},
       {common::headerLessonScreen(), theirs(9), mine(3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The save opens the lesson to see whether it is there, to look for the
    // screen's number, and then (after the question, if one is asked) for
    // its write.
    const long opens = 3;
    meldortest::MeldorParts meldor;
    writeLesson({screenWithMeaning(3, "old")});
    meldor.state.currentScreen = c.saved;
    newerScreens = c.newer;
    platform::faults::afterOpen(LESSON, opens, renameNewerOverTheLesson);
    const bool ended =
        !meldor.withKeys(c.keys, [&] { lesson_editor::saveCurrentScreen(meldor.state); });
    platform::faults::disarm();
    EXPECT_FALSE(ended);
    EXPECT_EQ(readLesson(), c.expected);
    const auto trace = meldor.trace();
    EXPECT_TRUE(trace.hasText(0, 90, "Writing to screen: "));
    EXPECT_FALSE(trace.hasText("Runtime error"));
  }
}

// The fold after a save is one whole-file replacement (a copy written beside
// the lesson, then renamed over it); when that fails (the disk full, the
// rename refused), the screen saved stays, the copies' screens are not in the
// file, and the save says so and how to merge them, where it said nothing.
TEST(LessonStorage, AFoldThatCannotBeWrittenIsSaid) {
  using platform::faults::Call;
  struct Case {
    Call call;
    long nth;  // the save's own append is the first write
    int error;
  };
  for (const Case& c : {Case{Call::write, 2, ENOSPC}, Case{Call::rename, 1, EIO}}) {
    SCOPED_TRACE(platform::faults::callName(c.call));
    meldortest::MeldorParts meldor;
    writeLesson({screenWithMeaning(1, "one")});
    const std::string phone = "FOREIA01.device-PHONE.PIN";
    writeLesson({screenWithMeaning(5, "five")}, phone);
    meldor.state.currentScreen = clearedScreen(3);
    {
      testsupport::ArmedFaults faults(
          {c.call, c.nth, platform::faults::Repeat::fromThenOn, c.error});
      ASSERT_TRUE(meldor.withKeys("", [&] { lesson_editor::saveCurrentScreen(meldor.state); }));
    }
    EXPECT_EQ(readLesson(),
              (std::vector<common::LessonScreen>{common::headerLessonScreen(),
                                                 screenWithMeaning(1, "one"), clearedScreen(3)}));
    EXPECT_EQ(readLesson(phone).size(), 2u);
    const auto trace = meldor.trace();
    EXPECT_TRUE(trace.hasText(20, 100, "  Disk Problems !"));
    EXPECT_TRUE(trace.hasText(0, 90, "Writing to screen: "));
    EXPECT_TRUE(trace.hasText(0, 120, "Its copies' screens not added:"));
    EXPECT_TRUE(trace.hasText(0, 130, "cardtool merge "));
    EXPECT_TRUE(trace.hasText(120, 130, NAME));
  }
}

}  // namespace
