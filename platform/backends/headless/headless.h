// The headless machine: in-memory screen, scripted keys, virtual clock, trace
// and snapshots. Used by the programs' --headless option and, in process, by
// the tests, which can inspect the screen and the events afterwards.
#pragma once

#include <any>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The kinds of trace event; traceKindName gives each its name in the JSON trace.
enum class TraceKind {
  mode,
  background,
  thickness,
  clear,
  text,
  line,
  get,
  put,
  pause,
  tone,
  waitKey,
  key,
  console,
  exit,
  speak,
  pointer,
};

// "mode", "background", ... "wait-key", "key", "console", "exit", "speak",
// "pointer".
std::string_view traceKindName(TraceKind kind);
// The kind of that name in the JSON trace; nothing for a name of no kind.
std::optional<TraceKind> traceKindNamed(std::string_view name);
// Writes the trace name, so that test failures show "text" rather than a number.
std::ostream& operator<<(std::ostream& out, TraceKind kind);

struct TraceEvent {
  uint64_t t = 0;
  TraceKind ev = TraceKind::clear;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // line, get
  int x = 0, y = 0;                    // text, put
  std::string s;                       // text, console, speak; snapshot name of wait-key
  std::string note;                    // speak: why nothing is said
  std::string op;                      // put: copy, and, not
  int value = 0;  // mode, colour, width, ms (pause), hz (tone), code (key, exit)
  // pointer: the action (a PointerAction) in value, the point in x, y
};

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

// Parses the key notation: every character is one key, except the backslash:
// \r \b \e \t \0 \\ and \xHH. Returns false with a message on a bad escape.
bool parseKeys(const std::string& notation, std::vector<uint8_t>& keys, std::string& error);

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
