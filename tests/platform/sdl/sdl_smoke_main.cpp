// A tiny program on the real backend: the shared start-up, a line and a text,
// one key, a normal end. Run under SDL's dummy drivers by the tests.
#include "common/screen.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/program_end.h"

namespace {

int smokeMain() {
  try {
    common::openGraphicsScreen();
    platform::drawLine(10, 10, 300, 190);
    platform::outTextXY(20, 100, "Press a key");
    platform::readKey();
    common::closeGraphicsScreen();
    return 0;
  } catch (const platform::ProgramEnd& end) {
    return end.code;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return platform::runProgram("SMOKE", smokeMain, argc, argv);
}
