// A program linked with the headless machine only, no SDL: the same entry
// function as the real binary, started the way runProgram starts it with
// --headless. Beside the real binary it shows what loading the window
// backend's libraries costs a headless run.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/backend/machine.h"

#if defined(BENCH_TIBREN)
#include "trainer/tibren.h"
#include "trainer/tibren_options.h"
#define BENCH_ENTRY tibrenMain
#define BENCH_NAME "TIBREN"
#define BENCH_OWN_OPTIONS &trainer::tibrenOptionList()
#elif defined(BENCH_MELDOR)
#include "lesson_editor/meldor.h"
#define BENCH_ENTRY meldorMain
#define BENCH_NAME "MELDOR"
#else
#include "char_editor/fendu.h"
#define BENCH_ENTRY fenduMain
#define BENCH_NAME "FENDU"
#endif
#ifndef BENCH_OWN_OPTIONS
#define BENCH_OWN_OPTIONS nullptr
#endif

int main(int argc, char** argv) {
  platform::MachineOptions options;
  bool headless = false;
  std::string error;
  options.programName = BENCH_NAME;
  options.programOptions = BENCH_OWN_OPTIONS;
  if (!platform::parseOptions(argc, argv, options, headless, error) || !headless) {
    std::fprintf(stderr, "%s\n", error.empty() ? "this build runs --headless only" : error.c_str());
    return 2;
  }
  platform::installMachine(platform::makeHeadlessBackend(options), options);
  const int code = platform::runOnMachine(BENCH_ENTRY);
  platform::uninstallMachine();
  return code;
}
