// Keyboard, timer, speaker, random generator, console and the program's end:
// each goes through the current machine.
#include <chrono>
#include <cstdio>

#include "platform/console.h"
#include "platform/core/machine_core.h"
#include "platform/keyboard.h"
#include "platform/pointer.h"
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

namespace {

void emitPointer(Machine& m, const PointerEvent& pointer) {
  TraceEvent event;
  event.ev = TraceKind::pointer;
  event.value = static_cast<int>(pointer.action);
  event.x = pointer.x;
  event.y = pointer.y;
  m.emit(event);
}

// The next key or pointer event: the scripted keys first, then the scripted
// pointer (whose keys and waits are taken on the way), then the backend's.
// Traced as it is taken.
Input takeInput(Machine& m) {
  Input input;
  for (;;) {
    if (m.skipToFirstKey) {
      m.skipToFirstKey = false;
      input.key = SKIP_TITLE_KEY;
      break;
    }
    if (!m.keys.empty()) {
      input.key = m.keys.front();
      m.keys.pop_front();
      break;
    }
    int exitCode = 0;
    if (m.pointerScript.empty()) {
      if (!m.backend->waitInput(input, exitCode))
        endProgram(exitCode);
      break;
    }
    PointerStep step = std::move(m.pointerScript.front());
    m.pointerScript.pop_front();
    if (step.kind == PointerStep::Kind::keys) {
      m.keys.insert(m.keys.end(), step.keys.begin(), step.keys.end());
    } else if (step.kind == PointerStep::Kind::wait) {
      if (!m.backend->waitUntil(m.backend->now_ms() + static_cast<uint64_t>(step.wait_ms),
                                exitCode))
        endProgram(exitCode);
    } else {
      input.isPointer = true;
      input.pointer = step.event;
      break;
    }
  }
  if (input.isPointer) {
    m.pointerDown = input.pointer.action != PointerAction::up;
    emitPointer(m, input.pointer);
  } else {
    m.emit(TraceKind::key, input.key);
  }
  return input;
}

void emitWaitKey(Machine& m) {
  TraceEvent wait;
  wait.ev = TraceKind::waitKey;
  wait.s = m.writeSnapshot(false);
  m.emit(wait);
}

const TapArea* areaAt(std::span<const TapArea> taps, int x, int y) {
  for (const TapArea& area : taps) {
    if (inArea(area, x, y))
      return &area;
  }
  return nullptr;
}

}  // namespace

uint8_t readKey() {
  return readKey(std::span<const TapArea>());
}

uint8_t readKey(std::span<const TapArea> taps) {
  Machine& m = requireMachine("readKey");
  emitWaitKey(m);
  const TapArea* pressed = nullptr;
  for (;;) {
    Input input = takeInput(m);
    if (!input.isPointer)
      return input.key;
    const PointerEvent& p = input.pointer;
    if (p.action == PointerAction::down) {
      pressed = areaAt(taps, p.x, p.y);
    } else if (p.action == PointerAction::up) {
      const TapArea* released = areaAt(taps, p.x, p.y);
      if (released != nullptr && released == pressed) {
        m.emit(TraceKind::key, released->key);
        return released->key;
      }
      pressed = nullptr;
    }
  }
}

Input readInput() {
  Machine& m = requireMachine("readInput");
  // A stroke being drawn is one wait: its moves make no snapshots.
  if (!m.pointerDown)
    emitWaitKey(m);
  return takeInput(m);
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
