// Started by window_library_test: opens the graphics in the backend its options
// choose and tells, on one console line, what opening gave and whether SDL is
// mapped into the process by then.
#include <fstream>
#include <string>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/platform.h"

namespace {

bool sdlMapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("libSDL2") != std::string::npos)
      return true;
  }
  return false;
}

int probeMain() {
  std::string message;
  const int opened = platform::openGraphics(message);
  platform::consoleLine("opened " + std::to_string(opened) + ", SDL " +
                        (sdlMapped() ? "mapped" : "not mapped") + ", message: " + message);
  if (opened != 0)
    return 1;
  platform::closeGraphics();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return platform::runProgram("PROBE", probeMain, argc, argv);
}
