// When a card is asked again: the FSRS-6 memory model with its published
// default parameters, worked step by step as the reference scheduler does it
// (short-term learning steps of 1 and 10 minutes, a relearning step of 10
// minutes, no fuzz), so that the same answers give the same intervals to the
// day. Times are UTC milliseconds since 1970; days are UTC calendar days.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/calendar.h"

namespace common {

enum class CardState : uint8_t { fresh = 0, learning = 1, review = 2, relearning = 3 };

// Again, Hard, Good, Easy as the model numbers them.
enum class Grade : uint8_t { again = 1, hard = 2, good = 3, easy = 4 };

using platform::MS_PER_DAY;
using platform::MS_PER_MINUTE;

struct ScheduleParameters {
  std::array<double, 21> w{};
  double desiredRetention = 0.9;
  int maximumInterval = 36500;  // days
  // The short-term steps in minutes, each under a day: of a new card, and of a
  // card forgotten in review.
  std::vector<int> learningSteps_min = {1, 10};
  std::vector<int> relearningSteps_min = {10};
};

// "1m,10m" (minutes m, hours h; each step under a day) to minutes; "none" for
// no steps. False for anything else.
bool parseSteps(std::string_view text, std::vector<int>& minutes);
// The message for an option's steps that parseSteps refuses.
std::string stepsRefusal(std::string_view option, std::string_view text);

// The published FSRS-6 defaults and a desired retention of 0.9.
ScheduleParameters defaultScheduleParameters();

// What the scheduler knows of one card; a fresh card is all zero.
struct CardMemory {
  CardState state = CardState::fresh;
  double stability = 0;
  double difficulty = 0;
  int64_t due_ms = 0;
  int64_t lastReview_ms = 0;  // 0: never reviewed
  int scheduledDays = 0;
  int elapsedDays = 0;
  int learningStep = 0;
  int reps = 0;
  int lapses = 0;
};

class Scheduler {
 public:
  explicit Scheduler(const ScheduleParameters& parameters = defaultScheduleParameters());

  // The card after an answer of `grade` at `now_ms`. An answer earlier than
  // the card's last one counts as given on that same day.
  CardMemory review(const CardMemory& card, int64_t now_ms, Grade grade) const;

  // The chance of recall after `elapsedDays` (fractions allowed) at `stability`.
  double retrievability(double elapsedDays, double stability) const;
  // The card's chance of recall at `now_ms`: 1 for a card never reviewed.
  double retrievabilityAt(const CardMemory& card, int64_t now_ms) const;

  // The interval in days that keeps recall at the desired retention.
  int nextInterval(double stability) const;

  const ScheduleParameters& parameters() const { return parameters_; }

 private:
  struct Memory {
    double difficulty, stability;
  };
  Memory nextMemory(Memory memory, int elapsedDays, Grade grade, const double* given) const;
  double initDifficulty(Grade grade) const;
  double nextDifficulty(double difficulty, Grade grade) const;

  ScheduleParameters parameters_;
  double decay_ = 0;
  double factor_ = 0;
  double intervalModifier_ = 0;
  double easyDifficulty_ = 0;  // the first difficulty of an Easy answer
  double expW8_ = 0;
};

using platform::utcDaysBetween;
using platform::utcDayStart;

// Due at `now_ms`: a learning step when its minute has come, a review on the
// whole UTC day it falls on.
bool isDue(const CardMemory& card, int64_t now_ms);

}  // namespace common
