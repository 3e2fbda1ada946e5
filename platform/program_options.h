// The options of the command line that a program's own logic reads: the
// opt-in features beside the suite's screens. Without them every screen is as
// it always was.
#pragma once

#include <cstdint>

namespace platform {

struct ProgramChoices {
  bool tones = false;  // --tones: TIBREN's test asks the tones of the words
  bool review = false;  // --review: answers remembered, the test asks what is due
  int newPerDay = 10;   // --new-per-day
  double retention = 0.9;  // --retention
};

// The choices of the current machine; all off without one.
ProgramChoices programChoices();

}  // namespace platform
