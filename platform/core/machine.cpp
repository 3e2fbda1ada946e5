/*
 * Keeps a stack of machines and lets the platform layer reach the last one. installMachine builds
 * and pushes a machine, runOnMachine runs a program's entry on it and closes with an exit event
 * and a final snapshot, and uninstallMachine destroys it. During the run emit passes events to the
 * trace, the observer and the kept list, while the PNG functions encode the machine's screen
 * buffer.
 */
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <stdexcept>

#include "platform/backend/key_notation.h"
#include "platform/backend/screen_geometry.h"
#include "platform/core/machine_core.h"
#include "platform/program_end.h"
#include "platform/program_options.h"
#include "platform/storage/output_file.h"
#include "platform/storage/png.h"

namespace platform {

namespace {

// Installed machines; the last one is current. A stack lets a test build a
// machine while another one is installed.
std::vector<std::unique_ptr<Machine>>& machines() {
  // The stack owns its machines through pointers, so a Machine keeps its address when the vector
  // grows.
  static std::vector<std::unique_ptr<Machine>> stack;
  return stack;
}

}  // namespace

Machine::~Machine() {
  // The stream owns its descriptor, so this also closes one handed in as traceFd.
  if (trace != nullptr)
    std::fclose(trace);
}

void Machine::emit(TraceEvent event) {
  if (!observed())
    return;
  event.t = backend->now_ms();
  if (trace != nullptr) {
    std::string line = traceJson(event, !options.snapshotDir.empty());
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), trace);
    // Flushed line by line, so that a reader sees each event at once and a crash loses none
    // already written.
    std::fflush(trace);
  }
  if (eventObserver != nullptr)
    eventObserver(event);
  // The move comes last because it may empty the event, which the trace and the observer need
  // whole.
  if (keepEvents)
    events.push_back(std::move(event));
}

void Machine::emit(TraceKind kind, int value) {
  TraceEvent event;
  event.ev = kind;
  event.value = value;
  emit(event);
}

void Machine::resetDrawingState() {
  std::memset(screen.data(), 0, screen.size());
  background = 0;
  thickness = 1;
  viewX1 = 0;
  viewY1 = 0;
  viewX2 = SCREEN_WIDTH - 1;
  viewY2 = SCREEN_HEIGHT - 1;
  clip = true;
  currentX = 0;
  currentY = 0;
}

std::vector<uint8_t> Machine::png() const {
  return png(1, 1);
}

