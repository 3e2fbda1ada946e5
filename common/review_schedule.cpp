/*
 * Works out what an answer does to a card: its new difficulty and stability, its state and when it
 * is next due. Scheduler::review drives this: nextMemory gives the new memory, then stepFor picks
 * a short step in minutes or nextInterval turns stability into whole days. Stability is the number
 * of days after which recall has fallen to 0.9. The constructor derives the curve's constants from
 * the weights, and the other methods rely on them. The rounding is part of the arithmetic, so
 * moving or dropping a round8 changes results.
 */
#include "common/review_schedule.h"

#include <algorithm>
#include <cmath>

namespace common {

namespace {

constexpr double S_MIN = 0.001;
constexpr double S_MAX = 36500;

// Rounding half up, as the reference scheduler's arithmetic rounds.
double roundHalfUp(double x) {
  // Halves go up for negative numbers too: 2.5 gives 3 and -2.5 gives -2, where std::round would
  // give -3.
  const double whole = std::floor(x);
  return x - whole >= 0.5 ? whole + 1 : whole;
}

// Eight decimals: the reference rounds most intermediate values so.
double round8(double x) {
  return roundHalfUp(x * 1e8) / 1e8;
}

double clampTo(double x, double low, double high) {
  return std::min(std::max(x, low), high);
}

struct StepPlan {
  int minutes = 0;  // 0: no step, the card goes to review
  int nextStep = 0;
};

// The short-term step that an answer leads to, from the card's state and its
// current step.
StepPlan stepFor(const ScheduleParameters& parameters, CardState state, int step, Grade grade) {
  const bool relearningSteps = state == CardState::relearning || state == CardState::review;
  const std::vector<int>& steps =
      relearningSteps ? parameters.relearningSteps_min : parameters.learningSteps_min;
  const int count = static_cast<int>(steps.size());
  // Also the way out for an empty list: without steps the card goes straight to review.
  if (step >= count)
    return {};
  const int current = std::max(0, step);
  // A card in review enters the relearning steps only by Again.
  if (state == CardState::review)
    return grade == Grade::again ? StepPlan{steps[current], 0} : StepPlan{};
  switch (grade) {
    case Grade::again:
      return {steps[0], 0};
    case Grade::hard: {
      // Hard repeats the current step after a wait made from the first steps: 1m,10m gives 5.5,
      // rounded to 6 minutes; a single step of 10m gives 15.
      const double minutes =
          count == 1 ? steps[0] * 1.5 : (static_cast<double>(steps[0]) + steps[1]) / 2;
      return {static_cast<int>(roundHalfUp(minutes)), step};
    }
    case Grade::good:
      // With 1m,10m, Good at step 0 leads to step 1 in 10 minutes; at step 1 no step is left and
      // the card goes to review.
      if (step + 1 < count && steps[step + 1] > 0)
        return {steps[step + 1], step + 1};
      return {};
    default:
      return {};
  }
}

}  // namespace

std::string stepsRefusal(std::string_view option, std::string_view text) {
  return std::string(option) +
         " needs steps such as 1m,10m (minutes m or hours h, each under a day) or none: " +
         std::string(text);
}

// Reads "1m,1h" as 1 and 60. On a refusal `minutes` may already hold the steps before the bad one.
bool parseSteps(std::string_view text, std::vector<int>& minutes) {
  minutes.clear();
  if (text == "none")
    return true;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view step = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    // A comma with nothing after it is refused here, as the loop would end without seeing the
    // missing step.
    if (comma != std::string_view::npos && text.empty())
      return false;
    if (step.size() < 2 || (step.back() != 'm' && step.back() != 'h'))
      return false;
    const int unit = step.back() == 'h' ? 60 : 1;
    step.remove_suffix(1);
    int value = 0;
    for (char c : step) {
      // Checking the value before each digit keeps it at 14,409 at most, so a long number can't
      // overflow.
      if (c < '0' || c > '9' || value > 1440)
        return false;
      value = value * 10 + (c - '0');
    }
    // 23h is 1380 minutes and passes; 24h is 1440 and is refused, as review() handles only waits
    // under 1440 as steps.
    if (value == 0 || value * unit >= 1440)
      return false;
    minutes.push_back(value * unit);
  }
  return !minutes.empty();
}

ScheduleParameters defaultScheduleParameters() {
  ScheduleParameters parameters;
  parameters.w = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                  0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                  1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
  return parameters;
}

bool isDue(const CardMemory& card, int64_t now_ms) {
  if (card.state == CardState::fresh)
    return true;
  if (card.due_ms <= now_ms)
    return true;
  return card.scheduledDays > 0 && utcDayStart(card.due_ms) <= utcDayStart(now_ms);
}

