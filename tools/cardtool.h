// The data tool: inspect, check, build and convert the suite's data files.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/exit_codes.h"

namespace cardtool {

// Runs one command (the words after the program name). The files are those of
// the current directory or paths; the readable output goes to `out`, messages
// to `err`. Returns the exit code.
int runCardtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cardtool
