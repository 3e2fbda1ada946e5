// The review log and its scheduling at scale, and a simulated learner:
//   bench_review simulate            300 words, 10 new a day, 60 days: reviews and
//                                    retention with --review and with the whole
//                                    lesson tested every day
//   bench_review log FOLDER [REFERENCE_MS]
//                                    a log of 1,000,000 lines (made when not there):
//                                    start-up's read and plan of 10,000 cards without
//                                    and with the checkpoint, and with 1,000 lines
//                                    since; the statistics; one answer's append and
//                                    flush; beside REFERENCE_MS, ts-fsrs replaying the
//                                    same log under node, the ratios
//   bench_review make-log FOLDER     that log alone
//   bench_review start-up FOLDER [whole]
//                                    one start-up's read and plan as a process
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "common/review_checkpoint.h"
#include "common/review_plan.h"
#include "common/review_statistics.h"
#include "platform/storage/io_result.h"
#include "platform/storage/text_log.h"

namespace {

using common::CardMemory;
using common::Grade;
constexpr int64_t DAY = common::MS_PER_DAY;
constexpr int64_t START = 20458 * DAY + 9 * 3600 * 1000;  // 2026-01-05T09:00:00Z

constexpr int WORDS = 300;
constexpr int NEW_PER_DAY = 10;
constexpr int DAYS = 60;
// A word seen for the first time is known half the time (studied before, or
// guessed); after that, the memory model's chance of recall is the truth.
constexpr double FIRST_RECALL = 0.5;

struct Outcome {
  long reviews = 0;
  double retention = 0;  // mean chance of recall of all words the morning after the last day
  double answeredRight = 0;
};

// One learner, one answer: recalled with the model's chance, the memory then
// moves on by the model with the grade the answer earns.
struct Learner {
  std::mt19937_64 random{20261220};
  const common::Scheduler& model;
  explicit Learner(const common::Scheduler& m) : model(m) {}
  bool answer(CardMemory& card, int64_t now) {
    const double p =
        card.state == common::CardState::fresh ? FIRST_RECALL : model.retrievabilityAt(card, now);
    const bool right = std::uniform_real_distribution<double>(0, 1)(random) < p;
    card = model.review(card, now, right ? Grade::good : Grade::again);
    return right;
  }
};

Outcome finish(const std::vector<CardMemory>& cards, const common::Scheduler& model, long right,
               long reviews) {
  Outcome o;
  o.reviews = reviews;
  const int64_t after = START + DAYS * DAY;
  for (const CardMemory& card : cards) o.retention += model.retrievabilityAt(card, after);
  o.retention /= static_cast<double>(cards.size());
  o.answeredRight = reviews ? static_cast<double>(right) / static_cast<double>(reviews) : 0;
  return o;
}

Outcome wholeLessonDaily(const common::Scheduler& model) {
  Learner learner(model);
  std::vector<CardMemory> cards(WORDS);
  long reviews = 0, right = 0;
  for (int day = 0; day < DAYS; ++day) {
    const int64_t now = START + day * DAY;
    const int known = std::min(WORDS, NEW_PER_DAY * (day + 1));
    for (int w = 0; w < known; ++w) {
      right += learner.answer(cards[static_cast<size_t>(w)], now + w * 5000);
      ++reviews;
    }
  }
  return finish(cards, model, right, reviews);
}

Outcome withReview(const common::Scheduler& model) {
  Learner learner(model);
  std::vector<CardMemory> cards(WORDS);
  std::vector<std::string> keys;
  for (int w = 0; w < WORDS; ++w) keys.push_back(std::to_string(w));
  common::CardMemories memory;  // what the log says: the cards answered
  long reviews = 0, right = 0;
  for (int day = 0; day < DAYS; ++day) {
    const int64_t now = START + day * DAY;
    const common::ReviewPlan plan = common::planReviews(keys, memory, model, now, NEW_PER_DAY);
    int64_t t = now;
    for (int index : plan.order) {
      CardMemory& card = cards[static_cast<size_t>(index)];
      right += learner.answer(card, t += 5000);
      memory[keys[static_cast<size_t>(index)]] = card;
      ++reviews;
    }
  }
  return finish(cards, model, right, reviews);
}

int simulate() {
  const common::Scheduler model;
  const Outcome whole = wholeLessonDaily(model);
  const Outcome review = withReview(model);
  const double ratio = static_cast<double>(whole.reviews) / static_cast<double>(review.reviews);
  bench::row(
      "9", "simulated learner, 300 words, 10 new a day, 60 days: answers, whole lesson daily",
      std::to_string(whole.reviews) + " (retention " + bench::format("%.3f", whole.retention) +
          ", answered right " + bench::format("%.3f", whole.answeredRight) + ")",
      "-", "-");
  bench::row("9", "the same learner with --review: answers",
             std::to_string(review.reviews) + " (retention " +
                 bench::format("%.3f", review.retention) + ", answered right " +
                 bench::format("%.3f", review.answeredRight) + ")",
             "-", "-");
  bench::row(
      "9", "--review: fewer answers than the whole lesson daily, at retention >= 0.9",
      bench::format("%.1f times", ratio) + ", retention " + bench::format("%.3f", review.retention),
      ">= 5 times, >= 0.9", bench::verdict(ratio >= 5 && review.retention >= 0.9));
  return 0;
}

// Keys as the trainer makes them: screen, kinds, the word's digest.
std::string cardName(int card) {
  char digest[9];
  std::snprintf(digest, sizeof digest, "%08x", static_cast<unsigned>(card) * 2654435761u);
  return std::to_string(card % 99 + 1) + ":CE:" + digest;
}

constexpr int CARDS = 10000;
constexpr int LINES = 1000000;

// An answer of the big log: card `card` at `time`, Again one time in ten.
std::string bigLogLine(int card, int64_t time, std::mt19937_64& random) {
  common::ReviewEntry e;
  e.lesson = "BENCHA01.PIN";
  e.id = platform::uniqueLineId();
  e.time_ms = time;
  e.screen = card % 69 + 1;
  e.card = cardName(card);
  e.grade = random() % 10 == 0 ? Grade::again : Grade::good;
  e.choice = e.grade == Grade::again ? 2 : 1;
  e.answer_ms = static_cast<int64_t>(random() % 9000);
  return common::encodeReviewEntry(e);
}

// FOLDER/BENCHA01.PIN.review.tsv: 1,000,000 lines of 10,000 cards.
std::string makeBigLog(const std::string& folder) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  const std::string name = folder + "/BENCHA01.PIN.review.tsv";
  {
    // 100 answers of each of 10,000 cards, a day or more apart, in time order.
    std::mt19937_64 random(7);
    std::string text = common::REVIEW_LOG_HEADER;
    text.reserve(static_cast<size_t>(LINES) * 100);
    for (int i = 0; i < LINES; ++i) {
      const int card = i % CARDS;
      text += bigLogLine(card, START - 400 * DAY + (i / CARDS) * 4 * DAY + card * 1000, random);
    }
    std::ofstream(name, std::ios::binary) << text;
  }
  fs::remove(common::checkpointNameOf(name));
  return name;
}

