/*
 * Lets the student set which side of a word a test shows, which side is picked from the offers,
 * and which character file is used. Each pass redraws the dialog from the session's settings,
 * reads one key or tap and runs at most one follow-up question, so the caller repeats it until
 * done is set. Choices change the settings in memory at once, but are written to disk only on Q.
 * One table of six pairs serves both as the menu and as the check of which pairs are offered.
 */
#include "trainer/quiz_defaults.h"

#include "common/entry_fields.h"
#include "common/screen.h"
#include "common/settings.h"
#include "common/tap_areas.h"
#include "platform/graphics.h"
#include "trainer/vocabulary.h"

namespace trainer {

namespace {

// Lines 10 pixels apart (the six kinds; G's line over its two values): half the gap of 2.
constexpr int KIND_TAP_MARGIN = 1;

// The label is the whole menu line, digit included, so a pair's place in the table must agree with
// the digit its label starts with.
struct KindPair {
  char givenKind;
  char selectKind;
  const char* label;
};

// Option G, keys 1..6.
constexpr KindPair KIND_PAIRS[6] = {
    {'C', 'R', "1   CHARACTERS, SELECT ROMANIZATION"},
    {'C', 'E', "2   CHARACTERS, SELECT ENGLISH "},
    {'E', 'R', "3   ENGLISH, SELECT ROMANIZATION"},
    {'E', 'C', "4   ENGLISH, SELECT CHARACTERS"},
    {'R', 'E', "5   ROMANIZATION, SELECT ENGLISH"},
    {'R', 'C', "6   ROMANIZATION, SELECT CHARACTERS"},
};

// Null for a kind other than these three; drawDialog then leaves the line empty.
const char* givenText(char kind) {
  switch (kind) {
    case 'C':
      return "GIVEN CHINESE CHARACTERS,";
    case 'R':
      return "GIVEN ROMANIZATION,";
    case 'E':
      return "GIVEN ENGLISH MEANING,";
    default:
      return nullptr;
  }
}

const char* selectText(char kind) {
  switch (kind) {
    case 'C':
      return "SELECT CHINESE CHARACTERS";
    case 'R':
      return "SELECT ROMANIZATION";
    case 'E':
      return "SELECT ENGLISH MEANING";
    default:
      return nullptr;
  }
}

// Returns the taps of its three commands.
common::TapAreas drawDialog(const common::SettingsRecord& settings) {
  common::TapAreas taps;
  platform::clearDevice();
  drawTestDefaultsBorder();
  common::writeTapLine(taps, 10, 30, "G   Given vs Select :", KIND_TAP_MARGIN);
  if (const char* text = givenText(settings.givenKind))
    platform::outTextXY(60, 40, text);
  if (const char* text = selectText(settings.selectKind))
    platform::outTextXY(60, 50, text);
  common::writeTapLine(taps, 10, 70, "F   Form of character:", common::MENU_TAP_MARGIN);
  // Only the first letter of the file name tells the form.
  const char form = settings.characterFile.length > 0 ? settings.characterFile.at(1) : ' ';
  // The names chooseForm stores give 'L' or 'S' here; an empty name or another first letter prints
  // no form.
  if (form == 'L')
    platform::outTextXY(200, 70, "LONG FORM");
  if (form == 'S')
    platform::outTextXY(200, 70, "SHORT FORM");
  common::writeTapLine(taps, 10, 90, "Q   Quit", common::MENU_TAP_MARGIN);
  platform::drawLine(0, 110, 310, 110);
  return taps;
}

// Draws below the rule at y 110, so the current values stay in view above. Both kinds are set
// together, which keeps them one of the six pairs.
void chooseKinds(TibrenState& state) {
  platform::outTextXY(0, 120, "Do you want:");
  common::TapAreas taps;
  for (int n = 0; n < 6; ++n)
    common::writeTapLine(taps, 10, 135 + 10 * n, KIND_PAIRS[n].label, KIND_TAP_MARGIN);
  const char key =
      common::readMenuKey(state.session, "123456", "  Must be numbers 1 thru 6  ", taps);
  // Relies on readMenuKey returning one of the keys it was given: '4' gives index 3, English given
  // and characters selected.
  const KindPair& pair = KIND_PAIRS[key - '1'];
  state.session.settings.givenKind = pair.givenKind;
  state.session.settings.selectKind = pair.selectKind;
}

void chooseForm(TibrenState& state) {
  platform::outTextXY(10, 120, "On which form of Chinese characters");
  platform::outTextXY(20, 130, "do you want to be tested?");
  common::TapAreas taps;
  common::writeTapLine(taps, 30, 150, "1   SHORT FORM", common::MENU_TAP_MARGIN);
  common::writeTapLine(taps, 30, 170, "2   LONG FORM", common::MENU_TAP_MARGIN);
  const char key = common::readMenuKey(state.session, "12", "    Must be   1 or 2  ", taps);
  // Both names are padded with spaces to 13 characters.
  state.session.settings.characterFile.assign(key == '1' ? "SHORT.FRM    " : "LONG.FRM     ");
  // The new form takes effect at once, also when it did not change.
  bool loaded = false;
  loadVocabulary(state, loaded);
}

}  // namespace

// Pairs missing from the table are refused, such as a kind with itself.
bool isOfferedPair(char givenKind, char selectKind) {
  for (const KindPair& pair : KIND_PAIRS)
    if (pair.givenKind == givenKind && pair.selectKind == selectKind)
      return true;
  return false;
}

void testDefaultsDialog(TibrenState& state, common::DialogState& done) {
  const common::TapAreas taps = drawDialog(state.session.settings);
  const char key = common::readMenuKey(state.session, "GFQ", "   Must be G, F, or Q   ", taps);
  switch (key) {
    case 'G':
      chooseKinds(state);
      break;
    case 'F':
      chooseForm(state);
      break;
    default:  // Q: the settings are written whether or not anything changed.
      done = common::DialogState::done;
      // The dialog is already done at this point, so a failed write shows its message but does not
      // hold the student here.
      if (common::saveSettings(state.session.settings) != platform::IO_OK)
        common::showMessage(state.session, "Disk problems writing file ");
      break;
  }
}

void drawTestDefaultsBorder() {
  platform::drawLine(0, 0, 312, 0);
  platform::drawLine(312, 0, 312, 24);
  platform::drawLine(312, 24, 0, 24);
  platform::drawLine(0, 24, 0, 0);
  for (int j = 0; j < 10; ++j) {
    const int dx = 30 * j;
    platform::drawLine(6 + dx, 6, 6 + dx, 18);
    platform::drawLine(12 + dx, 6, 12 + dx, 18);
    platform::drawLine(12 + dx, 18, 18 + dx, 18);
    platform::drawLine(18 + dx, 6, 18 + dx, 18);
    platform::drawLine(24 + dx, 6, 24 + dx, 18);
    platform::drawLine(24 + dx, 6, 30 + dx, 6);
    platform::drawLine(30 + dx, 6, 30 + dx, 18);
  }
  // The ten units start 30 apart and the last ends at x 300; this line is the first stroke of an
  // eleventh and closes the pattern.
  platform::drawLine(306, 6, 306, 18);
}

}  // namespace trainer
