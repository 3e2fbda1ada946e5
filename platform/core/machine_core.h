// Inside the platform layer: the state of the current machine, shared by the
// graphics, keyboard, timer, speaker, random and console calls and by every
// backend. Graphics, keyboard and timer calls need an installed machine (they
// throw std::logic_error otherwise); the console, ending the program, the
// speaker and the random generator also work without one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/backend/machine.h"
#include "platform/backend/pointer_script.h"
#include "platform/backend/trace.h"
#include "platform/internal/internal_only.h"
#include "platform/screen_size.h"

namespace platform {

struct Machine {
  std::unique_ptr<Backend> backend;
  MachineOptions options;

  // The screen and the drawing state.
  std::vector<uint8_t> screen = std::vector<uint8_t>(SCREEN_WIDTH * SCREEN_HEIGHT, 0);
  int mode = 1;
  int background = 0;
  int thickness = 1;
  int viewX1 = 0, viewY1 = 0, viewX2 = SCREEN_WIDTH - 1, viewY2 = SCREEN_HEIGHT - 1;
  bool clip = true;
  int currentX = 0, currentY = 0;

  std::deque<uint8_t> keys;               // scripted keys, taken before the backend's
  std::deque<PointerStep> pointerScript;  // scripted pointer, taken after the keys
  bool pointerDown = false;               // between a press and its release
  // --skip-title: up to the first key read (the title's), pauses take no time
  // and tones stay silent, and that read is answered with Enter.
  bool skipToFirstKey = false;

  bool keepEvents = false;  // in-process machines keep every event for the tests
  std::vector<TraceEvent> events;
  // A backend's own reader of the events (the page keeps the screen's texts
  // for a screen reader); none by default.
  void (*eventObserver)(const TraceEvent& event) = nullptr;
  FILE* trace = nullptr;
  int snapshotCount = 0;

  // Pause timing (see delay_ms): the last pause's deadline and the moment it
  // ended, and whether a tone sounded while it ran.
  bool haveDeadline = false;
  uint64_t lastDeadline = 0;
  uint64_t lastWake = 0;
  bool pauseSounded = false;
  int toneHz = 0;  // the tone now sounding, 0 for none

  std::mt19937 generator;
  // The wall clock on this machine (setMachineClockStart), else the real one.
  std::optional<int64_t> utcClockStart_ms;

  ~Machine();
  // Whether anyone sees the events: a trace file or in-process events kept.
  // Callers skip building an event nobody sees.
  bool observed() const { return trace != nullptr || keepEvents || eventObserver != nullptr; }
  void emit(TraceEvent event);
  // An event of a kind that carries a value alone (mode, pause, key, ...).
  void emit(TraceKind kind, int value);
  void resetDrawingState();
  // Writes the screen as a PNG; false with a message when it cannot.
  std::vector<uint8_t> png() const;  // the screen as a PNG file's bytes
  // Each pixel a block of scaleX x scaleY.
  std::vector<uint8_t> png(int scaleX, int scaleY) const;
  bool writePng(const std::string& path, std::string& error) const;
  // The next numbered snapshot (0001.png, ...) or final.png; returns the name
  // written, empty when snapshots are off.
  std::string writeSnapshot(bool final);
};

// The current machine, or nullptr.
Machine* currentMachine();
// The current machine; throws std::logic_error when none is installed.
Machine& requireMachine(const char* operation);
// Removes this machine wherever it stands in the stack of installed machines.
void uninstallMachine(Machine* machine);

// 0xRRGGBB shown for a pixel value in a mode on a background.
uint32_t colourFor(int mode, int background, uint8_t pixelValue);

}  // namespace platform
