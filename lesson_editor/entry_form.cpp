/*
 * Runs the data-entry side of the lesson editor: a sub-menu that shows the current screen, sets
 * its number, or opens a form for one of its four choices. The form is a table of steps handed to
 * common::runForm with two lambdas: take stores an accepted answer straight into
 * state.currentScreen, and undo resets a value when the user backs out of its step. Nothing is
 * saved to the lesson file here. After a form pass the character records are loaded again, so that
 * the next drawing of the screen can find the numbers just entered.
 */
#include "lesson_editor/entry_form.h"

#include <string>

#include "common/entry_fields.h"
#include "common/form_steps.h"
#include "common/screen.h"
#include "common/spoken_sound.h"
#include "lesson_editor/screen_display.h"
#include "platform/graphics.h"
#include "platform/speech/speech.h"

namespace lesson_editor {

namespace {

// Must stay equal to the 15 + 10 characters that drawChoiceBand prints on two lines, or the end of
// a long meaning would not be shown.
constexpr int MEANING_LENGTH = 25;
constexpr int SOUND_LENGTH = 15;
using common::CELL_WIDTH;

// x of the number fields of slots 1..4; the rows of tone numbers, tone places
// and character numbers.
constexpr int SLOT_1_X = 160;
constexpr int SLOT_2_X = 200;
constexpr int SLOT_3_X = 240;
constexpr int SLOT_4_X = 280;
constexpr int TONE_Y = 90;
constexpr int PLACE_Y = 120;
constexpr int CHARACTER_Y = 150;
constexpr int MEANING_Y = 40;
constexpr int SOUND_Y = 70;

using common::BackOut;
using common::FieldAnswer;
using common::FormField;
using common::FormStep;
using common::StepAnswer;

// What a step sets: the choice number, its meaning and sound, a slot's tone
// number, tone place or character number, and the closing answer.
struct ChoiceValue {
  enum class Kind { choice, meaning, sound, tone, place, character, done };
  Kind kind;
  // Used by the tone, place and character steps only. It indexes the arrays directly, while the
  // choice number c counts from 1 and is reduced by one.
  int slot = 0;  // 0..3
};
using Kind = ChoiceValue::Kind;

constexpr FormField MEANING_FIELD = FormField::text(0, MEANING_Y, MEANING_LENGTH, false);
constexpr FormField SOUND_FIELD = FormField::text(0, SOUND_Y, SOUND_LENGTH, false);
constexpr FormField toneField(int x) {
  return FormField::number(x, TONE_Y, 7, 1);
}
// A tone place counts cells along the sound text from 1: drawChoiceBand puts the mark for place 3
// two cells right of the first letter. The 15 equals SOUND_LENGTH, so the two change together.
constexpr FormField placeField(int x) {
  return FormField::number(x, PLACE_Y, 15, 2);
}
constexpr FormField characterField(int x) {
  return FormField::number(x, CHARACTER_Y, 9999, 4);
}

// The meaning and sound lines, erased whole from their last cell.
constexpr common::CellRun MEANING_CELLS = {CELL_WIDTH * (MEANING_LENGTH - 1), MEANING_Y,
                                           MEANING_LENGTH};
constexpr common::CellRun SOUND_CELLS = {CELL_WIDTH * (SOUND_LENGTH - 1), SOUND_Y, SOUND_LENGTH};

// Backing out of a step erases the cells of the field before it, except its
// first one, which that field's cursor covers when it is asked again.
constexpr FormStep<ChoiceValue> CHOICE_STEPS[] = {
    {FormField::number(0, 10, 4, 1), {Kind::choice}, {}, BackOut::leavesForm},
    {MEANING_FIELD, {Kind::meaning}, {}, BackOut::leavesForm},
    {SOUND_FIELD, {Kind::sound}, MEANING_CELLS},
    {toneField(SLOT_1_X), {Kind::tone, 0}, SOUND_CELLS},
    {toneField(SLOT_2_X), {Kind::tone, 1}},
    {toneField(SLOT_3_X), {Kind::tone, 2}},
    {toneField(SLOT_4_X), {Kind::tone, 3}},
    {placeField(SLOT_1_X), {Kind::place, 0}},
    {placeField(SLOT_2_X), {Kind::place, 1}, {168, PLACE_Y, 1}},
    {placeField(SLOT_3_X), {Kind::place, 2}, {208, PLACE_Y, 1}},
    {placeField(SLOT_4_X), {Kind::place, 3}, {248, PLACE_Y, 1}},
    {characterField(SLOT_1_X), {Kind::character, 0}, {288, PLACE_Y, 1}},
    {characterField(SLOT_2_X), {Kind::character, 1}, {168, CHARACTER_Y, 3, CELL_WIDTH}},
    {characterField(SLOT_3_X), {Kind::character, 2}, {224, CHARACTER_Y, 3}},
    {characterField(SLOT_4_X), {Kind::character, 3}, {264, CHARACTER_Y, 3}},
    {FormField::letter(190, 190), {Kind::done}, {304, CHARACTER_Y, 3}},
};

void drawFormLabels() {
  platform::clearDevice();
  platform::outTextXY(0, 0, "Enter Choice Number  ");
  platform::outTextXY(0, 30, "English Meaning");
  platform::outTextXY(0, 60, "Chinese Sound");
  platform::outTextXY(0, 90, "Tone numbers ");
  platform::outTextXY(0, 120, "Place for tones");
  platform::outTextXY(0, 150, "Character Numbers ");
  platform::outTextXY(0, 190, "  Are you done? # (Y/N)");
  platform::drawLine(150, 80, 150, 180);
  platform::drawLine(150, 80, 320, 80);
}

// Returns choice c (1..4) to its unfilled state: full-length blanks, tone number 5, which take
// also stores for an answer of 0, and character number 0, which loadDisplayCharacters skips. The
// other choices and the screen number are left alone.
void clearChoice(common::LessonScreen& screen, int c) {
  screen.meaning[c - 1].assign(std::string(MEANING_LENGTH, ' '));
  screen.sound[c - 1].assign(std::string(SOUND_LENGTH, ' '));
  for (int s = 1; s <= SLOT_COUNT; ++s) {
    screen.toneNumber[c - 1][s - 1] = 5;
    screen.tonePlace[c - 1][s - 1] = 0;
    screen.characterNumber[c - 1][s - 1] = 0;
  }
}

}  // namespace

void editScreenMenu(MeldorState& state, char& subMenuKey) {
  platform::clearDevice();
  showCurrentScreen(state);
  platform::outTextXY(0, 190, "   Quit     Screen-number    Data-entry  ");
  if (platform::speechOn()) {
    // With speech, the screen's word is heard, and 1..4 (no command here)
    // say a choice again.
    const std::string lessonFile = state.session.settings.lessonFile.str();
    common::sayChoice(state.currentScreen, 1, lessonFile);
    for (;;) {
      subMenuKey = common::readMenuKey(state.session, "QDS 1234", " must be Q, D, S");
      if (subMenuKey < '1' || subMenuKey > '4')
        break;
      // The digit key gives the choice directly: '3' - '0' is 3.
      common::sayChoice(state.currentScreen, subMenuKey - '0', lessonFile);
    }
  } else {
    subMenuKey = common::readMenuKey(state.session, "QDS ", " must be Q, D, S");
  }
  if (subMenuKey == 'S') {
    platform::clearDevice();
    platform::outTextXY(0, 32, "  What is the number of this screen?");
    int value = 0;
    bool backedOut = false;
    common::numberField(state.session, 20, 50, value, backedOut, 99, 2);
    if (backedOut) {
      // Number 0 belongs to the header record, so saveCurrentScreen does not write this screen
      // until it is given another number.
      state.currentScreen.screenNumber = 0;
    } else {
      state.currentScreen.screenNumber = static_cast<int16_t>(value);
      platform::outTextXY(0, 190, "Press any key");
      common::pressAnyKey();
    }
  } else if (subMenuKey == 'D') {
    // Starting at N matches the loop condition. After a closing N the choice has been cleared and
    // the form opens again from the choice number; Y, answered or set by backing out, ends the
    // loop.
    char result = 'N';
    do {
      enterChoice(state, result);
      // Has to follow the form, because it fills the display slots from the character numbers now
      // in the current screen. It also clears the display; the picture returns when the sub-menu
      // is next drawn.
      loadDisplayCharacters(state);
    } while (result == 'N');
  }
}

void enterChoice(MeldorState& state, char& result) {
  common::Session& session = state.session;
  common::LessonScreen& screen = state.currentScreen;
  drawFormLabels();
  // Shared by take and undo for the whole form, so every later step works on the choice picked in
  // the first one.
  int c = 1;
  // Values go into the screen as each step is answered, not at the end: leaving the form early
  // keeps what was taken so far, apart from what undo has reset.
  auto take = [&](const ChoiceValue& value, const FieldAnswer& field) {
    const int s = value.slot;
    switch (value.kind) {
      case Kind::choice:
        // An answer of 0 selects choice 1, which keeps c - 1 from becoming -1 as an index.
        c = field.value == 0 ? 1 : field.value;
        break;
      case Kind::meaning:
        screen.meaning[c - 1].assign(field.text.substr(0, MEANING_LENGTH));
        break;
      case Kind::sound:
        screen.sound[c - 1].assign(field.text.substr(0, SOUND_LENGTH));
        break;
      case Kind::tone:
        // An answer of 0 is stored as tone 5; an answer of 4 stays 4.
        screen.toneNumber[c - 1][s] = static_cast<uint8_t>(field.value == 0 ? 5 : field.value);
        break;
      case Kind::place:
        screen.tonePlace[c - 1][s] = static_cast<uint8_t>(field.value);
        break;
      case Kind::character:
        screen.characterNumber[c - 1][s] = static_cast<int16_t>(field.value);
        // The whole choice is in: heard before the closing question.
        if (s == SLOT_COUNT - 1)
          common::sayChoice(screen, c, session.settings.lessonFile.str());
        break;
      case Kind::done: {
        // With speech, R at the closing question says the choice again.
        if (field.letter() == 'R' && platform::speechOn()) {
          common::sayChoice(screen, c, session.settings.lessonFile.str());
          return StepAnswer::again;
        }
        // result may still hold the N that the caller set, so the choice is cleared only when this
        // answer really ends the form. Without the test on step, a rejected key could wipe the
        // entries.
        const StepAnswer step = common::yesOrNoStep(session, field, "Must be Y or N", result);
        if (step == StepAnswer::ends && result == 'N')
          clearChoice(screen, c);
        return step;
      }
    }
    return StepAnswer::next;
  };
  // Backing out resets the value of the step left; out of the first two fields
  // it ends data entry.
  auto undo = [&](const ChoiceValue& value) {
    const int s = value.slot;
    switch (value.kind) {
      case Kind::choice:
      case Kind::meaning:
        // Y stops the loop in editScreenMenu; with N left in place the form would open again at
        // once.
        result = 'Y';
        break;
      case Kind::sound:
        screen.sound[c - 1].assign(std::string(SOUND_LENGTH, ' '));
        break;
      case Kind::tone:
        screen.toneNumber[c - 1][s] = 0;
        break;
      case Kind::place:
        screen.tonePlace[c - 1][s] = 0;
        break;
      case Kind::character:
        screen.characterNumber[c - 1][s] = 0;
        break;
      // The closing question stores no value of its own, so there is nothing to reset.
      case Kind::done:
        break;
    }
  };
  common::runForm<ChoiceValue>(session, CHOICE_STEPS, take, undo);
}

}  // namespace lesson_editor
