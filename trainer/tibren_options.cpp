/*
 * Defines the trainer's command-line options and turns their text into a TibrenOptions.
 * tibrenOptionList pairs each option with a handler, which receives the options as a std::any, the
 * value's text and a place for an error message. A handler stores what it accepts and returns
 * true, or returns false with the message set. The take functions check values, while twoWays
 * keeps the three special forms of the test apart. Later tibrenOptions hands out the result, and
 * applyTibrenOptions acts on the one setting that concerns the machine's clock.
 */
#include "trainer/tibren_options.h"

#include <cstdlib>
#include <string>

#include "common/conflict_copies.h"
#include "common/review_schedule.h"
#include "platform/wall_clock.h"

namespace trainer {

namespace {

// The any must hold a TibrenOptions, as the value closing the list below does; with another type
// the cast throws std::bad_any_cast. The reference lets handlers change the stored options and not
// a copy.
TibrenOptions& own(std::any& options) {
  return std::any_cast<TibrenOptions&>(options);
}

// The tone drill, the listening test and writing practice ask the test in
// ways of their own: one at a time.
bool twoWays(const TibrenOptions& options, std::string& error) {
  // The flags add up as 0 or 1: --tones alone gives 1 and passes, --tones with --listen gives 2
  // and is refused. Each of the three handlers asks this, so the order on the command line does
  // not matter.
  if (options.tones + options.listen + options.write < 2)
    return false;
  // With --write on, the other one is named by whether tones is set; without it, the two can only
  // be --listen and --tones.
  error = options.write ? std::string("--write and --") + (options.tones ? "tones" : "listen") +
                              " ask the test two ways; give one"
                        : "--listen and --tones ask the test two ways; give one";
  return true;
}

// A whole number 0..most into `field`, or the option's message.
bool takeWhole(const char* option, uint32_t most, int& field, const std::string& value,
               std::string& error) {
  uint32_t number = 0;
  // The limit is compared while the number is still unsigned, so a huge value cannot turn negative
  // and slip under it. On a refusal the field keeps what it had.
  if (!platform::parseWholeNumber(value, number) || number > most) {
    error = std::string(option) + " needs a whole number from 0 to " + std::to_string(most) + ": " +
            value;
    return false;
  }
  field = static_cast<int>(number);
  return true;
}

bool takeNewPerDay(std::any& options, const std::string& value, std::string& error) {
  return takeWhole("--new-per-day", 999, own(options).newPerDay, value, error);
}

// Serves both step options: the caller chooses the field, and the option's name is needed only to
// word the refusal.
bool takeSteps(const char* option, std::vector<int>& steps, const std::string& value,
               std::string& error) {
  if (!common::parseSteps(value, steps)) {
    error = common::stepsRefusal(option, value);
    return false;
  }
  return true;
}

bool takeDayStart(std::any& options, const std::string& value, std::string& error) {
  return takeWhole("--day-starts", 23, own(options).dayStartHour, value, error);
}

// 0 is accepted here and means that no card becomes a leech.
bool takeLeechAfter(std::any& options, const std::string& value, std::string& error) {
  return takeWhole("--leech-after", 99, own(options).leechLapses, value, error);
}

bool takeDevice(std::any& options, const std::string& value, std::string& error) {
  return common::takeDeviceName(value, own(options).device, error);
}

bool takeRetention(std::any& options, const std::string& value, std::string& error) {
  char* end = nullptr;
  const double retention = std::strtod(value.c_str(), &end);
  // The end check refuses trailing text: for 0.9x strtod stops at the x, short of the end. The
  // range is written as negated comparisons because each comparison with NaN is false, so "nan" is
  // refused too, where a plain retention < 0.7 would let it through. Both 0.7 and 0.99 themselves
  // pass.
  if (value.empty() || end != value.c_str() + value.size() || !(retention >= 0.7) ||
      !(retention <= 0.99)) {
    error = "--retention needs a number from 0.70 to 0.99: " + value;
    return false;
  }
  own(options).retention = retention;
  return true;
}

bool takeReviewClock(std::any& options, const std::string& value, std::string& error) {
  int64_t start_ms = 0;
  if (!platform::parseClockStart(value, start_ms)) {
    error = "--review-clock needs a UTC time such as 2026-01-05T09:00:00Z: " + value;
    return false;
  }
  // The log's times have four-digit years: a clock that ran past 9999 would
  // write lines that no reader takes. A year is left for the run.
  int64_t last_ms = 0;
  platform::parseClockStart("9999-01-01", last_ms);
  // The limit itself is refused: 9999-01-01 fails, while a time on 9998-12-31 passes.
  if (start_ms >= last_ms) {
    error = "--review-clock must be before 9999-01-01 (the log's times have four-digit years): " +
            value;
    return false;
  }
  // Stored only after both checks, so the optional stays empty unless a usable time was given.
  own(options).reviewClockStart_ms = start_ms;
  return true;
}

}  // namespace

const platform::ProgramOptions& tibrenOptionList() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid. In the entries, nullptr stands where an option takes no value, and those handlers
  // ignore the value's text.
  static const platform::ProgramOptions list = {
      {
          {"The tone drill and listening:",
           {
               {"--tones", nullptr,
                "the test (B) asks the tones: the characters or the meaning\n"
                "given, the four choices the word's syllables with other tones",
                [](std::any& o, const std::string&, std::string& error) {
                  // The flag is set before the check because twoWays counts it along with those
                  // set earlier.
                  own(o).tones = true;
                  return !twoWays(own(o), error);
                }},
               {"--listen", nullptr,
                "with --speak, the test (B) says the word and shows nothing\n"
                "of it but a mark: choose its characters or its meaning;\n"
                "R says it again",
                [](std::any& o, const std::string&, std::string& error) {
                  own(o).listen = true;
                  return !twoWays(own(o), error);
                }},
           }},
          {"Writing practice:",
           {
               {"--write", nullptr,
                "the test (B) has each word written with the mouse, a finger\n"
                "or a pen, stroke by stroke: H a hint, S skip, G give up",
                [](std::any& o, const std::string&, std::string& error) {
                  own(o).write = true;
                  return !twoWays(own(o), error);
                }},
           }},
          {"Characters taken apart:",
           {
               {"--components", nullptr,
                "study mode (S) draws each character's components under it,\n"
                "the radical underlined, and names the radicals' meanings:\n"
                "from COMPONENTS.TXT and COMPONENT-LINES.TXT beside HANZI.TXT",
                [](std::any& o, const std::string&, std::string&) {
                  own(o).components = true;
                  return true;
                }},
           }},
          {"Remembering answers:",
           {
               {"--review", nullptr,
                "the test asks the screens that are due, then new ones;\n"
                "every answer goes into LESSON.review.tsv beside the lesson",
                [](std::any& o, const std::string&, std::string&) {
                  own(o).review = true;
                  return true;
                }},
               {"--new-per-day", "N", "new screens a day in such a test, 0..999 (10)",
                takeNewPerDay},
               {"--retention", "R", "the chance of recall to keep, 0.70..0.99 (0.9)",
                takeRetention},
               {"--review-clock", "TIME", "the log's clock starts at TIME (2026-01-05T09:00:00Z)",
                takeReviewClock},
               {"--learning-steps", "STEPS",
                "the steps of a new card, such as 1m,10m (the default) or none",
                [](std::any& o, const std::string& value, std::string& error) {
                  // A handler has no parameter for the option's name or its field, so this lambda
                  // supplies both to the shared takeSteps.
                  return takeSteps("--learning-steps", own(o).learningSteps_min, value, error);
                }},
               {"--relearning-steps", "STEPS",
                "the steps of a card forgotten, such as 10m (the default) or none",
                [](std::any& o, const std::string& value, std::string& error) {
                  return takeSteps("--relearning-steps", own(o).relearningSteps_min, value, error);
                }},
               {"--day-starts", "H",
                "the day of the review begins at H o'clock local time, 0..23 (4)", takeDayStart},
               {"--leech-after", "N",
                "a card forgotten N times is a leech, left out of the test,\n"
                "0..99 (8; 0: never)",
                takeLeechAfter},
               {"--leeches-back", nullptr, "the test asks the leeches again",
                [](std::any& o, const std::string&, std::string&) {
                  own(o).leechesAsked = true;
                  return true;
                }},
               {"--one-lesson", nullptr,
                "the review asks the loaded lesson alone, not the course of\n"
                "every lesson of its romanization in its folder",
                [](std::any& o, const std::string&, std::string&) {
                  own(o).oneLesson = true;
                  return true;
                }},
               {"--device", "NAME",
                "this device's answers go into LESSON.review.device-NAME.tsv,\n"
                "read with the lesson's log and its other devices' files, so\n"
                "that devices kept in step by a sync tool never write one file",
                takeDevice},
           }},
      },
      TibrenOptions{},
  };
  return list;
}

TibrenOptions tibrenOptions() {
  // The pointer is null when no such options were given; the caller gets a copy either way, so
  // changing it does not alter the platform's.
  const TibrenOptions* given = platform::givenOptions<TibrenOptions>();
  return given ? *given : TibrenOptions{};
}

void applyTibrenOptions(const TibrenOptions& options) {
  // This tests whether a time was given, not its value: a start of 0 ms still sets the clock.
  // Without the option the clock is left alone.
  if (options.reviewClockStart_ms)
    platform::setMachineClockStart(*options.reviewClockStart_ms);
}

}  // namespace trainer
