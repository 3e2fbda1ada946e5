/*
 * Draws the current lesson screen and fetches the character records it needs.
 * loadDisplayCharacters copies matching records from the character file into the sixteen display
 * slots, and showCurrentScreen draws from those slots without touching the file. Loading therefore
 * comes first whenever character numbers have changed, and since it clears the display, the screen
 * has to be drawn again afterwards.
 */
#include "lesson_editor/screen_display.h"

#include <array>
#include <cstdint>
#include <string>

#include "common/character_file.h"
#include "common/record_operation.h"
#include "common/renderer.h"
#include "common/screen.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "platform/storage/record_file.h"

namespace lesson_editor {

namespace {

// Four bands of 40 end at 160, which leaves room for the footer that starts with the rule at 170.
constexpr int BAND_HEIGHT = 40;
constexpr int TEXT_X = 16;
constexpr int MEANING_SECOND_X = 56;
constexpr int MEANING_FIRST_LENGTH = 15;
constexpr int MEANING_SECOND_LENGTH = 10;
using common::CELL_WIDTH;
constexpr double CHARACTER_SCALE = 0.5;
// Column x of slots 1..4; the fourth character stands at 275, not 279, so that
// it keeps clear of the screen's right edge.
constexpr std::array<int, SLOT_COUNT + 1> NUMBER_X = {0, 146, 189, 232, 275};
// Entry 0 is filler, so that slots 1..4 index the table directly.
constexpr std::array<int, SLOT_COUNT + 1> CHARACTER_X = {0, 150, 193, 236, 275};

// Characters from..from + count - 1 (1-based) of a text, as far as it goes.
std::string piece(const std::string& text, int from, int count) {
  // substr throws when its start lies beyond the end: for a text of 10 characters, asking from 16
  // would start at 15. Such a request gives an empty piece instead.
  if (static_cast<int>(text.size()) < from)
    return "";
  return text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(count));
}

// Within a band the meaning takes the rows at top and top + 8, the tone marks top + 16 and the
// sound top + 24. For c = 3 the band starts at 80, so its sound stands at 104.
void drawChoiceBand(MeldorState& state, const common::CharacterSource& source, int c) {
  const common::LessonScreen& screen = state.currentScreen;
  const int top = BAND_HEIGHT * (c - 1);
  platform::outTextXY(0, top, std::to_string(c) + ")");
  const std::string meaning = screen.meaning[c - 1].str();
  platform::outTextXY(TEXT_X, top, piece(meaning, 1, MEANING_FIRST_LENGTH));
  platform::outTextXY(MEANING_SECOND_X, top + 8,
                      piece(meaning, MEANING_FIRST_LENGTH + 1, MEANING_SECOND_LENGTH));
  for (int s = 1; s <= SLOT_COUNT; ++s) {
    // Place 1 falls on TEXT_X, straight above the first letter of the sound, and each further
    // place moves one cell right.
    common::drawToneMark(TEXT_X + CELL_WIDTH * (screen.tonePlace[c - 1][s - 1] - 1), top + 16,
                         screen.toneNumber[c - 1][s - 1]);
  }
  platform::outTextXY(TEXT_X, top + 24, screen.sound[c - 1].str());
  for (int s = 1; s <= SLOT_COUNT; ++s) {
    platform::outTextXY(NUMBER_X[s], top + 28,
                        common::rightAligned(screen.characterNumber[c - 1][s - 1], 4));
  }
  for (int s = 1; s <= SLOT_COUNT; ++s) {
    common::drawCharacter(source, CHARACTER_X[s], top, screen.characterNumber[c - 1][s - 1],
                          CHARACTER_SCALE);
  }
}

}  // namespace

void showCurrentScreen(MeldorState& state) {
  platform::clearDevice();
  // The source points into state.displaySlots and holds no copy, so it must not outlive state.
  const common::CharacterSource source = displaySource(state);
  for (int c = 1; c <= CHOICE_COUNT; ++c) drawChoiceBand(state, source, c);
  // The first choice is the word the screen teaches: a rule sets it apart.
  platform::drawLine(0, 38, 310, 38);
  platform::drawLine(0, 170, 310, 170);
  platform::outTextXY(48, 174, state.session.settings.lessonFile.str());
  platform::outTextXY(170, 174, "Screen-number");
  platform::outTextXY(282, 174, common::rightAligned(state.currentScreen.screenNumber, 4));
  platform::drawLine(0, 184, 310, 184);
}

void loadDisplayCharacters(MeldorState& state) {
  platform::clearDevice();
  const std::string fileName = state.session.settings.characterFile.str();
  platform::RecordFile file;
  const platform::IoResult code = common::openDataFile(
      file, fileName, common::CHARACTER_RECORD_SIZE, platform::Needs::readingOnly);
  if (code != platform::IO_OK) {
    if (code == platform::IO_FILE_NOT_FOUND) {
      platform::outTextXY(0, 60, fileName);
      common::showMessage(state.session, "file not found");
    } else {
      common::showMessage(state.session, "  Disk Problems !");
    }
    // The display slots keep whatever they held before, and the caller goes on.
    return;
  }
  std::array<uint8_t, common::CHARACTER_RECORD_SIZE> bytes{};
  while (!file.atEnd()) {
    const platform::IoResult readCode = file.readNext(bytes.data());
    if (readCode != platform::IO_OK)
      platform::runtimeError(readCode);
    const common::CharacterRecord record = common::decodeCharacter(bytes.data());
    for (int c = 1; c <= CHOICE_COUNT; ++c) {
      for (int s = 1; s <= SLOT_COUNT; ++s) {
        const int number = state.currentScreen.characterNumber[c - 1][s - 1];
        // Number 0 marks an empty slot. There is no early exit: one record can fill several slots,
        // as when choice 1 slot 2 and choice 3 slot 1 share a number (indexes 1 and 8), and a
        // later record with the same number replaces an earlier one.
        if (number != 0 && number == record.dictionaryNumber)
          displaySlot(state, c, s) = record;
      }
    }
  }
  const platform::IoResult closeCode = file.close();
  if (closeCode != platform::IO_OK)
    platform::runtimeError(closeCode);
}

}  // namespace lesson_editor
