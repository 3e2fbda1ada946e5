// Keyboard, timer, speaker, random generator, console and the program's end:
// each goes through the current machine.
#include <chrono>
#include <cstdio>

#include "platform/console.h"
#include "platform/internal/machine_core.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "platform/timer.h"

namespace platform {

namespace {

// The deadline rule. A pause that follows the previous one directly is timed
// from that pause's deadline, so that a run of pauses and notes keeps its
// cadence: the program's own work between them (drawing) is absorbed up to
// WORK_SLACK_MS, and a wake-up up to CATCH_UP_MS late is caught up by the
// pauses after it instead of delaying the rest of the run. Any other pause is
// timed from its own start, and so is the pause after a tone that starts after
// a silent pause: a note lasts from its tone, and a tune never inherits the
// deadline of the pauses before it.
constexpr uint64_t WORK_SLACK_MS = 10;
constexpr uint64_t CATCH_UP_MS = 100;
constexpr uint8_t SKIP_TITLE_KEY = 13;  // Enter: the title takes any key

// Used when no machine is installed (a test calling a generator-using helper
// directly); seeded like a fresh machine.
std::mt19937& looseGenerator() {
  static std::mt19937 generator(0);
  return generator;
}

}  // namespace

uint8_t readKey() {
  Machine& m = requireMachine("readKey");
  TraceEvent wait;
  wait.ev = TraceKind::waitKey;
  wait.s = m.writeSnapshot(false);
  m.emit(wait);
  uint8_t key = 0;
  if (m.skipToFirstKey) {
    m.skipToFirstKey = false;
    key = SKIP_TITLE_KEY;
  } else if (!m.keys.empty()) {
    key = m.keys.front();
    m.keys.pop_front();
  } else {
    int exitCode = 0;
    if (!m.backend->waitKey(key, exitCode))
      endProgram(exitCode);
  }
  m.emit(TraceKind::key, key);
  return key;
}

void delay_ms(int delay_ms) {
  Machine& m = requireMachine("delay_ms");
  m.emit(TraceKind::pause, delay_ms);
  if (delay_ms <= 0 || m.skipToFirstKey)
    return;
  const uint64_t now = m.backend->now_ms();
  const bool follows = m.haveDeadline && now <= m.lastWake + WORK_SLACK_MS &&
                       m.lastWake <= m.lastDeadline + CATCH_UP_MS;
  const uint64_t start = follows ? m.lastDeadline : now;
  m.lastDeadline = start + static_cast<uint64_t>(delay_ms);
  m.haveDeadline = true;
  m.pauseSounded = m.toneHz > 0;
  int exitCode = 0;
  if (!m.backend->waitUntil(m.lastDeadline, exitCode))
    endProgram(exitCode);
  m.lastWake = m.backend->now_ms();
}

uint64_t now_ms() {
  Machine* m = currentMachine();
  return m == nullptr ? 0 : m->backend->now_ms();
}

void sound(int frequency_hz) {
  Machine* m = currentMachine();
  if (m == nullptr)
    return;
  if (frequency_hz > 0)
    m->backend->beforeTone();
  m->emit(TraceKind::tone, frequency_hz);
  if (frequency_hz > 0 && !m->pauseSounded)
    m->haveDeadline = false;  // a new note after silence: timed from its own pause
  m->toneHz = frequency_hz;
  if (!m->skipToFirstKey)
    m->backend->tone(frequency_hz);
}

void noSound() {
  sound(0);
}

void randomize() {
  Machine* m = currentMachine();
  if (m != nullptr && m->options.seeded)
    return;
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
  uint64_t mixed = static_cast<uint64_t>(micros);
  uint32_t seed = static_cast<uint32_t>(mixed ^ (mixed >> 32));
  (m != nullptr ? m->generator : looseGenerator()).seed(seed);
}

int random(int n) {
  if (n <= 0)
    return 0;
  Machine* m = currentMachine();
  std::mt19937& generator = m != nullptr ? m->generator : looseGenerator();
  // Rejection keeps every value equally likely: the lowest 2^32 mod n outputs
  // are thrown away, leaving a whole number of runs of n.
  uint32_t range = static_cast<uint32_t>(n);
  uint32_t threshold = static_cast<uint32_t>(-range) % range;
  for (;;) {
    uint32_t value = static_cast<uint32_t>(generator());
    if (value >= threshold)
      return static_cast<int>(value % range);
  }
}

void consoleLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  Machine* m = currentMachine();
  if (m == nullptr)
    return;
  TraceEvent event;
  event.ev = TraceKind::console;
  event.s = text;
  m->emit(event);
}

void endProgram(int code) {
  throw ProgramEnd{code};
}

void runtimeError(int code) {
  consoleLine("Runtime error " + std::to_string(code));
  endProgram(code);
}

}  // namespace platform
