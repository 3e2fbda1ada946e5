// Starting a program: the options of the platform layer (--headless, --keys,
// --keys-file, --keys-stdin, --seed, --trace, --snapshots, the window's and the
// folders' options, --help, --version) are taken here and never reach the
// program logic.
#pragma once

#include <string>

namespace platform {

// Runs `entry` in the backend the options choose (the SDL window by default)
// and returns the exit code for main(). `about` is the first paragraph of
// --help: what the program is.
int runProgram(const char* programName, int (*entry)(), int argc, char** argv,
               const char* about = nullptr);

// The usage line (with its newline), the whole of --help and of --version, for
// the program `programName` ("TIBREN") started as `command` ("tibren").
std::string usageLine(const std::string& command, const std::string& programName);
std::string helpText(const std::string& command, const std::string& programName,
                     const std::string& about);
std::string versionLine(const std::string& command);
// Where to report a fault (the last line of --help).
std::string bugReportLine();

}  // namespace platform
