// The data tool's exit codes, which every command returns.
#pragma once

namespace cardtool {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FINDINGS = 1;      // check found something
constexpr int EXIT_BAD_INPUT = 2;     // a bad command line, file or source
constexpr int EXIT_CANNOT_WRITE = 3;  // a file or standard output could not be written

}  // namespace cardtool
