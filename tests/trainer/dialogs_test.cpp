/*
 * Plays scripted keys into the defaults dialog and the vocabulary dialog, then checks what was
 * drawn, what the settings in memory hold and what reached the disk. Each case starts from a new
 * DialogFixture, whose settings on disk differ from those in memory, so a save can be told from no
 * save. A key string is fed to the dialog until it reports done, which gives -1; a string that
 * ends sooner gives 99 and leaves the dialog waiting, so that its screen can be checked. Files a
 * case needs beyond the fixture's are written or removed before the keys are played.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/trainer/trainer_fixture.h"
#include "trainer/quiz_defaults.h"
#include "trainer/vocabulary_set.h"

namespace {

using trainertest::drewAt;
using trainertest::messagesOf;
using trainertest::TrainerFixture;

// The settings in memory are as the fixture made them; on disk ZUZO.SHU holds
// the same but a stroke delay of 1000, so that a rewrite shows.
struct DialogFixture : TrainerFixture {
  // The order matters: the lesson and character files must exist before load(), and the differing
  // settings go to disk only after it, so memory keeps its own stroke delay. The events are
  // cleared last, so that tests see only what the dialog draws.
  DialogFixture() {
    trainertest::writeLesson("FOREIA01.PIN", trainertest::numberedScreens(2));
    trainertest::writeCharacters("SHORT.FRM", {10, 20});
    if (load() != 1)
      ADD_FAILURE() << "the lesson did not load";
    common::SettingsRecord onDisk = settings();
    onDisk.strokeDelay = 1000;
    trainertest::writeSettings(onDisk);
    machine->clearEvents();
  }
  // Saving the settings in memory replaces the 1000 on disk by their stroke delay of 0, so 0 means
  // a save took place. A test that gives the settings in memory another stroke delay would break
  // this check.
  bool settingsRewritten() const { return trainertest::readSettings().strokeDelay == 0; }

  // The menu's loops: until the dialog reports done.
  int testDefaults(const std::string& keys) {
    return run(keys, [this] {
      // This local hides the fixture's member of the same name, which is why the trainer's state
      // is passed as this->state.
      common::DialogState state = common::DialogState::open;
      while (state != common::DialogState::done) trainer::testDefaultsDialog(*this->state, state);
    });
  }
  int vocabularySet(const std::string& keys) {
    return run(keys, [this] {
      common::DialogState state = common::DialogState::open;
      while (state != common::DialogState::done) trainer::vocabularySetDialog(*this->state, state);
    });
  }
};

// Each choice is made in two runs on one fixture: the first ends without Q, so the new kinds are
// in memory only; the second sends just Q, which writes them.
TEST(TestDefaults, GivenAndSelectKindsAreShownAgainAndSavedOnQuit) {
  struct Case {
    char key;
    char given, select;
    const char* givenText;
    const char* selectText;
  };
  const Case cases[] = {
      {'1', 'C', 'R', "GIVEN CHINESE CHARACTERS,", "SELECT ROMANIZATION"},
      {'2', 'C', 'E', "GIVEN CHINESE CHARACTERS,", "SELECT ENGLISH MEANING"},
      {'3', 'E', 'R', "GIVEN ENGLISH MEANING,", "SELECT ROMANIZATION"},
      {'4', 'E', 'C', "GIVEN ENGLISH MEANING,", "SELECT CHINESE CHARACTERS"},
      {'5', 'R', 'E', "GIVEN ROMANIZATION,", "SELECT ENGLISH MEANING"},
      {'6', 'R', 'C', "GIVEN ROMANIZATION,", "SELECT CHINESE CHARACTERS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    DialogFixture f;
    EXPECT_EQ(f.testDefaults(std::string("G") + c.key), 99);  // waits in the redrawn dialog
    EXPECT_TRUE(drewAt(*f.machine, 60, 40, c.givenText));
    EXPECT_TRUE(drewAt(*f.machine, 60, 50, c.selectText));
    EXPECT_FALSE(f.settingsRewritten());
    f.machine->clearEvents();
    EXPECT_EQ(f.testDefaults("Q"), -1);
    EXPECT_EQ(trainertest::readSettings().givenKind, c.given);
    EXPECT_EQ(trainertest::readSettings().selectKind, c.select);
  }
}

TEST(TestDefaults, WrongKeysAreAnsweredAndAskedAgain) {
  DialogFixture f;
  // x is refused at the menu; G asks for the kinds, where 9 is refused and 4 taken; F asks for the
  // form, where 3 is refused and 1 taken; Q leaves. Each refusal asks the same question again, so
  // the three messages come in this order.
  EXPECT_EQ(f.testDefaults("xG94F31Q"), -1);
  EXPECT_EQ(messagesOf(*f.machine),
            (std::vector<std::string>{"   Must be G, F, or Q   ", "  Must be numbers 1 thru 6  ",
                                      "    Must be   1 or 2  "}));
  EXPECT_EQ(f.settings().givenKind, 'E');
  EXPECT_EQ(f.settings().selectKind, 'C');
}

TEST(TestDefaults, FormChoiceReloadsTheVocabularyEveryTime) {
  struct Case {
    const char* keys;
    const char* file;
    const char* shown;
    int16_t loadedCharacter;  // in slot 1 afterwards (LONG.FRM lacks 10)
  };
  // The expected file names are compared with their trailing blanks, 13 characters in all.
  // LONG.FRM is written with character 20 alone, so after F2 slot 1 holds 0 while slot 2 still
  // holds 20.
  const Case cases[] = {
      {"F2Q", "LONG.FRM     ", "LONG FORM", 0},
      {"F1Q", "SHORT.FRM    ", "SHORT FORM", 10},  // the same form: loaded again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    DialogFixture f;
    trainertest::writeCharacters("LONG.FRM", {20});
    EXPECT_EQ(f.testDefaults(c.keys), -1);
    EXPECT_TRUE(drewAt(*f.machine, 10, 120, "On which form of Chinese characters"));
    EXPECT_TRUE(drewAt(*f.machine, 30, 60, "Loading Characters and Lessons"));
    EXPECT_TRUE(drewAt(*f.machine, 200, 70, c.shown));
    EXPECT_EQ(f.state->characterTable[1].dictionaryNumber, c.loadedCharacter);
    EXPECT_EQ(f.state->characterTable[2].dictionaryNumber, 20);
    EXPECT_EQ(trainertest::readSettings().characterFile.str(), c.file);
    EXPECT_TRUE(f.settingsRewritten());
  }
}

TEST(TestDefaults, QuitAloneRewritesTheSettings) {
  DialogFixture f;
  // With the file gone, the settings read back below can only come from the save made by Q, though
  // no choice was made.
  std::filesystem::remove(common::SETTINGS_FILE_NAME);
  EXPECT_EQ(f.testDefaults("Q"), -1);
  EXPECT_EQ(trainertest::readSettings(), f.settings());
  EXPECT_TRUE(drewAt(*f.machine, 10, 30, "G   Given vs Select :"));
  EXPECT_TRUE(drewAt(*f.machine, 200, 70, "SHORT FORM"));
  EXPECT_TRUE(drewAt(*f.machine, 10, 90, "Q   Quit"));
}

TEST(TestDefaults, SettingsThatCannotBeWrittenAreReported) {
  DialogFixture f;
  int result = 0;
  {
    // Protection lasts for this block only. The choice still reaches memory and the dialog still
    // ends; only the copy on disk stays as it was.
    trainertest::WriteProtectedFolder readOnly;
    result = f.testDefaults("G4Q");
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(messagesOf(*f.machine), std::vector<std::string>{"Disk problems writing file "});
  EXPECT_EQ(f.settings().givenKind, 'E');
  EXPECT_FALSE(f.settingsRewritten());
}

TEST(VocabularySet, Flows) {
  enum Disk { untouched, rewritten };
  struct Case {
    const char* name;
    std::string keys;
    std::string lessonFile;  // in memory and, when rewritten, on disk
    Disk disk;
    std::vector<std::string> messages;
    // Tells which lesson is loaded: 2 for the fixture's, 3 for the new one.
    int screenCount;
    bool writeProtected = false;
    bool characterFileGone = false;
  };
  // Names are compared exactly: the old one carries three trailing blanks, the typed one none.
  const std::string OLD = "FOREIA01.PIN   ";
  const std::string NEW = "ABCDEA01.PIN";
  const std::string KEEPING = "Keeping old lesson file";
  // Keys run: Y to change the file, eight characters of name, a letter for the extension, Y or N
  // to confirm, and N to leave. Small letters end up as capitals. In the second row X is taken
  // back, * is refused, and the later X is refused as an extension. In the third, a backspace at
  // the ninth key drops the whole name, not one character: all eight of ABCDEA01 are typed after
  // it. A backspace at the first position backs out, which keeps the old file but still saves the
  // settings; N at the confirmation saves nothing.
  const Case cases[] = {
      {"a new name loaded", "YabcdeA01pYN", NEW, rewritten, {}, 3},
      {"taken back and wrong keys",
       "YABCDEAX\b*01XPYN",
       NEW,
       rewritten,
       {"   Not a valid character ", "    Must be P,Y,W,or C "},
       3},
      {"backspace at the ninth key", "YXXXXXXXX\bABCDEA01PYN", NEW, rewritten, {}, 3},
      {"backed out at the first position", "YAB\b\b\bN", OLD, rewritten, {KEEPING}, 2},
      {"a file that does not exist",
       "YZZZZZZ99PYN",
       OLD,
       rewritten,
       {"   Lesson file not found", KEEPING},
       2},
      {"N at the confirmation", "YABCDEA01PNN", OLD, untouched, {}, 2},
      {"a wrong answer to the question", "xN", OLD, untouched, {"    Must be Y or N "}, 2},
      {"settings not written after a load",
       "YABCDEA01PYN",
       NEW,
       untouched,
       {"could not write file"},
       3,
       true},
      {"settings not written while keeping",
       "Y\bN",
       OLD,
       untouched,
       {"problems writing file", KEEPING},
       2,
       true},
      // The new lesson reads, its characters do not: the old screens and
      // their characters stay, as the message says.
      {"the character file gone",
       "YABCDEA01PYN",
       OLD,
       rewritten,
       {"     Character file not found", KEEPING},
       2,
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogFixture f;
    trainertest::writeLesson("ABCDEA01.PIN", trainertest::numberedScreens(3));
    // The fixture has already loaded its characters, so only the dialog's own reload fails.
    if (c.characterFileGone)
      std::filesystem::remove("SHORT.FRM");
    int result = 0;
    {
      // Held by pointer so that only the rows that ask for it get a protected folder; it is
      // released with the block, before the settings are read back.
      std::unique_ptr<trainertest::WriteProtectedFolder> readOnly;
      if (c.writeProtected)
        readOnly = std::make_unique<trainertest::WriteProtectedFolder>();
      result = f.vocabularySet(c.keys);
    }
    EXPECT_EQ(result, -1);
    // No key may be left over: a dialog that ended too early would otherwise pass unnoticed.
    EXPECT_EQ(f.machine->keysLeft(), 0u);
    EXPECT_EQ(f.settings().lessonFile.str(), c.lessonFile);
    EXPECT_EQ(f.settingsRewritten(), c.disk == rewritten);
    if (c.disk == rewritten) {
      EXPECT_EQ(trainertest::readSettings().lessonFile.str(), c.lessonFile);
    }
    EXPECT_EQ(messagesOf(*f.machine), c.messages);
    EXPECT_EQ(f.state->screenCount, c.screenCount);
    // The old lesson must be whole, not just its count: its first screen, that screen's character,
    // and the end mark in place 3, right after the two screens.
    if (c.screenCount == 2) {
      EXPECT_EQ(f.state->lessonTable[1].screenNumber, 1);
      EXPECT_EQ(f.state->characterTable[1].dictionaryNumber, 10);
      EXPECT_EQ(f.state->studyList[3], trainer::END_MARK);
    }
    // The dialog comes back with the name in force before it is left.
    const auto texts = trainertest::eventsOf(*f.machine, platform::TraceKind::text);
    // The name is drawn on each return to the dialog, so after a load the first drawing still
    // shows the old one; only the last counts. The pointer looks into texts, which must outlive
    // it.
    const platform::TraceEvent* lastName = nullptr;
    for (const auto& event : texts)
      if (event.x == 0 && event.y == 40)
        lastName = &event;
    ASSERT_NE(lastName, nullptr);
    EXPECT_EQ(lastName->s, c.lessonFile);
  }
}

TEST(VocabularySet, NameEntryScreen) {
  DialogFixture f;
  trainertest::writeLesson("ABCDEA01.PIN", trainertest::numberedScreens(3));
  EXPECT_EQ(f.vocabularySet("YABCDEA01P"), 99);  // waits at the confirmation
  EXPECT_TRUE(drewAt(*f.machine, 0, 30, "The Vocabulary from file:"));
  EXPECT_TRUE(drewAt(*f.machine, 0, 90, "1..5 First 5 letters of file = first 5 "));
  EXPECT_TRUE(drewAt(*f.machine, 0, 150, "     P=PIN, W=WAD, Y=YAL, C=CAT "));
  // The typed name stands under this ruler in cells 8 pixels wide from x 120: the eighth
  // character, 1, is at 120 + 7 * 8 = 176 and the point at 184.
  EXPECT_TRUE(drewAt(*f.machine, 120, 170, "12345678.9"));
  EXPECT_TRUE(drewAt(*f.machine, 176, 180, "1"));
  EXPECT_TRUE(drewAt(*f.machine, 184, 180, "."));
  EXPECT_TRUE(drewAt(*f.machine, 10, 70, "Do you want to load file:"));
  EXPECT_TRUE(drewAt(*f.machine, 10, 90, "ABCDEA01.PIN"));
  EXPECT_TRUE(drewAt(*f.machine, 10, 110, "     Yes or No (Y/N)"));
}

TEST(VocabularySet, CursorFollowsTheName) {
  DialogFixture f;
  // Two characters typed, one taken back: the cursor stands over the second cell.
  EXPECT_EQ(f.vocabularySet("YAB\b"), 99);
  // The second cell spans x 128 to 135 and must be filled with the cursor's value 3. The third,
  // where the cursor stood after B, must be back to 0, so the backspace has to clear the old place
  // as well as draw the new one.
  EXPECT_TRUE(f.allPixels(128, 180, 135, 189, 3));
  EXPECT_TRUE(f.allPixels(136, 180, 143, 189, 0));
}

}  // namespace
