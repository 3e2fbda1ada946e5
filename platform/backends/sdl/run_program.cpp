#include <cstdio>
#include <memory>
#include <string>

#include "platform/backends/sdl/sdl_backend.h"
#include "platform/machine.h"
#include "platform/platform.h"

namespace platform {

namespace {

std::string commandName(const char* programName, int argc, char** argv) {
  std::string name = argc > 0 && argv[0] ? argv[0] : programName;
  size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

int runProgram(const char* programName, int (*entry)(), int argc, char** argv) {
  MachineOptions options;
  bool headless = false;
  std::string error;
  if (!parseOptions(argc, argv, options, headless, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: %s [--headless] [--keys KEYS] [--keys-file FILE] [--keys-stdin] "
                 "[--seed N] [--trace FILE] [--snapshots DIR]\n",
                 commandName(programName, argc, argv).c_str());
    return 2;
  }
  options.programName = programName;
  std::unique_ptr<Backend> backend =
      headless ? makeHeadlessBackend(options) : makeSdlBackend(options);
  installMachine(std::move(backend), options);
  int code = runOnMachine(entry);
  uninstallMachine();
  return code;
}

}  // namespace platform
