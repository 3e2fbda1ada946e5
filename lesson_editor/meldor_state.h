// MELDOR's state for the whole run, which every screen of the lesson editor
// works on: the screen being edited and the characters shown on it.
#pragma once

#include <array>
#include <string>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/renderer.h"
#include "common/session.h"

namespace lesson_editor {

constexpr int CHOICE_COUNT = 4;
constexpr int SLOT_COUNT = 4;
constexpr int DISPLAY_SLOT_COUNT = CHOICE_COUNT * SLOT_COUNT;

// Everything MELDOR keeps from start-up to its end, created fresh at each start.
struct MeldorState {
  common::Session session;
  common::LessonScreen currentScreen;
  // Slot [c][s] (choice c, slot s, 1..4) is at index 4(c - 1) + (s - 1), the order
  // in which drawCharacter searches them.
  std::array<common::CharacterRecord, DISPLAY_SLOT_COUNT> displaySlots{};
  char command = 'E';
  std::string device;  // --device: each save also goes into this device's own file
};

// The display slot of choice c and slot s, both 1..4.
inline common::CharacterRecord& displaySlot(MeldorState& state, int c, int s) {
  return state.displaySlots[SLOT_COUNT * (c - 1) + (s - 1)];
}

// The sixteen display slots as the renderer searches them, with the stroke delay
// of the settings.
inline common::CharacterSource displaySource(const MeldorState& state) {
  return common::CharacterSource{state.displaySlots.data(), DISPLAY_SLOT_COUNT, false,
                                 state.session.settings.strokeDelay};
}

// A cleared current screen, and no strokes left in any display slot, so that no
// stale character can be drawn; the other fields of the slots keep their values.
inline void clearCurrentScreen(MeldorState& state) {
  common::clearLessonScreen(state.currentScreen);
  for (common::CharacterRecord& slot : state.displaySlots) slot.lines.fill(common::StrokeLine{});
}

}  // namespace lesson_editor
