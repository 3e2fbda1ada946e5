/*
 * Answers questions about a recorded list of drawing events and about the pixels of a headless
 * machine. Text lookups go through findText to the header's find, and a result below zero means
 * that no event matched. A check that fails scans the events again, or uses what it gathered on
 * the way, to word a message with the last few items of the same sort. The queries only read the
 * events, so they can be asked in whatever order a test likes; allPixels reads the machine itself
 * and needs no trace.
 */
#include "tests/support/trace.h"

#include <algorithm>

namespace testsupport {

namespace {

using platform::TraceEvent;
using platform::TraceKind;

// How many of the events found instead a failure lists: the last ones.
constexpr size_t LISTED = 12;

bool isText(const TraceEvent& e) {
  return e.ev == TraceKind::text;
}

std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

std::string at(int x, int y) {
  return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// "a, b, c" of the last LISTED of `items`, "..." before them when there were more.
std::string lastOf(const std::vector<std::string>& items) {
  std::string out;
  // With 15 items and LISTED at 12, first is 3: items 3 to 14 are shown after the dots. The size
  // is compared before subtracting because size_t would wrap around for a short list.
  const size_t first = items.size() > LISTED ? items.size() - LISTED : 0;
  if (first > 0)
    out = "... ";
  for (size_t i = first; i < items.size(); ++i) out += (i > first ? ", " : "") + items[i];
  return out;
}

}  // namespace

testing::AssertionResult Trace::hasText(const std::string& s) const {
  const int found = findText(s);
  if (found >= 0)
    return testing::AssertionSuccess()
           << "text " << quoted(s) << " at " << at(events[found].x, events[found].y);
  std::vector<std::string> drawn;
  for (const TraceEvent& e : events)
    if (isText(e))
      drawn.push_back(quoted(e.s) + " at " + at(e.x, e.y));
  if (drawn.empty())
    return testing::AssertionFailure() << "no text " << quoted(s) << "; no text was drawn";
  return testing::AssertionFailure()
         << "no text " << quoted(s) << "; the texts drawn were " << lastOf(drawn);
}

testing::AssertionResult Trace::hasText(int x, int y, const std::string& s) const {
  if (findText(x, y, s) >= 0)
    return testing::AssertionSuccess() << "text " << quoted(s) << " at " << at(x, y);
  std::vector<std::string> there;
  // Collects the other texts at the same point, so that a wrong wording shows up differently from
  // a text drawn elsewhere.
  for (const std::string& t : textsAt(x, y)) there.push_back(quoted(t));
  if (there.empty())
    return testing::AssertionFailure()
           << "no text " << quoted(s) << " at " << at(x, y) << "; nothing was drawn there";
  return testing::AssertionFailure() << "no text " << quoted(s) << " at " << at(x, y) << "; at "
                                     << at(x, y) << " was " << lastOf(there);
}

testing::AssertionResult Trace::hasLine(int x1, int y1, int x2, int y2) const {
  const std::string wanted = at(x1, y1) + "-" + at(x2, y2);
  std::vector<std::string> lines;
  for (const TraceEvent& e : events) {
    if (e.ev != TraceKind::line)
      continue;
    // The ends must match in the order given: a line drawn from (5,5) to (1,1) does not answer for
    // (1,1) to (5,5).
    if (e.x1 == x1 && e.y1 == y1 && e.x2 == x2 && e.y2 == y2)
      return testing::AssertionSuccess() << "line " << wanted;
    lines.push_back(at(e.x1, e.y1) + "-" + at(e.x2, e.y2));
  }
  if (lines.empty())
    return testing::AssertionFailure() << "no line " << wanted << "; no line was drawn";
  return testing::AssertionFailure()
         << "no line " << wanted << "; the lines drawn were " << lastOf(lines);
}

int Trace::countText(const std::string& s) const {
  return static_cast<int>(std::count_if(
      events.begin(), events.end(), [&](const TraceEvent& e) { return isText(e) && e.s == s; }));
}

int Trace::countText(int x, int y, const std::string& s) const {
  return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const TraceEvent& e) {
    return isText(e) && e.x == x && e.y == y && e.s == s;
  }));
}

int Trace::findText(const std::string& s, int from) const {
  return find(from, [&](const TraceEvent& e) { return isText(e) && e.s == s; });
}

int Trace::findText(int x, int y, const std::string& s, int from) const {
  return find(from,
              [&](const TraceEvent& e) { return isText(e) && e.x == x && e.y == y && e.s == s; });
}

int Trace::lastIndexOf(TraceKind kind) const {
  // The size is made an int first, so an empty trace starts at -1 and falls straight through to
  // the -1 below.
  for (int i = static_cast<int>(events.size()) - 1; i >= 0; --i)
    if (events[i].ev == kind)
      return i;
  return -1;
}

std::vector<std::string> Trace::texts() const {
  std::vector<std::string> found;
  for (const TraceEvent& e : events)
    if (isText(e))
      found.push_back(e.s);
  return found;
}

std::vector<std::string> Trace::textsAt(int x, int y) const {
  std::vector<std::string> found;
  for (const TraceEvent& e : events)
    if (isText(e) && e.x == x && e.y == y)
      found.push_back(e.s);
  return found;
}

std::vector<TraceEvent> Trace::only(const std::vector<TraceKind>& kinds, int from) const {
  std::vector<TraceEvent> found;
  // A negative `from` counts as 0, as in find; one past the end gives an empty list.
  for (int i = std::max(from, 0); i < static_cast<int>(events.size()); ++i)
    if (std::find(kinds.begin(), kinds.end(), events[i].ev) != kinds.end())
      found.push_back(events[i]);
  return found;
}

std::vector<TraceEvent> Trace::eventsOf(TraceKind kind) const {
  return only({kind});
}

// Both corners belong to the rectangle. When x2 is below x1 or y2 below y1 no pixel is read and
// the answer is success, so callers must pass the corners in order.
testing::AssertionResult allPixels(const platform::HeadlessMachine& machine, int x1, int y1, int x2,
                                   int y2, uint8_t value) {
  long differ = 0;
  int firstX = 0, firstY = 0, firstValue = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      const uint8_t pixel = machine.pixel(x, y);
      if (pixel == value)
        continue;
      // Only the first differing pixel, row by row from the top, is kept for the message; the
      // later ones are just counted.
      if (differ++ == 0) {
        firstX = x;
        firstY = y;
        firstValue = pixel;
      }
    }
  }
  const std::string rectangle = at(x1, y1) + "-" + at(x2, y2);
  if (differ == 0)
    return testing::AssertionSuccess()
           << "every pixel of " << rectangle << " is " << static_cast<int>(value);
  // Corners (0,0) and (9,4) give 10 * 5 = 50 pixels. The cast comes before the product so that it
  // is computed as a long.
  const long all = static_cast<long>(x2 - x1 + 1) * (y2 - y1 + 1);
  return testing::AssertionFailure()
         << "pixel " << at(firstX, firstY) << " is " << firstValue << ", not "
         << static_cast<int>(value) << "; " << differ << " of the " << all << " pixels of "
         << rectangle << " differ";
}

}  // namespace testsupport
