// TIBREN's own options of the command line, beside the platform's: the tone
// drill, remembering answers, the characters' parts in study mode. Without them the trainer is as
// it always was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/program_options.h"

namespace trainer {

struct TibrenOptions {
  bool tones = false;      // --tones: the test asks the tones of the words
  bool listen = false;     // --listen: the test says the word and shows nothing of it
  bool write = false;      // --write: the test has the words written stroke by stroke
  bool review = false;     // --review: answers remembered, the test asks what is due
  int newPerDay = 10;      // --new-per-day, 0..999
  double retention = 0.9;  // --retention, 0.70..0.99
  std::optional<int64_t> reviewClockStart_ms;    // --review-clock: the log's clock starts there
  std::vector<int> learningSteps_min = {1, 10};  // --learning-steps
  std::vector<int> relearningSteps_min = {10};   // --relearning-steps
  int dayStartHour = 4;       // --day-starts: the learner's day begins at this hour, local time
  int leechLapses = 8;        // --leech-after: forgotten this often, a card is a leech (0: never)
  bool leechesAsked = false;  // --leeches-back: the leeches are asked again
  bool oneLesson = false;     // --one-lesson: the review asks the loaded lesson, not its course
  bool components = false;    // --components: study mode shows the characters' parts
  std::string device;         // --device: answers go into this device's own file beside the log
};

// The options as TIBREN registers them with the platform (runProgram).
const platform::ProgramOptions& tibrenOptionList();

// What the command line gave; the defaults when TIBREN was started without
// its list (as the tests start it).
TibrenOptions tibrenOptions();

// At the start of the run: the wall clock of --review-clock.
void applyTibrenOptions(const TibrenOptions& options);

}  // namespace trainer
