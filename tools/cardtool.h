// The data tool: inspect, check, build and convert the suite's data files.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cardtool {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FINDINGS = 1;      // check found something
constexpr int EXIT_BAD_INPUT = 2;     // a bad command line, file or source
constexpr int EXIT_CANNOT_WRITE = 3;  // a file or standard output could not be written

// Runs one command (the words after the program name). The files are those of
// the current directory or paths; the readable output goes to `out`, messages
// to `err`. Returns the exit code.
int runCardtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cardtool