// The big log read and put in order, as TIBREN reads a log without checkpoint.
bool readBigLog(const std::string& name, common::LogReading& reading) {
  std::string text;
  if (platform::readTextFile(name, text) != platform::IO_OK)
    return false;
  common::readReviewLog(text, START, reading);
  common::orderEntries(reading);
  return true;
}

std::vector<std::string> bigLogKeys() {
  std::vector<std::string> keys;
  for (int c = 0; c < CARDS; ++c) keys.push_back(cardName(c));
  return keys;
}

// Start-up's work: the log's memories, then the plan of its 10,000 cards.
size_t planned(const common::LogMemory& memory, const std::vector<std::string>& keys, int64_t now) {
  const common::Scheduler scheduler;
  return memory.cards.size() >= CARDS
             ? common::planReviews(keys, memory.cards, scheduler, now, 10).order.size()
             : 0;
}

template <typename Work>
double medianOf(
    int runs, Work work, const std::function<void()>& before = [] {}) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    before();
    const auto start = bench::Clock::now();
    work();
    times.push_back(bench::millisBetween(start, bench::Clock::now()));
  }
  return bench::median(times);
}

int logAtScale(const std::string& folder, double referenceMs) {
  namespace fs = std::filesystem;
  const std::string name = folder + "/BENCHA01.PIN.review.tsv";
  if (!fs::exists(name))
    makeBigLog(folder);
  const std::string saved = common::checkpointNameOf(name);
  fs::remove(saved);
  const std::vector<std::string> keys = bigLogKeys();
  const common::ScheduleParameters parameters = common::defaultScheduleParameters();
  const common::Scheduler scheduler(parameters);
  size_t asked = 0;

  const double whole = medianOf(5, [&] {
    common::LogReading reading;
    asked = readBigLog(name, reading)
                ? planned(common::memoryOfLog(reading, scheduler), keys, START)
                : 0;
  });
  bench::row("9",
             "start-up's read of a log of 1,000,000 lines and plan of 10,000 cards, no checkpoint "
             "(median of 5)",
             bench::format("%.0f ms", whole) + " (" + std::to_string(asked) + " due)", "-",
             asked ? "-" : "miss");
  common::readLogMemory(name, START, parameters);  // the checkpoint made
  const double withCheckpoint = medianOf(
      9, [&] { asked = planned(common::readLogMemory(name, START, parameters), keys, START); });
  bench::row("9", "the same with its checkpoint (median of 9)",
             bench::format("%.1f ms", withCheckpoint) + " (" + std::to_string(asked) + " due)",
             "< 50 ms", bench::verdict(withCheckpoint < 50 && asked > 0));
  if (referenceMs > 0) {
    bench::row("9", "ts-fsrs 5.4.2 under node reading and replaying the same log (median of 3)",
               bench::format("%.0f ms", referenceMs), "-", "-");
    bench::row("9", "  ratio: ts-fsrs to ours without the checkpoint",
               bench::format("%.1f times", referenceMs / whole), "-", "-");
    bench::row("9", "  ratio: ts-fsrs to ours with the checkpoint",
               bench::format("%.0f times", referenceMs / withCheckpoint), "-", "-");
  }

  // 1,000 answers since the checkpoint: it is put back before each run, and
  // brought up to the log (and written) in it.
  std::string checkpoint;
  if (platform::readTextFile(saved, checkpoint) != platform::IO_OK)
    return 1;
  {
    std::mt19937_64 random(11);
    std::string lines;
    for (int i = 0; i < 1000; ++i) lines += bigLogLine(i * 7 % CARDS, START + i * 1000, random);
    std::ofstream(name, std::ios::binary | std::ios::app) << lines;
  }
  const int64_t later = START + DAY / 2;
  const double since = medianOf(
      9, [&] { asked = planned(common::readLogMemory(name, later, parameters), keys, later); },
      [&] { std::ofstream(saved, std::ios::binary) << checkpoint; });
  bench::row("9", "the same with 1,000 lines since the checkpoint (median of 9)",
             bench::format("%.1f ms", since) + " (" + std::to_string(asked) + " due)", "< 50 ms",
             bench::verdict(since < 50 && asked > 0));
  int answers = 0;
  const double stats = medianOf(9, [&] {
    const common::LogFileMemory read =
        common::readLogFileMemory(name, later, parameters, common::CheckpointWrite::no);
    answers = common::reviewStatistics(read.memory, later).answers;
  });
  bench::row("9", "the statistics of that log through its checkpoint (median of 9)",
             bench::format("%.1f ms", stats) + " (" + std::to_string(answers) + " answers)",
             "< 100 ms", bench::verdict(stats < 100 && answers == LINES + 1000));

  // One answer: its line appended and flushed, into the big log and a small one.
  std::vector<double> times;
  for (const std::string& log : {name, folder + "/SMALLA01.PIN.review.tsv"}) {
    times.clear();
    for (int i = 0; i < 50; ++i) {
      common::ReviewEntry e;
      e.id = platform::uniqueLineId();
      e.time_ms = later + i;
      e.lesson = "SMALLA01.PIN";
      e.card = "1:CE:0badf00d";
      const auto start = bench::Clock::now();
      if (platform::appendTextLines(log, common::encodeReviewEntry(e), common::REVIEW_LOG_HEADER) !=
          platform::IO_OK)
        return 1;
      times.push_back(bench::millisBetween(start, bench::Clock::now()));
    }
    const double append = bench::median(times);
    const double worst = *std::max_element(times.begin(), times.end());
    bench::row("9",
               std::string("one answer appended and flushed, ") +
                   (log == name ? "log of 1,001,000 lines" : "new log") + " (median of 50)",
               bench::format("%.2f ms", append) + bench::format(" (worst %.2f ms)", worst),
               "< 5 ms", bench::verdict(append < 5));
  }
  return 0;
}

