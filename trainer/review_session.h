// What a review test of the daily course holds while it runs: the lesson of
// each question, the course's words (for fresh wrong choices) and the whole
// character file (so that no lesson's table of 190 characters limits it), and
// the loaded lesson's tables, given back when the test ends.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/record_layout.h"

namespace trainer {

struct ReviewSession {
  bool active = false;
  std::vector<std::string> lessonOf;                // the lesson file of slot k (1-based)
  std::vector<common::LessonScreen> words;          // every screen of the course
  std::vector<common::CharacterRecord> characters;  // the character file, whole
  // The loaded lesson's tables, while a session stands in them.
  std::array<common::LessonScreen, common::TRAINER_LESSON_SLOTS + 1> lessonTable{};
  std::array<int16_t, common::TRAINER_LESSON_SLOTS + 1> studyList{};
  uint8_t screenCount = 0;
  bool lessonUnread = false;  // the loaded lesson's file could not be read for the plan
  bool toldUnusable = false;  // the learner was told of log lines not used (once a run)
};

}  // namespace trainer
