/*
 * Counts system calls by kind and decides from the armed plan which one is to fail; the caller of
 * shouldFail carries the failure out. A second, separate path runs an action at the Nth open of a
 * named file. Both share one set of process-wide variables, which the arming functions reset
 * before a test runs.
 */
#include "platform/internal/fault_injection.h"

#include <array>

namespace platform::faults {

namespace detail {
bool active = false;
}  // namespace detail

namespace {

bool failing = false;  // false while only counting
Plan plan;
std::array<long, CALL_KINDS> counts{};
long injectedCount = 0;
bool fired = false;           // the Nth call has come
bool partialPending = false;  // a short write was made; the next write fails
std::string openedName;       // afterOpen's
long openedNth = 0;
long openedCount = 0;
void (*openedAction)() = nullptr;

int index(Call call) {
  return static_cast<int>(call);
}

}  // namespace

const char* callName(Call call) {
  switch (call) {
    case Call::create:
      return "create";
    case Call::write:
      return "write";
    case Call::flush:
      return "flush";
    case Call::rename:
      return "rename";
    case Call::close:
      return "close";
    case Call::read:
      return "read";
    case Call::open:
      return "open";
  }
  return "?";
}

void arm(const Plan& newPlan) {
  plan = newPlan;
  counts.fill(0);
  injectedCount = 0;
  fired = false;
  partialPending = false;
  failing = true;
  detail::active = true;
}

void countOnly() {
  counts.fill(0);
  injectedCount = 0;
  fired = false;
  partialPending = false;
  failing = false;
  openedName.clear();
  openedAction = nullptr;
  detail::active = true;
}

void afterOpen(const std::string& name, long nth, void (*action)()) {
  // Must come first, as countOnly clears the name and action set below.
  countOnly();
  openedName = name;
  openedNth = nth;
  openedCount = 0;
  openedAction = action;
}

void disarm() {
  detail::active = false;
  openedName.clear();
  openedAction = nullptr;
  failing = false;
  partialPending = false;
}

long calls(Call call) {
  return counts[index(call)];
}

long injected() {
  return injectedCount;
}

bool detail::shouldFail(Call call, int& error, bool& partial) {
  // Counted before any decision, so calls are numbered even when none is to fail.
  const long n = ++counts[index(call)];
  partial = false;
  if (!failing || call != plan.call)
    return false;
  if (partialPending) {
    // The write after the short one meets the full disk.
    partialPending = false;
    error = plan.error;
    return true;
  }
  // With nth = 2, call 2 is due and sets fired; call 3 then fails under fromThenOn but not under
  // once.
  const bool due = n == plan.nth || (fired && plan.repeat == Repeat::fromThenOn);
  if (!due || (fired && plan.repeat == Repeat::once))
    return false;
  fired = true;
  ++injectedCount;
  error = plan.error;
  // Limits the short write to the Nth call; later failures under fromThenOn write nothing.
  if (plan.partialWrite && call == Call::write && n == plan.nth) {
    partial = true;
    partialPending = true;
  }
  return true;
}

void detail::opened(const std::string& path) {
  if (openedName.empty() || path.size() < openedName.size() ||
      path.compare(path.size() - openedName.size(), openedName.size(), openedName) != 0)
    return;
  const size_t start = path.size() - openedName.size();
  // The name must fill the whole last part of the path: "a.dat" matches "x/a.dat" but not
  // "x/ba.dat".
  if (start > 0 && path[start - 1] != '/')
    return;
  if (++openedCount != openedNth || openedAction == nullptr)
    return;
  void (*action)() = openedAction;
  // Cleared before the call so that an afterOpen made inside the action is not wiped when it
  // returns.
  openedAction = nullptr;
  action();
}

}  // namespace platform::faults
