// TIBREN's review options (--review, --new-per-day, --retention), kept in its
// state for the run.
#pragma once

#include <string>
#include <vector>

#include "trainer/tibren_options.h"

namespace trainer {

struct ReviewOptions {
  bool on = false;
  int newPerDay = 10;
  double retention = 0.9;
  bool oneLesson = false;     // --one-lesson: the loaded lesson alone, not its course
  int dayStartHour = 4;       // --day-starts: the learner's day, local time
  int leechLapses = 8;        // --leech-after (0: never)
  bool leechesAsked = false;  // --leeches-back
  std::vector<int> learningSteps_min = {1, 10};  // --learning-steps
  std::vector<int> relearningSteps_min = {10};   // --relearning-steps
  std::string device;  // --device: the answers go into this device's own file
};

inline ReviewOptions reviewOptionsOf(const TibrenOptions& choices) {
  ReviewOptions options;
  options.on = choices.review;
  options.newPerDay = choices.newPerDay;
  options.retention = choices.retention;
  options.oneLesson = choices.oneLesson;
  options.dayStartHour = choices.dayStartHour;
  options.leechLapses = choices.leechLapses;
  options.leechesAsked = choices.leechesAsked;
  options.learningSteps_min = choices.learningSteps_min;
  options.relearningSteps_min = choices.relearningSteps_min;
  options.device = choices.device;
  return options;
}

}  // namespace trainer
