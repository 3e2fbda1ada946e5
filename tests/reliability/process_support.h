// The real program binaries run as processes in a folder of their own: started
// headless with a key file, waited for with a bound on real time, or killed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace reliability {

struct Child {
  pid_t pid = -1;
};

// Starts `binary` with these arguments in `folder`, standard output and error
// into `logFile` (appended), standard input from `input` (a descriptor of the
// caller's, such as a pipe's reading end; /dev/null when -1).
Child startProgram(const std::string& binary, const std::vector<std::string>& arguments,
                   const std::string& folder, const std::string& logFile, int input = -1);

struct Ending {
  bool timedOut = false;  // then it was killed
  bool signalled = false;
  int signal = 0;
  int exitCode = -1;
  double seconds = 0;
};

// Waits for the child at most `limitSeconds`, then kills it.
Ending waitFor(Child child, double limitSeconds);
// Sends SIGKILL and reaps the child (one that has ended already is only reaped).
Ending killNow(Child child);
// True when the child has ended; it is then reaped and `ending` tells how.
bool hasEnded(Child& child, Ending& ending);

// Sleeps this many microseconds of real time.
void sleepMicroseconds(long microseconds);
double secondsNow();

}  // namespace reliability
