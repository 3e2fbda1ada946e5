// Faults of the record files armed for one scope: disarmed however the scope
// ends, so that a failing check leaves none armed for the next test.
#pragma once

#include <cerrno>

#include "platform/internal/fault_injection.h"

namespace testsupport {

class ArmedFaults {
 public:
  explicit ArmedFaults(const platform::faults::Plan& plan) { platform::faults::arm(plan); }
  ~ArmedFaults() { platform::faults::disarm(); }
  ArmedFaults(const ArmedFaults&) = delete;
  ArmedFaults& operator=(const ArmedFaults&) = delete;
};

// The first `goodReads` records read come whole, every later one fails as a
// failing disk does.
inline platform::faults::Plan readsFailAfter(long goodReads) {
  return {platform::faults::Call::read, goodReads + 1, platform::faults::Repeat::fromThenOn, EIO};
}

}  // namespace testsupport
