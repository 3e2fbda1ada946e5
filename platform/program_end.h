// Ending the program early: every way out but the normal one (a start-up
// failure, a run-time error, keys used up, window closed) throws ProgramEnd,
// which unwinds past the program's entry function to runOnMachine, the one
// place that turns it into the exit code. A normal end returns 0 from the entry
// function.
#pragma once

#include "platform/storage/io_result.h"

namespace platform {

struct ProgramEnd {
  int code;
};

[[noreturn]] void endProgram(int code);

// The run-time error report: the console line "Runtime error N", exit code N.
[[noreturn]] void runtimeError(int code);
[[noreturn]] inline void runtimeError(IoResult result) {
  runtimeError(ioCode(result));
}

}  // namespace platform
