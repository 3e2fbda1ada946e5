// The trace of a machine: each screen, key, pause and tone as an event, kept
// in memory by the tests' machines and written as JSON lines by --trace (the
// form the headless options and the trace's readers rely on).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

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

// One event as its line of the JSON trace (without the line break); a
// wait-key names its snapshot when there are snapshots.
std::string traceJson(const TraceEvent& event, bool withSnapshot);

}  // namespace platform
