// A headless machine with a program's session set up as start-up leaves it
// (graphics open, default settings applied, blankCell taken), for calling the
// shared screen and entry helpers directly.
#pragma once

#include <string>
#include <vector>

#include "common/screen.h"
#include "common/session.h"
#include "common/settings.h"
#include "platform/backends/headless/headless.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "tests/support/trace.h"

namespace testsupport {

struct SessionFixture {
  platform::HeadlessMachine machine;
  common::Session session;

  explicit SessionFixture(common::ProgramId program, uint8_t soundOn = 1) {
    common::openGraphicsScreen();
    session.program = program;
    session.settings = common::defaultSettings(program);
    session.settings.soundOn = soundOn;
    common::applyDisplaySettings(session.settings);
    platform::setViewport(0, 0, 319, 199, true);
    platform::getImage(1, 1, 8, 10, session.blankCell);
    machine.clearEvents();
  }

  std::vector<platform::TraceEvent> eventsOf(platform::TraceKind kind) const {
    return traceOf(machine).eventsOf(kind);
  }

  // The texts drawn, in order.
  std::vector<std::string> texts() const { return traceOf(machine).texts(); }

  testing::AssertionResult allPixels(int x1, int y1, int x2, int y2, uint8_t value) const {
    return testsupport::allPixels(machine, x1, y1, x2, y2, value);
  }
};

}  // namespace testsupport
