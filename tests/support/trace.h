// Questions the tests ask of a headless machine's trace and screen. The
// yes-or-no ones answer with a gtest AssertionResult that says what was found
// instead, so that a failing check shows what the screen held.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/headless/headless.h"

namespace testsupport {

struct Trace {
  std::vector<platform::TraceEvent> events;

  // A text drawn anywhere, or at (x,y).
  testing::AssertionResult hasText(const std::string& s) const;
  testing::AssertionResult hasText(int x, int y, const std::string& s) const;
  testing::AssertionResult hasLine(int x1, int y1, int x2, int y2) const;
  int countText(const std::string& s) const;
  int countText(int x, int y, const std::string& s) const;

  // Index of the first event at or after `from` that satisfies pred, or -1.
  template <typename Pred>
  int find(int from, Pred pred) const {
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(events.size()); ++i)
      if (pred(events[i]))
        return i;
    return -1;
  }
  int findText(const std::string& s, int from = 0) const;
  int findText(int x, int y, const std::string& s, int from = 0) const;
  int lastIndexOf(platform::TraceKind kind) const;

  // The texts drawn, in order: all of them, or those at (x,y).
  std::vector<std::string> texts() const;
  std::vector<std::string> textsAt(int x, int y) const;
  // Events of these kinds only, from index `from` on.
  std::vector<platform::TraceEvent> only(const std::vector<platform::TraceKind>& kinds,
                                         int from = 0) const;
  std::vector<platform::TraceEvent> eventsOf(platform::TraceKind kind) const;
};

inline Trace traceOf(const platform::HeadlessMachine& machine) {
  return Trace{machine.events()};
}

inline testing::AssertionResult drew(const platform::HeadlessMachine& machine,
                                     const std::string& text) {
  return traceOf(machine).hasText(text);
}

inline testing::AssertionResult drewAt(const platform::HeadlessMachine& machine, int x, int y,
                                       const std::string& text) {
  return traceOf(machine).hasText(x, y, text);
}

// Every pixel of the rectangle (x1,y1)-(x2,y2) has this value.
testing::AssertionResult allPixels(const platform::HeadlessMachine& machine, int x1, int y1, int x2,
                                   int y2, uint8_t value);

}  // namespace testsupport
