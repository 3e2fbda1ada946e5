/*
 * Drives the display-defaults dialog one pass at a time with scripted keys and checks the settings
 * in memory, the settings file on disk and the recorded events. One call handles one menu choice
 * and reports open or done through the state, so a change and its display are seen in two passes.
 * The programs share the dialog but differ in when they write: tibren on leaving, the two editors
 * after a change. Tests begin with start(), which leaves no settings file behind, and have to read
 * the events before the next pass clears them.
 */
#include "common/display_defaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/screen.h"
#include "common/settings.h"
#include "platform/backends/headless/headless.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace.h"

using platform::TraceKind;

namespace {

using common::DialogState;
using common::ProgramId;

class DisplayDefaultsTest : public ::testing::Test {
 protected:
  // A started program whose ZUZO.SHU is then removed, so that every write of
  // the dialog can be seen as the file appearing.
  void start(ProgramId program) {
    // Removal and clearing come after startUp, so that neither a file nor an event from start-up
    // can be taken for the dialog's.
    common::startUp(session, program);
    std::filesystem::remove(common::SETTINGS_FILE_NAME);
    machine.clearEvents();
  }

  // One pass with these keys; the events are those of this pass only.
  DialogState pass(const std::string& keys) {
    // Starting from open means that a done in the result was set by this call.
    DialogState state = DialogState::open;
    machine.clearEvents();
    machine.addKeys(keys);
    common::changeDisplayDefaults(session, state);
    EXPECT_EQ(machine.keysLeft(), 0u);
    return state;
  }

  bool fileWritten() const { return std::filesystem::exists(common::SETTINGS_FILE_NAME); }
  common::SettingsRecord fileSettings() const {
    const std::vector<uint8_t> bytes = testsupport::readFileBytes(common::SETTINGS_FILE_NAME);
    // The size is checked first because decodeSettings gets only a pointer and cannot tell how
    // many bytes there are. A wrong size records a failure and returns a default record, so the
    // test goes on without reading past the data.
    if (bytes.size() != 43u) {
      ADD_FAILURE() << "ZUZO.SHU has " << bytes.size() << " bytes";
      return {};
    }
    return common::decodeSettings(bytes.data());
  }

  testing::AssertionResult shows(int x, int y, const std::string& text) const {
    return testsupport::drewAt(machine, x, y, text);
  }
  // Whether anything at all was written at this place.
  bool anyTextAt(int x, int y) const {
    return !testsupport::traceOf(machine).textsAt(x, y).empty();
  }
  int count(platform::TraceKind ev, int value) const {
    int n = 0;
    for (const platform::TraceEvent& e : machine.events()) n += e.ev == ev && e.value == value;
    return n;
  }

