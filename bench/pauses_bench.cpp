// Pauses in the window backend, timed with the steady clock: the 32-note
// title tune and a run of 200 pauses of 20 ms, each once through the platform
// (absolute deadlines) and once with plain relative sleeps, in the same run.
// Started like a program, so the window, the event loop and the speaker are
// those of the real backend.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_report.h"
#include "common/title_screens.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/speaker.h"
#include "platform/timer.h"

namespace {

using bench::Clock;

struct Note {
  int frequency;
  int length;
};

// The title tune, frequency in Hz : length in ms, four phrases.
const std::vector<Note> TUNE = {
    {392, 540},  {330, 272}, {392, 272},  {330, 540},  {392, 540}, {523, 808}, {440, 272},
    {392, 1080}, {392, 540}, {440, 272},  {523, 272},  {330, 272}, {392, 272}, {330, 272},
    {294, 808},  {220, 272}, {262, 1080}, {392, 540},  {330, 272}, {392, 272}, {330, 540},
    {392, 540},  {523, 808}, {440, 272},  {392, 1080}, {392, 272}, {392, 272}, {440, 272},
    {523, 272},  {330, 540}, {294, 540},  {262, 2360},
};
constexpr int PAUSES = 200;
constexpr int PAUSE_MS = 20;
constexpr double LATE_MS = 2;

// When each step of a sequence started, against when it should have.
struct Timing {
  double totalMs = 0;    // first start to the end of the last step
  double nominalMs = 0;  // the sum of the lengths
  double latestMs = 0;   // the latest start of a step against its schedule
  int lateSteps = 0;     // steps that started more than LATE_MS late
};

Timing timeSequence(const std::vector<int>& lengths, const std::function<void(size_t)>& step) {
  Timing timing;
  const Clock::time_point first = Clock::now();
  double scheduled = 0;
  for (size_t k = 0; k < lengths.size(); ++k) {
    const double late = bench::millisBetween(first, Clock::now()) - scheduled;
    timing.latestMs = std::max(timing.latestMs, late);
    if (late > LATE_MS)
      ++timing.lateSteps;
    step(k);
    scheduled += lengths[k];
  }
  timing.totalMs = bench::millisBetween(first, Clock::now());
  timing.nominalMs = scheduled;
  return timing;
}

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Lets the previous sequence's deadline lapse, so the next one starts afresh.
void gap() {
  sleepMs(100);
}

std::string drift(const Timing& t) {
  return bench::format("%+.2f ms", t.totalMs - t.nominalMs);
}

// "5.76 ms (1 of 32 more than 2 ms late)"
std::string lateness(const Timing& t, const std::string& steps) {
  return bench::format("%.2f ms", t.latestMs) + " (" + std::to_string(t.lateSteps) + " of " +
         steps + " more than 2 ms late)";
}

int pausesMain() {
  std::string message;
  if (platform::openGraphics(message) != 0) {
    std::fprintf(stderr, "bench_pauses: no window: %s\n", message.c_str());
    return 1;
  }
  platform::setGraphicsMode(1);
  platform::clearDevice();
  platform::outTextXY(8, 96, "Timing pauses and notes...");

  std::vector<int> tuneLengths;
  for (const Note& note : TUNE) tuneLengths.push_back(note.length);
  const std::vector<int> pauseLengths(PAUSES, PAUSE_MS);

  gap();
  // The first tone opens the audio device: how long that call takes is timed
  // on its own; each note is otherwise exactly what the program plays.
  double firstToneMs = 0;
  const Timing tunePlatform = timeSequence(tuneLengths, [&firstToneMs](size_t k) {
    if (k == 0) {
      const Clock::time_point before = Clock::now();
      platform::sound(TUNE[k].frequency);
      firstToneMs = bench::millisBetween(before, Clock::now());
      platform::delay_ms(TUNE[k].length);
      platform::noSound();
    } else {
      common::playNote(TUNE[k].frequency, TUNE[k].length);
    }
  });
  gap();
  const Timing tuneSleeps = timeSequence(tuneLengths, [](size_t k) {
    platform::sound(TUNE[k].frequency);
    sleepMs(TUNE[k].length);
    platform::noSound();
  });
  gap();
  const Timing pausesPlatform =
      timeSequence(pauseLengths, [](size_t) { platform::delay_ms(PAUSE_MS); });
  gap();
  const Timing pausesSleeps = timeSequence(pauseLengths, [](size_t) { sleepMs(PAUSE_MS); });
  platform::closeGraphics();

  const std::string notes = std::to_string(TUNE.size());
  const std::string pauses = std::to_string(PAUSES);
  bench::row("2", "title tune through the platform: length (17,236 ms nominal)",
             bench::format("%.2f ms", tunePlatform.totalMs) + " (" + drift(tunePlatform) + ")",
             "17,236 +- 2 ms",
             bench::verdict(tunePlatform.totalMs - tunePlatform.nominalMs <= 2 &&
                            tunePlatform.nominalMs - tunePlatform.totalMs <= 2));
  bench::row("2", "  latest note start", lateness(tunePlatform, notes), "<= 2 ms",
             bench::verdict(tunePlatform.latestMs <= 2));
  bench::row("2", "  the first tone's call (it opens the audio device)",
             bench::format("%.2f ms", firstToneMs), "", "-");
  bench::row("2", "title tune with relative sleeps: length",
             bench::format("%.2f ms", tuneSleeps.totalMs) + " (" + drift(tuneSleeps) + ")", "",
             "-");
  bench::row("2", "  latest note start", lateness(tuneSleeps, notes), "", "-");
  bench::row("2", "200 pauses of 20 ms through the platform: drift", drift(pausesPlatform),
             "< 2 ms",
             bench::verdict(pausesPlatform.totalMs - pausesPlatform.nominalMs < 2 &&
                            pausesPlatform.nominalMs - pausesPlatform.totalMs < 2));
  bench::row("2", "  latest pause start", lateness(pausesPlatform, pauses), "", "-");
  bench::row("2", "200 pauses of 20 ms with relative sleeps: drift", drift(pausesSleeps), "", "-");
  bench::row("2", "  latest pause start", lateness(pausesSleeps, pauses), "", "-");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return platform::runProgram("PAUSES", pausesMain, argc, argv);
}
