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

// When each step of a sequence started, against when it should have.
struct Timing {
  double totalMs = 0;           // first start to the end of the last step
  double nominalMs = 0;         // the sum of the lengths
  double latestMs = 0;          // the latest start of a step against its schedule
  double latestAfterFirst = 0;  // the same against a schedule from the second step
};

Timing timeSequence(const std::vector<int>& lengths, const std::function<void(size_t)>& step) {
  Timing timing;
  const Clock::time_point first = Clock::now();
  double scheduled = 0, second = 0;
  for (size_t k = 0; k < lengths.size(); ++k) {
    const double late = bench::millisBetween(first, Clock::now()) - scheduled;
    timing.latestMs = std::max(timing.latestMs, late);
    if (k == 1)
      second = late;
    if (k >= 1)
      timing.latestAfterFirst = std::max(timing.latestAfterFirst, late - second);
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
  const Timing tunePlatform = timeSequence(
      tuneLengths, [](size_t k) { common::playNote(TUNE[k].frequency, TUNE[k].length); });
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

  bench::row("2", "title tune through the platform: length (17,236 ms nominal)",
             bench::format("%.2f ms", tunePlatform.totalMs) + " (" + drift(tunePlatform) + ")",
             "17,236 +- 2 ms",
             bench::verdict(tunePlatform.totalMs - tunePlatform.nominalMs <= 2 &&
                            tunePlatform.nominalMs - tunePlatform.totalMs <= 2));
  bench::row("2", "  latest note start", bench::format("%.2f ms", tunePlatform.latestMs), "<= 2 ms",
             bench::verdict(tunePlatform.latestMs <= 2));
  bench::row("2", "  latest start of notes 3..32 against note 2",
             bench::format("%.2f ms", tunePlatform.latestAfterFirst), "", "-");
  bench::row("2", "title tune with relative sleeps: length",
             bench::format("%.2f ms", tuneSleeps.totalMs) + " (" + drift(tuneSleeps) + ")", "",
             "-");
  bench::row("2", "  latest note start", bench::format("%.2f ms", tuneSleeps.latestMs), "", "-");
  bench::row("2", "200 pauses of 20 ms through the platform: drift", drift(pausesPlatform),
             "< 2 ms",
             bench::verdict(pausesPlatform.totalMs - pausesPlatform.nominalMs < 2 &&
                            pausesPlatform.nominalMs - pausesPlatform.totalMs < 2));
  bench::row("2", "  latest pause start", bench::format("%.2f ms", pausesPlatform.latestMs), "",
             "-");
  bench::row("2", "200 pauses of 20 ms with relative sleeps: drift", drift(pausesSleeps), "", "-");
  bench::row("2", "  latest pause start", bench::format("%.2f ms", pausesSleeps.latestMs), "", "-");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return platform::runProgram("PAUSES", pausesMain, argc, argv);
}
