// Whole programs from the outside: wall time and peak memory of headless runs,
// and what their traces say about timing.
//
//   bench_proc time [--runs N] [--item I] [--measure TEXT] [--target-ms X]
//                   [--memory-measure TEXT] [--target-mb Y] [--expect-code C] -- CMD ARGS...
//   bench_proc tune TRACE    the title tune as the window trace timed it
//   bench_proc quiz TRACE    the virtual length of a headless test
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_report.h"

namespace {

using bench::Clock;

// One run of a command: wall time from the fork to its end, and its peak
// resident memory as the kernel counted it.
struct RunResult {
  // Wall time starts just before the fork, so process creation and exec count as part of it.
  double wallMs = 0;
  long maxRssKb = 0;
  // After the wait this is 0 to 255 for a normal exit, or 128 plus the signal number for a killed
  // command.
  int exitCode = -1;
};

// Runs the command once and blocks until it ends. A fork or wait that fails ends the whole bench
// with 1, so a returned result always comes from a finished child.
RunResult runOnce(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  // The pointers borrow from `command`, which must stay alive and unchanged until the exec. The
  // cast only satisfies execv's signature; execv does not write to the strings.
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  RunResult result;
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only the child gets here. Its output goes to /dev/null to keep the bench's own rows clean.
    // execv does no PATH search, so the command needs a path. If it fails, _exit leaves the stdio
    // buffers copied from the parent unflushed, and the parent sees code 127.
    const int quiet = ::open("/dev/null", O_RDWR);
    ::dup2(quiet, 0);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 hands back the usage of this one child; RUSAGE_CHILDREN would give the largest peak of
  // all children so far, hiding a smaller later run.
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) {
    std::perror("bench_proc: running the command");
    std::exit(1);
  }
  result.wallMs = bench::millisBetween(start, Clock::now());
  result.maxRssKb = usage.ru_maxrss;
  // An exit with 3 gives 3; a death by signal 11 gives 139.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Returns 2 for bad arguments and 1 when a run ends with the wrong code. A missed target shows
// only in the row's verdict and still returns 0.
int timeCommand(int argc, char** argv) {
  int runs = 5;
  std::string item = "-", measure = "run", memoryMeasure;
  // Negative means no target: the figure is printed without a verdict. Zero is a real target.
  double targetMs = -1, targetMb = -1;
  int expectCode = 0;
  int at = 2;
  // Options come in name and value pairs, hence the step of two; "--" ends them and what follows
  // belongs to the command.
  for (; at < argc && std::strcmp(argv[at], "--") != 0; at += 2) {
    if (at + 1 >= argc) {
      std::fprintf(stderr, "bench_proc time: %s needs a value\n", argv[at]);
      return 2;
    }
    const std::string option = argv[at], value = argv[at + 1];
    if (option == "--runs")
      runs = std::atoi(value.c_str());
    else if (option == "--item")
      item = value;
    else if (option == "--measure")
      measure = value;
    else if (option == "--target-ms")
      targetMs = std::atof(value.c_str());
    else if (option == "--memory-measure")
      memoryMeasure = value;
    else if (option == "--target-mb")
      targetMb = std::atof(value.c_str());
    else if (option == "--expect-code")
      expectCode = std::atoi(value.c_str());
    else {
      std::fprintf(stderr, "bench_proc time: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  std::vector<std::string> command(argv + at + 1, argv + argc);
  if (command.empty()) {
    std::fprintf(stderr, "bench_proc time: no command\n");
    return 2;
  }
  std::vector<double> walls;
  long maxRssKb = 0;
  for (int r = 0; r < runs; ++r) {
    const RunResult result = runOnce(command);
    // One unexpected code stops everything before any row is printed, so timings of a failing
    // program are not reported. This also catches the 127 of a failed exec, unless 127 is
    // expected.
    if (result.exitCode != expectCode) {
      std::fprintf(stderr, "bench_proc: %s ended with %d, expected %d\n", command[0].c_str(),
                   result.exitCode, expectCode);
      return 1;
    }
    walls.push_back(result.wallMs);
    // Memory is judged by the worst run, time by the median.
    if (result.maxRssKb > maxRssKb)
      maxRssKb = result.maxRssKb;
  }
  const double medianMs = bench::median(walls);
  if (targetMs >= 0) {
    bench::row(item, measure, bench::medianAndMax(walls, "ms"),
               "<= " + bench::format("%g", targetMs) + " ms", bench::verdict(medianMs <= targetMs));
  } else {
    bench::row(item, measure, bench::medianAndMax(walls, "ms"), "", "-");
  }
  if (!memoryMeasure.empty()) {
    // Linux reports the peak in KB, so 20480 becomes 20.00 MB.
    const double mb = static_cast<double>(maxRssKb) / 1024.0;
    bench::row(item, memoryMeasure, bench::format("%.2f MB", mb),
               targetMb >= 0 ? "<= " + bench::format("%g", targetMb) + " MB" : "",
               targetMb >= 0 ? bench::verdict(mb <= targetMb) : "-");
  }
  return 0;
}

// The few fields of a trace line that the analysis needs.
struct Event {
  long t = -1;
  std::string ev;
  long value = 0;  // hz of a tone, code of a key or of the exit
};

// Finds the first `"name":` in the line and reads the number right after it: "hz" in
// {"t":1500,"ev":"tone","hz":392} gives 392. A missing field gives -1; there is no real JSON
// parsing, so a space before the colon would hide the field.
long numberField(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = line.find(key);
  return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + key.size(), nullptr, 10);
}

// Keeps the events in file order, which both analyses rely on. Lines without an "ev" field are
// skipped, and an unreadable file ends the program.
std::vector<Event> readTrace(const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "bench_proc: cannot read the trace %s\n", path);
    std::exit(1);
  }
  std::vector<Event> events;
  std::string line;
  while (std::getline(in, line)) {
    Event event;
    event.t = numberField(line, "t");
    const size_t ev = line.find("\"ev\":\"");
    if (ev == std::string::npos)
      continue;
    // 6 is the length of `"ev":"`. If the closing quote is missing, substr takes the rest of the
    // line.
    const size_t start = ev + 6;
    event.ev = line.substr(start, line.find('"', start) - start);
    // Other events keep the value 0. A tone without "hz" gets -1, which the tune analysis takes
    // neither for a note nor for silence.
    if (event.ev == "tone")
      event.value = numberField(line, "hz");
    else if (event.ev == "key" || event.ev == "exit")
      event.value = numberField(line, "code");
    events.push_back(event);
  }
  return events;
}

// These lengths match TUNE in pauses_bench.cpp and add up to TUNE_MS; change them together.
constexpr long TUNE_NOTES = 32;
constexpr long TUNE_MS = 17236;
const long TUNE_LENGTHS[TUNE_NOTES] = {540, 272, 272,  540, 540, 808,  272, 1080, 540, 272, 272,
                                       272, 272, 272,  808, 272, 1080, 540, 272,  272, 540, 540,
                                       808, 272, 1080, 272, 272, 272,  272, 540,  540, 2360};

int tuneFromTrace(const char* path) {
  std::vector<long> starts;
  long end = -1, firstPause = -1;
  for (const Event& e : readTrace(path)) {
    // With exactly one note started, this is the first pause inside the first note; later ones are
    // ignored.
    if (e.ev == "pause" && starts.size() == 1 && firstPause < 0)
      firstPause = e.t;
    if (e.ev != "tone")
      continue;
    // A tone above 0 Hz starts a note and 0 Hz is silence. Silences between notes are passed over;
    // the first one after the 32nd start ends the tune, and tones after that start are not
    // counted.
    if (e.value > 0 && static_cast<long>(starts.size()) < TUNE_NOTES)
      starts.push_back(e.t);
    else if (e.value == 0 && static_cast<long>(starts.size()) == TUNE_NOTES && end < 0)
      end = e.t;
  }
  if (static_cast<long>(starts.size()) != TUNE_NOTES || end < 0) {
    std::fprintf(stderr, "bench_proc: the trace holds %zu notes, not a whole tune\n",
                 starts.size());
    return 1;
  }
  // The schedule runs from the first note and is never reset, so delays add up. Starts at 0, 543
  // and 814 against 0, 540 and 812 are 0, 3 and 2 ms late: latest is 3, with one late note.
  long scheduled = starts[0], latest = 0, lateNotes = 0;
  for (long k = 0; k < TUNE_NOTES; ++k) {
    const long late = starts[static_cast<size_t>(k)] - scheduled;
    latest = std::max(latest, late);
    if (late > 2)
      ++lateNotes;
    scheduled += TUNE_LENGTHS[k];
  }
  const long length = end - starts[0];
  bench::row(
      "2", "TIBREN title tune in the window, by the trace (whole ms): length",
      std::to_string(length) + " ms (" + bench::format("%+.0f", double(length - TUNE_MS)) + ")",
      "17,236 +- 2 ms", bench::verdict(length >= TUNE_MS - 2 && length <= TUNE_MS + 2));
  bench::row(
      "2", "  latest note start, by the trace",
      std::to_string(latest) + " ms (" + std::to_string(lateNotes) + " of 32 more than 2 ms late)",
      "<= 2 ms", bench::verdict(latest <= 2));
  // Here each note is measured alone, from its start to the next, so an earlier delay does not
  // carry over: the same starts give +3 and -1. Starting both at 0 keeps the printed "+" right
  // even if every note was short.
  long shortest = 0, longest = 0;
  for (long k = 0; k < TUNE_NOTES; ++k) {
    // The last note has no successor and runs to the closing silence.
    const long next = k + 1 < TUNE_NOTES ? starts[static_cast<size_t>(k + 1)] : end;
    const long off = next - starts[static_cast<size_t>(k)] - TUNE_LENGTHS[k];
    shortest = std::min(shortest, off);
    longest = std::max(longest, off);
  }
  bench::row("2", "  each note's length against its own",
             "from " + std::to_string(shortest) + " to +" + std::to_string(longest) +
                 " ms (the first: " + std::to_string(starts[1] - starts[0]) + " of 540 ms)",
             "", "-");
  bench::row("2", "  first tone to the start of its pause (opening the audio device)",
             std::to_string(firstPause - starts[0]) + " ms", "", "-");
  return 0;
}

int quizFromTrace(const char* path) {
  long answers = 0, end = -1, code = -1;
  for (const Event& e : readTrace(path)) {
    // The key's code is compared with the character '1', so only presses of that key count as
    // answers.
    if (e.ev == "key" && e.value == '1')
      ++answers;
    if (e.ev == "exit") {
      end = e.t;
      code = e.value;
    }
  }
  // No exit event leaves end at -1; a nonzero exit code is refused as well, since the length of a
  // broken run would mean nothing.
  if (end < 0 || code != 0) {
    std::fprintf(stderr, "bench_proc: the test run did not end normally\n");
    return 1;
  }
  // Trace times are in ms, so 5,400,000 gives 1.50 h.
  const double hours = static_cast<double>(end) / 3600000.0;
  bench::row("6", "  its length on the virtual clock (" + std::to_string(answers) + " answers)",
             bench::format("%.2f h", hours), "", "-");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "time")
    return timeCommand(argc, argv);
  // tune and quiz take exactly one trace; any other count falls through to the usage text and code
  // 2.
  if (command == "tune" && argc == 3)
    return tuneFromTrace(argv[2]);
  if (command == "quiz" && argc == 3)
    return quizFromTrace(argv[2]);
  std::fprintf(stderr, "usage: %s time [options] -- CMD ARGS... | tune TRACE | quiz TRACE\n",
               argv[0]);
  return 2;
}
