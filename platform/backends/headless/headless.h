// The headless machine: in-memory screen, scripted keys, virtual clock, trace
// and snapshots. Used by the programs' --headless option and, in process, by
// the tests, which can inspect the screen and the events afterwards.
#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/key_notation.h"
#include "platform/backend/trace.h"

namespace platform {

struct HeadlessOptions {
  std::string keys;              // key notation, see parseKeys
  std::string pointer;           // pointer notation, see parsePointerScript
  bool keysStdin = false;        // then raw bytes from standard input
  std::optional<uint32_t> seed;  // fixed seed for the random generator
  std::string traceFile;         // JSON lines, when not empty
  std::string snapshotDir;       // PNG snapshots, when not empty
  bool keepEvents = true;        // every event kept in memory (see events())
  bool speak = false;            // --speak: speak events traced
  std::any own;                  // the program's own options (program_options.h)
};

// Installs a fresh headless machine as the current one for its lifetime.
class HeadlessMachine {
 public:
  explicit HeadlessMachine(const HeadlessOptions& options = {});
  ~HeadlessMachine();
  HeadlessMachine(const HeadlessMachine&) = delete;
  HeadlessMachine& operator=(const HeadlessMachine&) = delete;

  // Runs a program's entry function to its end: catches ProgramEnd, writes the
  // exit event and the final snapshot, returns the exit code.
  int run(int (*entry)());

  void addKeys(const std::string& notation);
  void addPointer(const std::string& notation);  // pointer notation
  uint8_t pixel(int x, int y) const;
  const std::vector<TraceEvent>& events() const;  // every event, kept in memory
  void clearEvents();
  uint64_t clockMs() const;
  size_t keysLeft() const;
};

}  // namespace platform