  // Built in this order and destroyed in reverse, so the temporary folder object outlives the
  // machine and the session.
  testsupport::TempDir dir;
  platform::HeadlessMachine machine;
  common::Session session;
};

constexpr ProgramId PROGRAMS[] = {ProgramId::tibren, ProgramId::meldor, ProgramId::fendu};

// The y of the colour line of each program.
int colourLineY(ProgramId program) {
  // Tibren's colour line sits 30 rows lower, under the band at the top, which reaches down to row
  // 24.
  return program == ProgramId::tibren ? 40 : 10;
}

TEST_F(DisplayDefaultsTest, SchemeThreeIsGoldOnRedAndTheNextPassShowsIt) {
  for (ProgramId program : PROGRAMS) {
    SCOPED_TRACE(static_cast<int>(program));
    start(program);
    session.settings.letterColour = 1;
    session.settings.backgroundColour = 1;
    session.settings.soundOn = 0;
    EXPECT_EQ(pass("C3"), DialogState::open);
    EXPECT_EQ(session.settings.letterColour, 0);
    EXPECT_EQ(session.settings.backgroundColour, 4);
    EXPECT_EQ(count(TraceKind::mode, 0), 1);  // re-applied at once
    EXPECT_EQ(count(TraceKind::background, 4), 1);

    // The new colour names are looked for in a second pass, as the menu is drawn before the key is
    // read.
    EXPECT_EQ(pass("Q"), DialogState::done);
    EXPECT_TRUE(shows(130, colourLineY(program), "GOLD  LETTERS ON "));
    EXPECT_TRUE(shows(270, colourLineY(program), "RED"));
  }
}

TEST_F(DisplayDefaultsTest, TibrenWritesTheSettingsOnlyWhenLeaving) {
  start(ProgramId::tibren);
  pass("T1");
  EXPECT_EQ(session.settings.strokeDelay, 1000);
  EXPECT_FALSE(fileWritten());
  EXPECT_EQ(count(TraceKind::mode, 0), 1);

  EXPECT_EQ(pass("Q"), DialogState::done);
  ASSERT_TRUE(fileWritten());
  EXPECT_EQ(fileSettings(), session.settings);
  EXPECT_TRUE(shows(130, 70, "SLOW"));
  // pass() cleared the events, so this counts the Q pass alone; the T1 pass had a mode event of
  // its own.
  EXPECT_EQ(count(TraceKind::mode, 0), 1);  // re-applied at Q as well

  // Leaving at once still rewrites the file, with the values unchanged.
  std::filesystem::remove(common::SETTINGS_FILE_NAME);
  pass("Q");
  ASSERT_TRUE(fileWritten());
  EXPECT_EQ(fileSettings(), session.settings);
}

TEST_F(DisplayDefaultsTest, EditorsWriteAfterEveryChangeAndNotAgainWhenLeaving) {
  for (ProgramId program : {ProgramId::meldor, ProgramId::fendu}) {
    SCOPED_TRACE(static_cast<int>(program));
    start(program);
    session.settings.lineWidth = 'N';
    pass("L1");
    EXPECT_EQ(session.settings.lineWidth, 'W');
    ASSERT_TRUE(fileWritten());
    EXPECT_EQ(fileSettings().lineWidth, 'W');
    EXPECT_EQ(count(TraceKind::thickness, 3), 1);

    // With the file gone again, a write on leaving would bring it back.
    std::filesystem::remove(common::SETTINGS_FILE_NAME);
    EXPECT_EQ(pass("Q"), DialogState::done);
    EXPECT_FALSE(fileWritten());
    EXPECT_EQ(count(TraceKind::mode, 0) + count(TraceKind::mode, 1), 0);  // a Q pass ends at once
  }
}

TEST_F(DisplayDefaultsTest, MenuShowsTheCurrentValuesAndNothingForForeignOnes) {
  start(ProgramId::tibren);
  session.settings.letterColour = 1;
  // Background 2 and stroke delay 250 have no name in the menu: their places stay empty, yet
  // leaving writes them back unchanged rather than replacing them by a default.
  session.settings.backgroundColour = 2;
  session.settings.lineWidth = 'W';
  session.settings.soundOn = 0;
  session.settings.strokeDelay = 250;
  pass("Q");
  EXPECT_TRUE(shows(10, 40, "C   Color"));
  EXPECT_TRUE(shows(130, 40, "WHITE LETTERS ON "));
  EXPECT_FALSE(anyTextAt(270, 40));
  EXPECT_TRUE(shows(130, 50, "WIDE"));
  EXPECT_TRUE(shows(130, 60, "OFF"));
  EXPECT_TRUE(shows(10, 70, "T   Timing"));
  EXPECT_FALSE(anyTextAt(130, 70));
  EXPECT_EQ(fileSettings().backgroundColour, 2);
  EXPECT_EQ(fileSettings().strokeDelay, 250);
}

TEST_F(DisplayDefaultsTest, TibrenDrawsItsTopBandAndTheRule) {
  start(ProgramId::tibren);
  pass("Q");
  std::vector<platform::TraceEvent> lines;
  for (const platform::TraceEvent& e : machine.events()) {
    if (e.ev == TraceKind::line)
      lines.push_back(e);
  }
  // Three lines, 15 motifs of 12 lines, the right edge and the rule make 185. The check is fatal
  // because the fixed indices below reach up to 184.
  ASSERT_EQ(lines.size(), 3u + 15 * 12 + 1 + 1);
  auto is = [](const platform::TraceEvent& e, int x1, int y1, int x2, int y2) {
    return e.x1 == x1 && e.y1 == y1 && e.x2 == x2 && e.y2 == y2;
  };
  EXPECT_TRUE(is(lines[0], 10, 0, 310, 0));
  EXPECT_TRUE(is(lines[3], 10, 6, 10, 18));                   // first motif, A = 10
  EXPECT_TRUE(is(lines[3 + 14 * 12 + 11], 310, 6, 310, 18));  // last motif, E = 310
  EXPECT_TRUE(is(lines[183], 310, 0, 310, 24));               // right edge
  EXPECT_TRUE(is(lines[184], 10, 100, 310, 100));
}

TEST_F(DisplayDefaultsTest, WrongKeysAreAnsweredWithTheProgramsMessages) {
  struct Case {
    ProgramId program;
    const char* menuComplaint;
    const char* colourComplaint;
  };
  const Case cases[] = {
      {ProgramId::tibren, "  Must be C L S T or Q ", "    Must be 1 thru 5   "},
      {ProgramId::meldor, " not C, L, S, T, F, Q, or N", "not 1..5"},
      {ProgramId::fendu, " Only C L S T F Q are valid ", " Only 1 2 3 4 or 5 are valid  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menuComplaint);
    start(c.program);
    session.settings.soundOn = 0;
    // A wrong letter, then lower-case c as C; a letter and a 6 in the digit
    // question, then 5.
    pass("xcA65");
    EXPECT_TRUE(shows(20, 100, c.menuComplaint));
    EXPECT_TRUE(shows(20, 100, c.colourComplaint));
    // One complaint for x and one each for A and 6; c and 5 are accepted without a pause of this
    // length.
    EXPECT_EQ(count(TraceKind::pause, 2000), 3);
    EXPECT_EQ(session.settings.letterColour, 0);
    EXPECT_EQ(session.settings.backgroundColour, 0);
  }
}

TEST_F(DisplayDefaultsTest, MeldorShowsAnUnknownCharacterFileAsShortForms) {
  start(ProgramId::meldor);
  // The names miss in different ways: a strange first letter, a lower-case one and no letter at
  // all. Each falls back to the short forms, so the L set below is replaced by S and the name is
  // rewritten, padded with blanks to 15.
  for (const char* unknown : {"XYZ.FRM        ", "sHORT.FRM", ""}) {
    SCOPED_TRACE(unknown);
    session.settings.characterFile.assign(unknown);
    session.settings.characterForm = 'L';
    pass("Q");
    EXPECT_EQ(session.settings.characterForm, 'S');
    EXPECT_EQ(session.settings.characterFile.str(), "SHORT.FRM      ");
    EXPECT_TRUE(shows(204, 50, "SHORT.FRM"));
  }
  EXPECT_TRUE(shows(180, 58, session.settings.lessonFile.str()));
  EXPECT_TRUE(shows(56, 68, "current drive and directory"));

  pass("F2");
  EXPECT_EQ(fileSettings().characterFile.str(), "LONG.FRM ");
  EXPECT_EQ(fileSettings().characterForm, 'L');
  // The form always follows the file's first letter.
  session.settings.characterForm = 'S';
  pass("Q");
  EXPECT_EQ(session.settings.characterForm, 'L');
  EXPECT_TRUE(shows(204, 50, "LONG.FRM"));
}

TEST_F(DisplayDefaultsTest, MeldorTakesANewLessonFileName) {
  start(ProgramId::meldor);
  // N opens the name question, ABC and Enter give the stem, padded to eight places, and p selects
  // PIN.
  pass("NABC\rp");
  EXPECT_EQ(session.settings.lessonFile.str(), "ABC     .PIN");
  EXPECT_EQ(fileSettings().lessonFile.str(), "ABC     .PIN");
}

TEST_F(DisplayDefaultsTest, FenduCanAddToBothFiles) {
  start(ProgramId::fendu);
  pass("F3");
  // Form B alone marks the choice of both files, while the stored name is that of the short file.
  // The menu below shows the pair, so here the form is not derived from the name as it is in
  // meldor.
  EXPECT_EQ(fileSettings().characterForm, 'B');
  EXPECT_EQ(fileSettings().characterFile.str(), "SHORT.FRM ");
  pass("Q");
  EXPECT_TRUE(shows(130, 50, "SHORT.FRM & LONG.FRM"));
  EXPECT_TRUE(shows(56, 60, "Current drive and directory"));

  pass("F2");
  EXPECT_EQ(fileSettings().characterForm, 'L');
  EXPECT_EQ(fileSettings().characterFile.str(), "LONG.FRM ");
}

TEST_F(DisplayDefaultsTest, SettingsThatCannotBeWrittenAreReportedAndKeptInMemory) {
  for (ProgramId program : PROGRAMS) {
    SCOPED_TRACE(static_cast<int>(program));
    start(program);
    session.settings.lineWidth = 'N';
    session.settings.soundOn = 0;
    // A folder that has gone away: nothing can be created in it.
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    std::filesystem::remove(std::filesystem::current_path());
    pass("L1");
    // Tibren writes only on leaving, so its message needs the Q pass; the checks below then read
    // that pass's events.
    if (program == ProgramId::tibren)
      pass("Q");
    // This has to come before the next round, whose create_directory works from the current folder
    // and could not create anything in a removed one.
    std::filesystem::current_path(dir.path());

    EXPECT_EQ(session.settings.lineWidth, 'W');
    EXPECT_EQ(count(TraceKind::thickness, 3), 1);  // re-applied all the same
    switch (program) {
      case ProgramId::tibren:
        EXPECT_TRUE(shows(20, 100, "Disk problems writing file "));
        break;
      case ProgramId::meldor:
        EXPECT_TRUE(shows(90, 100, " could not write new "));
        EXPECT_TRUE(shows(90, 110, "ZUZO.SHU param file"));
        EXPECT_EQ(count(TraceKind::pause, 2500), 1);
        break;
      case ProgramId::fendu:
        EXPECT_TRUE(shows(90, 100, "could not write new"));
        EXPECT_TRUE(shows(90, 110, "ZUZO.SHU param file"));
        EXPECT_EQ(count(TraceKind::pause, 2500), 1);
        break;
    }
  }
}

}  // namespace
