// The headless backend: no window and no sound, a virtual clock that pauses
// advance by exactly their length, and keys from the script or standard input.
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <unordered_map>

#include "platform/backends/headless/headless.h"
#include "platform/core/machine_core.h"

namespace platform {

namespace {

// Exit code for a wait that no key can end any more; the SDL backend gives the same 99 when it has
// no window.
constexpr int KEYS_USED_UP = 99;

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(bool keysStdin) : keysStdin_(keysStdin) {}

  int openDisplay(const std::string&, std::string&) override { return 0; }
  void closeDisplay() override {}
  void screenChanged() override {}

  bool waitKey(uint8_t& key, int& exitCode) override {
    // Once standard input has ended, later calls skip the read and report the end at once.
    if (keysStdin_ && !stdinEnded_) {
      for (;;) {
        unsigned char byte = 0;
        ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 1) {
          key = byte;
          return true;
        }
        // A signal that interrupts the read is not the end of input, so the read is tried again.
        if (got < 0 && errno == EINTR)
          continue;
        stdinEnded_ = true;
        break;
      }
    }
    exitCode = KEYS_USED_UP;
    return false;
  }

  // Returns at once without sleeping, and the clock never runs backwards: at 500, a deadline of
  // 800 moves it to 800, while one of 300 leaves it at 500.
  bool waitUntil(uint64_t deadline_ms, int&) override {
    if (deadline_ms > clock_ms_)
      clock_ms_ = deadline_ms;
    return true;
  }

  uint64_t now_ms() override { return clock_ms_; }
  void tone(int) override {}

 private:
  bool keysStdin_;
  bool stdinEnded_ = false;
  uint64_t clock_ms_ = 0;
};

// Each in-process machine and the machine core it installed.
std::unordered_map<const HeadlessMachine*, Machine*>& ownMachines() {
  // Keyed by the object's address, so an entry is good only while that object lives; the
  // destructor removes it.
  static std::unordered_map<const HeadlessMachine*, Machine*> table;
  return table;
}

Machine& own(const HeadlessMachine* headless) {
  // Throws std::out_of_range for an object that has no entry.
  return *ownMachines().at(headless);
}

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend(const MachineOptions& options) {
  return std::make_unique<HeadlessBackend>(options.keysStdin);
}

HeadlessMachine::HeadlessMachine(const HeadlessOptions& options) {
  MachineOptions machineOptions;
  machineOptions.programName = "HEADLESS";
  machineOptions.keys = options.keys;
  machineOptions.pointer = options.pointer;
  machineOptions.keysStdin = options.keysStdin;
  machineOptions.seeded = options.seed.has_value();
  // The 0 merely fills the field when no seed was given; seeded tells that apart from a chosen
  // seed of 0.
  machineOptions.seed = options.seed.value_or(0);
  machineOptions.traceFile = options.traceFile;
  machineOptions.snapshotDir = options.snapshotDir;
  machineOptions.speak = options.speak;
  machineOptions.own = options.own;
  installMachine(makeHeadlessBackend(machineOptions), machineOptions);
  // Must follow installMachine, which makes the new machine the current one.
  Machine* machine = currentMachine();
  machine->keepEvents = options.keepEvents;
  ownMachines()[this] = machine;
}

HeadlessMachine::~HeadlessMachine() {
  // Looked up through the table, so this has to come before the erase.
  uninstallMachine(&own(this));
  ownMachines().erase(this);
}

int HeadlessMachine::run(int (*entry)()) {
  // runOnMachine takes no machine and works on the current one, so with two objects alive only the
  // current one may run.
  if (currentMachine() != &own(this)) {
    throw std::logic_error("HeadlessMachine::run: another machine is current");
  }
  return runOnMachine(entry);
}

void HeadlessMachine::addKeys(const std::string& notation) {
  std::vector<uint8_t> keys;
  std::string error;
  // Parsed into a local list first: bad notation throws with the machine's queue unchanged.
  if (!parseKeys(notation, keys, error))
    throw std::invalid_argument(error);
  Machine& machine = own(this);
  machine.keys.insert(machine.keys.end(), keys.begin(), keys.end());
}

void HeadlessMachine::addPointer(const std::string& notation) {
  std::vector<PointerStep> steps;
  std::string error;
  if (!parsePointerScript(notation, steps, error))
    throw std::invalid_argument(error);
  Machine& machine = own(this);
  machine.pointerScript.insert(machine.pointerScript.end(), steps.begin(), steps.end());
}

uint8_t HeadlessMachine::pixel(int x, int y) const {
  const Machine& machine = own(this);
  // Outside the screen reads as 0, which a caller cannot tell from a real pixel of value 0.
  if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT)
    return 0;
  // Rows lie one after another: with a width of 320, x 5 and y 2 give index 645.
  return machine.screen[static_cast<size_t>(y * SCREEN_WIDTH + x)];
}

const std::vector<TraceEvent>& HeadlessMachine::events() const {
  // A reference to the machine's own list, not a copy: clearEvents empties it for the caller too.
  return own(this).events;
}

void HeadlessMachine::clearEvents() {
  own(this).events.clear();
}

uint64_t HeadlessMachine::clockMs() const {
  return own(this).backend->now_ms();
}

size_t HeadlessMachine::keysLeft() const {
  // Counts queued keys only, not bytes still unread on standard input.
  return own(this).keys.size();
}

}  // namespace platform
