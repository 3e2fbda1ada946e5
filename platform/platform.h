// Starting a program: the options of the platform layer (--headless, --keys,
// --keys-file, --keys-stdin, --seed, --trace, --snapshots, the window's and the
// folders' options, --help, --version) are taken here and never reach the
// program logic; the program's own options (program_options.h) are parsed
// with them and kept for it.
#pragma once

#include <string>

namespace platform {

struct ProgramOptions;

// Runs `entry` in the backend the options choose (the SDL window by default)
// and returns the exit code for main(). `about` is the first paragraph of
// --help: what the program is; `own`, the program's own options
// (program_options.h), taken with the platform's.
int runProgram(const char* programName, int (*entry)(), int argc, char** argv,
               const char* about = nullptr, const ProgramOptions* own = nullptr);

// The usage line (with its newline), the whole of --help and of --version, for
// the program `programName` ("TIBREN") started as `command` ("tibren"), with
// its own options `own`.
std::string usageLine(const std::string& command, const std::string& programName,
                      const ProgramOptions* own = nullptr);
std::string helpText(const std::string& command, const std::string& programName,
                     const std::string& about, const ProgramOptions* own = nullptr);
std::string versionLine(const std::string& command);
// Where to report a fault (the last line of --help).
std::string bugReportLine();

}  // namespace platform
