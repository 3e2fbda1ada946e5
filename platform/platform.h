// Starting a program: the options of the platform layer (--headless, --keys,
// --keys-file, --keys-stdin, --seed, --trace, --snapshots) are taken here and
// never reach the program logic.
#pragma once

namespace platform {

// Runs `entry` in the backend the options choose (the SDL window by default)
// and returns the exit code for main().
int runProgram(const char* programName, int (*entry)(), int argc, char** argv);

}  // namespace platform
