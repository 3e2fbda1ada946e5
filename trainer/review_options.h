// TIBREN's review options (--review, --new-per-day, --retention), kept in its
// state for the run.
#pragma once

#include "trainer/tibren_options.h"

namespace trainer {

struct ReviewOptions {
  bool on = false;
  int newPerDay = 10;
  double retention = 0.9;
  bool oneLesson = false;  // --one-lesson: the loaded lesson alone, not its course
};

inline ReviewOptions reviewOptionsOf(const TibrenOptions& choices) {
  return {choices.review, choices.newPerDay, choices.retention, choices.oneLesson};
}

}  // namespace trainer
