// The window library is loaded only when a window opens: a headless run never
// maps SDL, and a program whose library is missing or damaged reports that
// its window cannot open instead of failing to start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct ProbeRun {
  int code = -1;
  std::string out;
};

ProbeRun runProbe(const std::string& command) {
  ProbeRun result;
  // SDL's libraries keep some memory to the end: no leak report for them.
  const std::string full =
      "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$PWD/config "
      "ASAN_OPTIONS=detect_leaks=0 " +
      command + " 2>&1";
  FILE* pipe = ::popen(full.c_str(), "r");
  if (pipe == nullptr)
    return result;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) result.out += buffer;
  const int status = ::pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(WindowLibrary, LoadedOnlyForAWindowAndItsAbsenceReported) {
  testsupport::TempDir dir;
  const fs::path built = PROBE_PATH;
  const std::string library = std::string("/") + WINDOW_LIBRARY_NAME;
  fs::create_directory("alone");
  fs::copy_file(built, "alone/probe");
  fs::create_directory("damaged");
  fs::copy_file(built, "damaged/probe");
  testsupport::writeFileBytes("damaged" + library, {'n', 'o', 't', ' ', 'E', 'L', 'F'});
  const std::string here = fs::current_path().string();

  struct Case {
    std::string command;
    int code;
    std::string line;  // what the probe's console line starts with
  };
  const Case cases[] = {
      {built.string() + " --headless", 0, "opened 0, SDL not mapped, message: \n"},
      {built.string(), 0, "opened 0, SDL mapped, message: \n"},
      {"alone/probe --headless", 0, "opened 0, SDL not mapped, message: \n"},
      {"alone/probe", 1,
       "opened -1, SDL not mapped, message: the window library cannot be loaded: " + here +
           "/alone" + library + ": "},
      {"damaged/probe", 1,
       "opened -1, SDL not mapped, message: the window library cannot be loaded: " + here +
           "/damaged" + library + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const ProbeRun result = runProbe(c.command);
    EXPECT_EQ(result.code, c.code) << result.out;
    EXPECT_EQ(result.out.substr(0, c.line.size()), c.line);
  }
}

}  // namespace
