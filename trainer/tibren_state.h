// TIBREN's state for the whole run, which every screen of the trainer works
// on: the tables of the loaded lesson and characters, the orders of a test,
// the last command.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/record_layout.h"
#include "common/renderer.h"
#include "common/session.h"
#include "platform/storage/io_result.h"
#include "trainer/review_options.h"
#include "trainer/review_session.h"
#include "trainer/study_components.h"

namespace trainer {

// The tables are indexed 1..N as the trainer counts them; slot 0 is unused.
constexpr int LESSON_SLOTS = common::TRAINER_LESSON_SLOTS;
constexpr int CHARACTER_SLOTS = common::TRAINER_CHARACTER_SLOTS;
constexpr int CHOICE_SLOTS = 4;
// Closes neededCharacters and studyList.
constexpr int16_t END_MARK = common::END_MARK;

// Everything TIBREN keeps from start-up to its end, created fresh at each start.
struct TibrenState {
  common::Session session;
  std::array<common::LessonScreen, LESSON_SLOTS + 1> lessonTable{};
  uint8_t screenCount = 0;
  std::array<common::CharacterRecord, CHARACTER_SLOTS + 1> characterTable{};
  std::array<int16_t, CHARACTER_SLOTS + 1> neededCharacters{};
  std::array<int16_t, LESSON_SLOTS + 1> studyList{};
  std::array<int16_t, LESSON_SLOTS + 1> questionOrder{};
  std::array<int16_t, CHOICE_SLOTS + 1> choiceOrder{};
  platform::IoResult ioStatus = platform::IO_OK;
  char command = 'E';
  bool vocabularyLoaded = false;
  ReviewOptions review;         // --review and its options, from the command line at start
  ReviewSession reviewSession;  // a review test of the course, while it runs
  // The loaded characters' names, for a screen reader (screen_reading.h).
  std::map<int, std::string> characterNames;
  // With --components, the parts of the characters for study mode.
  StudyComponents components;
};

// A file in the folder of the character file that the settings name, such
// as HANZI.TXT and the tables beside it.
inline std::string besideCharacterFile(const TibrenState& state, const std::string& name) {
  std::string characterFile = state.session.settings.characterFile.str();
  while (!characterFile.empty() && characterFile.back() == ' ') characterFile.pop_back();
  const size_t slash = characterFile.find_last_of('/');
  return (slash == std::string::npos ? std::string() : characterFile.substr(0, slash + 1)) + name;
}

// The loaded characters as the renderer searches them: slots 1..190, with the
// pause of two stroke delays before each character.
// A review test of the course draws from the whole character file.
inline common::CharacterSource characterSource(const TibrenState& state) {
  if (!state.reviewSession.characters.empty())
    return common::CharacterSource{state.reviewSession.characters.data(),
                                   static_cast<int>(state.reviewSession.characters.size()), true,
                                   state.session.settings.strokeDelay};
  return common::CharacterSource{state.characterTable.data() + 1, CHARACTER_SLOTS, true,
                                 state.session.settings.strokeDelay};
}

// Where a word of choice 1 starts, in the test and in study mode, so that
// fewer than four characters stand towards the middle: 120, 90, 60 or 30.
inline int wordStartX(const common::LessonScreen& screen) {
  const auto& word = screen.characterNumber[0];
  if (word[1] == 0)
    return 120;
  if (word[2] == 0)
    return 90;
  if (word[3] == 0)
    return 60;
  return 30;
}

}  // namespace trainer
