// Ending the program unwinds to the program's entry function: every way out
// (Q, a start-up failure, a run-time error, keys used up, window closed) throws
// ProgramEnd, which the entry function turns into its exit code.
#pragma once

namespace platform {

struct ProgramEnd {
  int code;
};

[[noreturn]] void endProgram(int code);

// The run-time error report: the console line "Runtime error N", exit code N.
[[noreturn]] void runtimeError(int code);

}  // namespace platform