std::vector<uint8_t> Machine::png(int scaleX, int scaleY) const {
  std::array<uint32_t, 4> colours{};
  // The screen stores pixel values, not colours, so the palette is worked out afresh from the mode
  // and background of this moment.
  for (uint8_t value = 0; value < 4; ++value) colours[value] = colourFor(mode, background, value);
  if (scaleX == 1 && scaleY == 1)
    return encodePalettePng(SCREEN_WIDTH, SCREEN_HEIGHT, screen, colours);
  const int width = SCREEN_WIDTH * scaleX, height = SCREEN_HEIGHT * scaleY;
  std::vector<uint8_t> blocks(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Each target pixel divides back to its source: with scaleX 2, columns 6 and 7 both read column
  // 3.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      blocks[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          screen[static_cast<size_t>(y / scaleY) * SCREEN_WIDTH + static_cast<size_t>(x / scaleX)];
  return encodePalettePng(width, height, blocks, colours);
}

bool Machine::writePng(const std::string& path, std::string& error) const {
  return writePngFile(path, png(), error);
}

std::string Machine::writeSnapshot(bool final) {
  if (options.snapshotDir.empty())
    return {};
  std::string name;
  if (final) {
    name = "final.png";
  } else {
    char number[16];
    // The counter rises before use, so names start at 0001.png, and it rises even if the write
    // then fails.
    std::snprintf(number, sizeof number, "%04d.png", ++snapshotCount);
    name = number;
  }
  std::string error;
  if (!writePng((std::filesystem::path(options.snapshotDir) / name).string(), error)) {
    std::fprintf(stderr, "snapshot: %s\n", error.c_str());
  }
  return name;
}

Machine* currentMachine() {
  return machines().empty() ? nullptr : machines().back().get();
}

Machine& requireMachine(const char* operation) {
  Machine* machine = currentMachine();
  if (machine == nullptr) {
    throw std::logic_error(std::string(operation) + " needs an installed machine");
  }
  return *machine;
}

// The machine is pushed only at the end, so bad keys or a bad pointer script throw with the stack
// unchanged.
void installMachine(std::unique_ptr<Backend> backend, const MachineOptions& options) {
  auto machine = std::make_unique<Machine>();
  machine->backend = std::move(backend);
  machine->options = options;
  std::vector<uint8_t> keys;
  std::string error;
  if (!parseKeys(options.keys, keys, error))
    throw std::invalid_argument(error);
  machine->keys.assign(keys.begin(), keys.end());
  std::vector<PointerStep> steps;
  if (!parsePointerScript(options.pointer, steps, error))
    throw std::invalid_argument(error);
  machine->pointerScript.assign(steps.begin(), steps.end());
  machine->generator.seed(options.seeded ? options.seed : 0);
  machine->skipToFirstKey = options.skipTitle;
  if (options.traceFd >= 0 || !options.traceFile.empty()) {
    std::string error;
    const int fd =
        options.traceFd >= 0 ? options.traceFd : openOutputStream(options.traceFile, error);
    machine->trace = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (machine->trace == nullptr) {
      // A failed fdopen leaves the descriptor open, so it is closed here; the machine then runs
      // without a trace.
      if (fd >= 0)
        ::close(fd);
      std::fprintf(stderr, "trace: cannot create %s%s%s\n", options.traceFile.c_str(),
                   error.empty() ? "" : ": ", error.c_str());
    }
  }
  if (!options.snapshotDir.empty()) {
    std::error_code failed;
    std::filesystem::create_directories(options.snapshotDir, failed);
    if (failed) {
      std::fprintf(stderr, "snapshots: cannot create %s\n", options.snapshotDir.c_str());
    }
  }
  machines().push_back(std::move(machine));
}

void uninstallMachine() {
  if (!machines().empty())
    machines().pop_back();
}

void uninstallMachine(Machine* machine) {
  auto& stack = machines();
  for (auto it = stack.begin(); it != stack.end(); ++it) {
    if (it->get() == machine) {
      stack.erase(it);
      // Erasing invalidates the iterator, so the loop must end here. A pointer that is not in the
      // stack changes nothing.
      return;
    }
  }
}

// The entry may return a code or throw ProgramEnd with one; both lead to the exit event and the
// snapshot. Other exceptions pass through and skip both. The entry must leave this machine
// installed, since the reference is used afterwards.
int runOnMachine(int (*entry)()) {
  Machine& machine = requireMachine("runOnMachine");
  int code = 0;
  try {
    code = entry();
  } catch (const ProgramEnd& end) {
    code = end.code;
  }
  TraceEvent event;
  event.ev = TraceKind::exit;
  event.value = code;
  machine.emit(event);
  machine.writeSnapshot(true);
  return code;
}

bool writeScreenPng(const std::string& path, std::string& error) {
  Machine* machine = currentMachine();
  if (machine == nullptr) {
    error = "no screen";
    return false;
  }
  return writePngFile(path, machine->png(SCREENSHOT_SCALE_X, SCREENSHOT_SCALE_Y), error);
}

bool screenPngBytes(std::vector<uint8_t>& png, std::string& error) {
  Machine* machine = currentMachine();
  if (machine == nullptr) {
    error = "no screen";
    return false;
  }
  png = machine->png();
  return true;
}

const std::any* currentProgramOptions() {
  const Machine* m = currentMachine();
  // Points into the machine's own options, so it is valid only until that machine is uninstalled.
  return m ? &m->options.own : nullptr;
}

}  // namespace platform