Scheduler::Scheduler(const ScheduleParameters& parameters) : parameters_(parameters) {
  // The order matters: the factor needs the decay, and the interval modifier needs both.
  decay_ = -parameters_.w[20];
  // Solves the curve for a recall of 0.9 when the elapsed days equal the stability.
  factor_ = round8(std::exp(std::log(0.9) / decay_) - 1);
  // Stability times this is the interval at which recall falls to desiredRetention; at 0.9 it is
  // 1.
  intervalModifier_ = round8((std::pow(parameters_.desiredRetention, 1 / decay_) - 1) / factor_);
  easyDifficulty_ = initDifficulty(Grade::easy);
  expW8_ = std::exp(parameters_.w[8]);
}

double Scheduler::retrievability(double elapsedDays, double stability) const {
  return round8(std::pow(1 + factor_ * elapsedDays / stability, decay_));
}

double Scheduler::retrievabilityAt(const CardMemory& card, int64_t now_ms) const {
  // Recall 1 also avoids dividing by a stability of zero.
  if (card.state == CardState::fresh || card.stability <= 0)
    return 1;
  const double days =
      std::max<double>(0, static_cast<double>(now_ms - card.lastReview_ms) / MS_PER_DAY);
  // Unrounded and from fractional days, unlike retrievability(), which review() feeds with whole
  // days.
  return std::pow(1 + factor_ * days / card.stability, decay_);
}

int Scheduler::nextInterval(double stability) const {
  const double days = std::max(1.0, roundHalfUp(stability * intervalModifier_));
  // The cap is applied while still a double, before the conversion to int.
  return static_cast<int>(std::min<double>(days, parameters_.maximumInterval));
}

double Scheduler::initDifficulty(Grade grade) const {
  const auto& w = parameters_.w;
  // Not clamped here: nextMemory clamps it for a first answer, while easyDifficulty_ keeps the raw
  // value.
  return round8(w[4] - std::exp((static_cast<int>(grade) - 1) * w[5]) + 1);
}

double Scheduler::nextDifficulty(double difficulty, Grade grade) const {
  const auto& w = parameters_.w;
  const double delta = -w[6] * (static_cast<int>(grade) - 3);
  // The change shrinks as difficulty nears 10: in full at 1, half at 5.5, none at 10.
  const double damped = round8(delta * (10 - difficulty) / 9);
  const double next = difficulty + damped;
  // Pulls the result towards easyDifficulty_ by the share w[7], 0.001 in the default weights.
  const double reverted = round8(w[7] * easyDifficulty_ + (1 - w[7]) * next);
  return clampTo(reverted, 1, 10);
}

Scheduler::Memory Scheduler::nextMemory(Memory memory, int elapsedDays, Grade grade,
                                        const double* given) const {
  const auto& w = parameters_.w;
  const int g = static_cast<int>(grade);
  // Both at zero means no answer yet; afterwards difficulty is at least 1, so this holds only for
  // the first.
  if (memory.difficulty == 0 && memory.stability == 0)
    return {clampTo(initDifficulty(grade), 1, 10), std::max(w[g - 1], 0.1)};
  const double d = memory.difficulty;
  const double s = memory.stability;
  const double r = given ? *given : retrievability(elapsedDays, s);
  double stability = 0;
  if (elapsedDays == 0) {
    // Again the same day: the short-term model.
    const double increase = std::pow(s, -w[19]) * std::exp(w[17] * (g - 3 + w[18]));
    // From grade number 2 up, a same-day answer can't lower the stability.
    const double masked = g >= 2 ? std::max(increase, 1.0) : increase;
    stability = round8(clampTo(s * masked, S_MIN, S_MAX));
  } else if (grade == Grade::again) {
    const double afterFailure = round8(clampTo(
        w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) * std::exp((1 - r) * w[14]),
        S_MIN, S_MAX));
    const double floor = round8(s / std::exp(w[17] * w[18]));
    // Despite its name, `floor` acts as an upper limit: the smaller of it and afterFailure is
    // taken. With the default weights a stability of 10 comes out at about 9.52 at most.
    stability = clampTo(floor, S_MIN, afterFailure);
  } else {
    const double hardPenalty = grade == Grade::hard ? w[15] : 1;
    const double easyBonus = grade == Grade::easy ? w[16] : 1;
    // The gain is smaller for a difficult card and vanishes as recall nears 1. review() has the
    // same formula split into a shared term, so the two must change together.
    stability =
        round8(clampTo(s * (1 + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) *
                                    (std::exp((1 - r) * w[10]) - 1) * hardPenalty * easyBonus),
                       S_MIN, S_MAX));
  }
  return {nextDifficulty(d, grade), stability};
}

