/*
 * Starts programs as child processes and turns their wait status into an exit code or a signal. A
 * child is started first, then polled, waited for up to a limit, or killed. The kernel hands out
 * an ended child's status once, so whoever reaps it must not wait for it again. Times come from
 * the steady clock, so setting the system's date doesn't move a limit.
 */
#include "tests/reliability/process_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace reliability {

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sleepMicroseconds(long microseconds) {
  // nanosleep writes the time left back into pause, so a signal doesn't restart the whole sleep.
  // 2000 gives 0 s and 2000000 ns.
  timespec pause{microseconds / 1000000, (microseconds % 1000000) * 1000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

Child startProgram(const std::string& binary, const std::vector<std::string>& arguments,
                   const std::string& folder, const std::string& logFile, int input) {
  // argv points into these strings, so the list must be complete before the pointers are taken.
  std::vector<std::string> all{binary};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Opened before chdir, so a relative log path counts from the caller's folder, while a
    // relative binary is looked up from the new one.
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int none = input >= 0 ? input : ::open("/dev/null", O_RDONLY);
    if (log < 0 || none < 0 || chdir(folder.c_str()) != 0)
      _exit(126);
    dup2(none, 0);
    dup2(log, 1);
    dup2(log, 2);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  return Child{pid};
}

namespace {

Ending ended(int status, double started) {
  Ending ending;
  ending.seconds = secondsNow() - started;
  if (WIFSIGNALED(status)) {
    ending.signalled = true;
    ending.signal = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    ending.exitCode = WEXITSTATUS(status);
  }
  return ending;
}

}  // namespace

Ending waitFor(Child child, double limitSeconds) {
  const double started = secondsNow();
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid)
      return ended(status, started);
    if (secondsNow() - started > limitSeconds) {
      Ending ending = killNow(child);
      ending.timedOut = true;
      return ending;
    }
    sleepMicroseconds(2000);
  }
}

bool hasEnded(Child& child, Ending& ending) {
  if (child.pid < 0)
    return true;
  int status = 0;
  if (waitpid(child.pid, &status, WNOHANG) != child.pid)
    return false;
  ending = ended(status, secondsNow());
  // A reaped pid can be reused; -1 keeps a later killNow from signalling another process.
  child.pid = -1;
  return true;
}

Ending killNow(Child child) {
  const double started = secondsNow();
  if (child.pid < 0)
    return Ending{};
  kill(child.pid, SIGKILL);
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ended(status, started);
}

}  // namespace reliability