// One start-up's work up to the first question, as a process of its own (for
// farm-bench): the log read through its checkpoint, or ("whole") replayed
// whole as without one; the plan of the 10,000 cards.
int startUp(const std::string& folder, bool whole) {
  const std::string name = folder + "/BENCHA01.PIN.review.tsv";
  const common::ScheduleParameters parameters = common::defaultScheduleParameters();
  const common::Scheduler scheduler(parameters);
  common::LogMemory memory;
  if (whole) {
    common::LogReading reading;
    if (!readBigLog(name, reading))
      return 1;
    memory = common::memoryOfLog(reading, scheduler);
  } else {
    memory = common::readLogMemory(name, START, parameters);
  }
  const size_t due = planned(memory, bigLogKeys(), START);
  std::printf("%zu due of %zu cards\n", due, memory.cards.size());
  return due > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "simulate")
    return simulate();
  if (what == "log" && argc > 2)
    return logAtScale(argv[2], argc > 3 ? std::atof(argv[3]) : 0);
  if (what == "make-log" && argc > 2)
    return makeBigLog(argv[2]).empty() ? 1 : 0;
  if (what == "start-up" && argc > 2)
    return startUp(argv[2], argc > 3 && std::string(argv[3]) == "whole");
  std::fprintf(stderr,
               "usage: bench_review simulate | log FOLDER [REFERENCE_MS] | make-log FOLDER | "
               "start-up FOLDER [whole]\n");
  return 2;
}
