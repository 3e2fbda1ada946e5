#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/backend/machine.h"
#include "platform/backends/sdl/install_paths.h"
#include "platform/backends/sdl/sdl_backend.h"
#include "platform/backends/sdl/window_settings.h"
#include "platform/platform.h"
#include "platform/storage/output_file.h"

namespace platform {

namespace {

std::string commandName(const char* programName, int argc, char** argv) {
  // An argv[0] of /opt/bin/cards gives cards; programName stands in when argv[0] is missing.
  std::string name = argc > 0 && argv[0] ? argv[0] : programName;
  size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Paths in the options mean what they meant where the command was typed, also
// when the program then works in another folder.
void anchorPaths(MachineOptions& options) {
  for (std::string* path : {&options.traceFile, &options.snapshotDir, &options.screenshotDir}) {
    // An empty path stays empty: runProgram reads an empty screenshotDir as the request for the
    // pictures folder.
    if (!path->empty())
      *path = std::filesystem::absolute(*path).string();
  }
}

}  // namespace

int runProgram(const char* programName, int (*entry)(), int argc, char** argv, const char* about,
               const ProgramOptions* own) {
  MachineOptions options;
  options.programOptions = own;
  bool headless = false;
  std::string error;
  const std::string command = commandName(programName, argc, argv);
  options.programName = programName;
  if (!parseOptions(argc, argv, options, headless, error)) {
    std::fprintf(stderr, "%s: %s\n", command.c_str(), error.c_str());
    std::fprintf(stderr, "Try '%s --help' for more.\n", command.c_str());
    return 2;
  }
  if (options.help || options.version) {
    std::fputs(options.help ? helpText(command, programName, about ? about : "", own).c_str()
                            : versionLine(command).c_str(),
               stdout);
    // A full disk or a closed pipe behind standard output is said, not a quiet 0.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "%s: cannot write to standard output (%s)\n", command.c_str(),
                   std::strerror(errno));
      return 1;
    }
    return 0;
  }
  // A trace asked for and not to be had ends the run before anything is done.
  if (!options.traceFile.empty()) {
    options.traceFd = openOutputStream(options.traceFile, error);
    if (options.traceFd < 0) {
      std::fprintf(stderr, "%s: --trace %s\n", command.c_str(), error.c_str());
      return 2;
    }
  }
  // Refused before anything is done, not at the first Ctrl+F5, when it is too
  // late to choose another.
  if (!options.screenshotDir.empty()) {
    options.screenshotDir = std::filesystem::absolute(options.screenshotDir).string();
    if (!usableScreenshotFolder(options.screenshotDir, error)) {
      std::fprintf(stderr, "%s: --screenshots %s: %s\n", command.c_str(),
                   options.screenshotDir.c_str(), error.c_str());
      return 2;
    }
  }
  if (!options.folder.empty() || options.userFolder || options.courseFolder) {
    anchorPaths(options);
    // The user's folders are given what they lack of the installed files.
    const std::string folder = options.userFolder     ? userDataFolder()
                               : options.courseFolder ? userCourseFolder()
                                                      : options.folder;
    const std::string seedFrom = options.userFolder     ? starterDataFolder()
                                 : options.courseFolder ? courseDataFolder()
                                                        : "";
    if (options.courseFolder && seedFrom.empty()) {
      std::fprintf(stderr, "%s: --course: this installation has no ready course\n",
                   command.c_str());
      return 2;
    }
    if (folder.empty() || !enterFolder(folder, seedFrom, error)) {
      std::fprintf(stderr, "%s: %s\n", command.c_str(),
                   folder.empty() ? "no user data folder: set HOME" : error.c_str());
      return 2;
    }
  }
  if (options.screenshotDir.empty())
    options.screenshotDir = picturesFolder();
  std::unique_ptr<Backend> backend =
      headless ? makeHeadlessBackend(options)
               : makeSdlBackend(options, applyWindowChoice(loadProgramWindowSettings(programName),
                                                           options.windowChoice));
  installMachine(std::move(backend), options);
  int code = runOnMachine(entry);
  uninstallMachine();
  return code;
}

}  // namespace platform