CardMemory Scheduler::review(const CardMemory& card, int64_t now_ms, Grade grade) const {
  CardMemory next = card;
  int elapsed = 0;
  if (card.state != CardState::fresh && card.lastReview_ms != 0)
    elapsed = std::max(0, utcDaysBetween(card.lastReview_ms, now_ms));
  next.lastReview_ms = now_ms;
  next.elapsedDays = elapsed;
  next.reps = card.reps + 1;

  const Memory memory{card.difficulty, card.stability};
  // Puts `target` on its next short-term step, or on review with an interval.
  auto applySteps = [&](CardMemory& target, Grade g, CardState stepState) {
    // Reads the state and step from `card`, as they were before the answer, but the interval below
    // from target.stability, which must be set before the call.
    const StepPlan plan = stepFor(parameters_, card.state, card.learningStep, g);
    if (plan.minutes > 0 && plan.minutes < 1440) {
      target.learningStep = plan.nextStep;
      target.scheduledDays = 0;
      target.state = stepState;
      target.due_ms = now_ms + plan.minutes * MS_PER_MINUTE;
    } else {
      target.state = CardState::review;
      target.learningStep = 0;
      const int interval = nextInterval(target.stability);
      target.scheduledDays = interval;
      target.due_ms = now_ms + interval * MS_PER_DAY;
    }
  };

  // Fresh, learning and relearning cards: a further step keeps the state, except that fresh
  // becomes learning.
  if (card.state != CardState::review) {
    const Memory m = nextMemory(memory, elapsed, grade, nullptr);
    next.difficulty = m.difficulty;
    next.stability = m.stability;
    applySteps(next, grade, card.state == CardState::fresh ? CardState::learning : card.state);
    return next;
  }

  const double r = retrievability(elapsed, card.stability);
  if (grade == Grade::again) {
    const Memory m = nextMemory(memory, elapsed, grade, &r);
    next.difficulty = m.difficulty;
    next.stability = m.stability;
    applySteps(next, grade, CardState::relearning);
    // Only Again on a card in review counts as a lapse, not a miss during the steps.
    next.lapses = card.lapses + 1;
    return next;
  }
  // Hard, Good and Easy are kept apart by at least a day each. After a day or
  // more they share the recall term, worked out once (the same operations in
  // the same order as for each alone).
  Memory hard{}, good{}, easy{};
  if (elapsed == 0) {
    hard = nextMemory(memory, elapsed, Grade::hard, &r);
    good = nextMemory(memory, elapsed, Grade::good, &r);
    easy = nextMemory(memory, elapsed, Grade::easy, &r);
  } else {
    const auto& w = parameters_.w;
    const double s = card.stability;
    const double term =
        expW8_ * (11 - card.difficulty) * std::pow(s, -w[9]) * (std::exp((1 - r) * w[10]) - 1);
    const auto recalled = [&](double factor) {
      return round8(clampTo(s * (1 + term * factor), S_MIN, S_MAX));
    };
    // Only the chosen grade's difficulty is needed, and Easy's stability only for Easy.
    hard.stability = recalled(w[15]);
    good.stability = recalled(1);
    // For another grade this only fills the place: the Easy interval is then worked out but not
    // used.
    easy.stability = grade == Grade::easy ? recalled(w[16]) : good.stability;
    const double difficulty = nextDifficulty(card.difficulty, grade);
    hard.difficulty = good.difficulty = easy.difficulty = difficulty;
  }
  int hardInterval = nextInterval(hard.stability);
  int goodInterval = nextInterval(good.stability);
  // Raw intervals of 15, 12 and 12 days become 12 for Hard, 13 for Good and 14 for Easy.
  hardInterval = std::min(hardInterval, goodInterval);
  goodInterval = std::max(goodInterval, hardInterval + 1);
  const int easyInterval = std::max(nextInterval(easy.stability), goodInterval + 1);
  const Memory& chosen = grade == Grade::hard ? hard : grade == Grade::good ? good : easy;
  const int interval = grade == Grade::hard   ? hardInterval
                       : grade == Grade::good ? goodInterval
                                              : easyInterval;
  next.difficulty = chosen.difficulty;
  // The spacing changes only the interval; the stability stays as the model gave it.
  next.stability = chosen.stability;
  next.state = CardState::review;
  next.learningStep = 0;
  next.scheduledDays = interval;
  next.due_ms = now_ms + interval * MS_PER_DAY;
  return next;
}

}  // namespace common
