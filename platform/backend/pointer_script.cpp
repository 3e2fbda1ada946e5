/*
 * Turns pointer notation into a flat list of steps. The text is cut at blanks into items, each
 * item is split at its first colon into a name and a value, and the name decides how the value is
 * parsed. Steps gather in a local list and reach the caller's only once the last item has parsed,
 * so a bad item leaves that list as it was.
 */
#include "platform/backend/pointer_script.h"

#include <cctype>
#include <charconv>

#include "platform/backend/key_notation.h"
#include "platform/screen_size.h"

namespace platform {

namespace {

constexpr int DEFAULT_DRAG_STEP_MS = 16;  // a point a frame
constexpr int MAX_WAIT_MS = 24 * 60 * 60 * 1000;

// The whole text must be one decimal number: from_chars skips no blanks and takes no plus sign,
// and "12x" fails because parsing stops before the end. A number out of range returns false but
// has already been stored in `value`.
bool parseNumber(std::string_view text, int low, int high, int& value) {
  if (text.empty())
    return false;
  const char* end = text.data() + text.size();
  auto [at, failed] = std::from_chars(text.data(), end, value);
  return failed == std::errc() && at == end && value >= low && value <= high;
}

bool parsePoint(std::string_view text, int& x, int& y) {
  const size_t comma = text.find(',');
  return comma != std::string_view::npos &&
         parseNumber(text.substr(0, comma), 0, SCREEN_WIDTH - 1, x) &&
         parseNumber(text.substr(comma + 1), 0, SCREEN_HEIGHT - 1, y);
}

PointerStep pointerStep(PointerAction action, int x, int y) {
  PointerStep step;
  step.event = {action, x, y};
  return step;
}

PointerStep waitStep(int ms) {
  PointerStep step;
  step.kind = PointerStep::Kind::wait;
  step.wait_ms = ms;
  return step;
}

bool parseDrag(std::string_view text, std::vector<PointerStep>& steps) {
  int step_ms = DEFAULT_DRAG_STEP_MS;
  // The time is cut off before the points are split, or it would be read as part of the last one.
  if (const size_t at = text.find('@'); at != std::string_view::npos) {
    if (!parseNumber(text.substr(at + 1), 0, MAX_WAIT_MS, step_ms))
      return false;
    text = text.substr(0, at);
  }
  std::vector<PointerStep> drag;
  for (size_t start = 0;;) {
    const size_t slash = text.find('/', start);
    // At the last point `slash` is npos, and substr clamps the huge length to the rest of the
    // text. A trailing slash leaves an empty point, which fails.
    const std::string_view point = text.substr(start, slash - start);
    int x = 0, y = 0;
    if (!parsePoint(point, x, y))
      return false;
    if (drag.empty()) {
      drag.push_back(pointerStep(PointerAction::down, x, y));
    } else {
      if (step_ms > 0)
        drag.push_back(waitStep(step_ms));
      drag.push_back(pointerStep(PointerAction::move, x, y));
    }
    if (slash == std::string_view::npos)
      break;
    start = slash + 1;
  }
  // A wait is only pushed ahead of a move, so the last step is a pointer step and its copy needs
  // just a new action. "0,0/10,0@5" gives down at 0,0, a wait of 5, a move to 10,0 and up there; a
  // single point gives down and up.
  PointerStep last = drag.back();
  last.event.action = PointerAction::up;
  drag.push_back(last);
  steps.insert(steps.end(), drag.begin(), drag.end());
  return true;
}

bool parseItem(std::string_view item, std::vector<PointerStep>& steps, std::string& error) {
  const size_t colon = item.find(':');
  const std::string_view name = item.substr(0, colon);
  const std::string_view value =
      colon == std::string_view::npos ? std::string_view() : item.substr(colon + 1);
  int x = 0, y = 0;
  if (name == "down" || name == "move" || name == "up" || name == "tap") {
    if (!parsePoint(value, x, y)) {
      // These limits are written out by hand and must follow SCREEN_WIDTH and SCREEN_HEIGHT, which
      // parsePoint checks against.
      error = "a point X,Y with X 0..319 and Y 0..199";
      return false;
    }
    if (name == "tap") {
      steps.push_back(pointerStep(PointerAction::down, x, y));
      steps.push_back(pointerStep(PointerAction::up, x, y));
    } else {
      steps.push_back(pointerStep(name == "down"   ? PointerAction::down
                                  : name == "move" ? PointerAction::move
                                                   : PointerAction::up,
                                  x, y));
    }
    return true;
  }
  if (name == "drag") {
    if (!parseDrag(value, steps)) {
      error = "points X,Y/X,Y/... and optionally @MS";
      return false;
    }
    return true;
  }
  if (name == "wait") {
    int ms = 0;
    if (!parseNumber(value, 0, MAX_WAIT_MS, ms)) {
      error = "milliseconds, 0..86400000";
      return false;
    }
    steps.push_back(waitStep(ms));
    return true;
  }
  if (name == "keys") {
    PointerStep step;
    step.kind = PointerStep::Kind::keys;
    if (!parseKeys(std::string(value), step.keys, error))
      return false;
    steps.push_back(std::move(step));
    return true;
  }
  error = "not down, move, up, tap, drag, wait or keys";
  return false;
}

}  // namespace

bool parsePointerScript(const std::string& notation, std::vector<PointerStep>& steps,
                        std::string& error) {
  std::vector<PointerStep> parsed;
  size_t i = 0;
  while (i < notation.size()) {
    if (std::isspace(static_cast<unsigned char>(notation[i]))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < notation.size() && !std::isspace(static_cast<unsigned char>(notation[end]))) ++end;
    const std::string item = notation.substr(i, end - i);
    std::string why;
    if (!parseItem(item, parsed, why)) {
      error = "pointer notation: " + item + ": " + why;
      return false;
    }
    i = end;
  }
  steps.insert(steps.end(), parsed.begin(), parsed.end());
  return true;
}

const char* pointerActionName(PointerAction action) {
  switch (action) {
    case PointerAction::down:
      return "down";
    case PointerAction::move:
      return "move";
    case PointerAction::up:
      return "up";
  }
  // Reached only by a value outside the enum, which a cast from an integer can produce.
  return "down";
}

}  // namespace platform
