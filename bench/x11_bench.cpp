// The programs in their window, watched from outside as an X client: the time
// from exec to the first frame of the title screen, the CPU a program uses
// while it waits at its main menu, the time from a key event to the frame that
// answers it, and the peak memory. Frames are seen through the Damage extension
// (the X server reports each present), keys are sent through XTEST.
//
//   bench_x11 startup [--runs N] [--item I] [--measure TEXT] [--target-ms X]
//                     [--env K=V]... -- CMD ARGS...
//   bench_x11 session --trace FILE --menu-waits N [--label TEXT] [--idle-measure TEXT]
//                     [--idle-ms MS] [--settle-ms MS] [--presses N] [--key-measure TEXT]
//                     [--memory-measure TEXT] [--target-mb Y] [--comparison 1]
//                     [--env K=V]... -- CMD ARGS...
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_report.h"

namespace {

using bench::Clock;

int ignoreXErrors(Display*, XErrorEvent*) {
  return 0;  // a window may vanish or not be viewable yet; the next event tells
}

struct Options {
  int runs = 5;
  std::string item = "-";
  std::string measure = "start-up";
  double targetMs = -1;
  std::vector<std::string> env;
  std::string trace;
  int menuWaits = 1;
  std::string label = "program";
  std::string idleMeasure;
  int idleMs = 10000;
  int settleMs = 250;
  int presses = 0;
  std::string keyMeasure;
  std::string memoryMeasure;
  double targetMb = -1;
  bool comparison = false;  // a configuration beside the default: figures without a verdict
  std::vector<std::string> command;
};

bool parseOptions(int argc, char** argv, Options& o) {
  int at = 2;
  for (; at < argc && std::strcmp(argv[at], "--") != 0; at += 2) {
    if (at + 1 >= argc)
      return false;
    const std::string option = argv[at], value = argv[at + 1];
    if (option == "--runs")
      o.runs = std::atoi(value.c_str());
    else if (option == "--item")
      o.item = value;
    else if (option == "--measure")
      o.measure = value;
    else if (option == "--target-ms")
      o.targetMs = std::atof(value.c_str());
    else if (option == "--env")
      o.env.push_back(value);
    else if (option == "--trace")
      o.trace = value;
    else if (option == "--menu-waits")
      o.menuWaits = std::atoi(value.c_str());
    else if (option == "--label")
      o.label = value;
    else if (option == "--idle-measure")
      o.idleMeasure = value;
    else if (option == "--idle-ms")
      o.idleMs = std::atoi(value.c_str());
    else if (option == "--settle-ms")
      o.settleMs = std::atoi(value.c_str());
    else if (option == "--presses")
      o.presses = std::atoi(value.c_str());
    else if (option == "--key-measure")
      o.keyMeasure = value;
    else if (option == "--memory-measure")
      o.memoryMeasure = value;
    else if (option == "--target-mb")
      o.targetMb = std::atof(value.c_str());
    else if (option == "--comparison")
      o.comparison = value == "1";
    else {
      std::fprintf(stderr, "bench_x11: unknown option %s\n", option.c_str());
      return false;
    }
  }
  o.command.assign(argv + std::min(at + 1, argc), argv + argc);
  return !o.command.empty();
}

pid_t launch(const Options& o) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const std::string& setting : o.env) {
      const size_t eq = setting.find('=');
      if (eq != std::string::npos)
        ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    const int quiet = ::open("/dev/null", O_RDWR);
    ::dup2(quiet, 0);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    std::vector<char*> argv;
    for (const std::string& arg : o.command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) {
    std::perror("bench_x11: fork");
    std::exit(1);
  }
  return pid;
}

bool alive(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

// SIGTERM is the window being closed for SDL: the program ends at its next wait.
int stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 300; ++i) {
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (got < 0)
      return -1;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return 128 + SIGKILL;
}

// The X side: windows that appear, their frames, and keys sent to them.
class Watcher {
 public:
  Watcher() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
      std::fprintf(stderr, "bench_x11: cannot open the display %s\n",
                   std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(DISPLAY not set)");
      std::exit(1);
    }
    int error = 0, major = 0, minor = 0, xtestEvent = 0;
    if (!XDamageQueryExtension(display_, &damageEvent_, &error) ||
        !XTestQueryExtension(display_, &xtestEvent, &error, &major, &minor)) {
      std::fprintf(stderr, "bench_x11: the X server lacks DAMAGE or XTEST\n");
      std::exit(1);
    }
    XSetErrorHandler(ignoreXErrors);
    root_ = DefaultRootWindow(display_);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    XSync(display_, False);
  }
  ~Watcher() {
    forgetWindows();
    XCloseDisplay(display_);
  }

  void forgetWindows() {
    for (auto& [window, damage] : damages_) XDamageDestroy(display_, damage);
    damages_.clear();
    XSync(display_, False);
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

  // Waits up to timeoutMs for the next frame of a watched window; returns the
  // window, or None on timeout. `when` is the moment the report arrived.
  Window nextFrame(int timeoutMs, Clock::time_point& when) {
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == root_) {
          const Window window = event.xcreatewindow.window;
          damages_[window] = XDamageCreate(display_, window, XDamageReportNonEmpty);
        } else if (event.type == damageEvent_ + XDamageNotify) {
          when = Clock::now();
          const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
          XDamageSubtract(display_, notify->damage, None, None);  // report the next one too
          return notify->drawable;
        }
      }
      const int left = static_cast<int>(bench::millisBetween(Clock::now(), limit));
      if (left <= 0)
        return None;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&fd, 1, std::min(left, 50));
    }
  }

  // The picture in the window, top `rows` rows (0: all), as one string of pixels.
  std::string pixels(Window window, int rows = 0) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
      return "";
    const int height = rows > 0 ? std::min(rows, attributes.height) : attributes.height;
    XImage* image = XGetImage(display_, window, 0, 0, attributes.width, height, AllPlanes, ZPixmap);
    if (!image)
      return "";
    std::string bytes(image->data, static_cast<size_t>(image->bytes_per_line) * image->height);
    // Only the colour bits count; the padding byte may be anything.
    if (image->bits_per_pixel == 32)
      for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 0;
    XDestroyImage(image);
    return bytes;
  }

  static bool uniform(const std::string& pixels) {
    if (pixels.size() < 4)
      return true;
    for (size_t i = 4; i + 4 <= pixels.size(); i += 4)
      if (pixels.compare(i, 4, pixels, 0, 4) != 0)
        return false;
    return true;
  }

  Window programWindow() const {
    Window best = None;
    long bestArea = 0;
    for (const auto& [window, damage] : damages_) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, window, &attributes) &&
          attributes.map_state == IsViewable &&
          static_cast<long>(attributes.width) * attributes.height > bestArea) {
        best = window;
        bestArea = static_cast<long>(attributes.width) * attributes.height;
      }
    }
    return best;
  }

  void focus(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XWarpPointer(display_, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XSync(display_, False);
  }

  void pressKey(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
  }

 private:
  Display* display_ = nullptr;
  Window root_ = None;
  int damageEvent_ = 0;
  std::map<Window, Damage> damages_;
};

// Exec to the first frame whose top band is not one plain colour: the first
// lines of the title border. A blank frame shown when the window opens does
// not count. -1 when none came.
double firstTitleFrame(Watcher& watcher, pid_t pid, Clock::time_point start, Window& window) {
  for (;;) {
    Clock::time_point when;
    const Window framed = watcher.nextFrame(200, when);
    if (framed == None) {
      if (!alive(pid) || bench::millisBetween(start, Clock::now()) > 10000)
        return -1;
      continue;
    }
    if (!Watcher::uniform(watcher.pixels(framed, 48))) {
      window = framed;
      return bench::millisBetween(start, when);
    }
  }
}

int startupCommand(const Options& o) {
  Watcher watcher;
  std::vector<double> times;
  for (int r = 0; r < o.runs; ++r) {
    watcher.forgetWindows();
    const Clock::time_point start = Clock::now();
    const pid_t pid = launch(o);
    Window window = None;
    const double ms = firstTitleFrame(watcher, pid, start, window);
    stop(pid);
    if (ms < 0) {
      std::fprintf(stderr, "bench_x11: %s showed no title frame\n", o.command[0].c_str());
      return 1;
    }
    times.push_back(ms);
  }
  const double medianMs = bench::median(times);
  bench::row(o.item, o.measure, bench::medianAndMax(times, "ms", "%.1f"),
             o.targetMs >= 0 ? "<= " + bench::format("%g", o.targetMs) + " ms" : "",
             o.targetMs >= 0 ? bench::verdict(medianMs <= o.targetMs) : "-");
  return 0;
}

// Counts the key waits in the trace so far.
class TraceFollower {
 public:
  explicit TraceFollower(std::string path) : path_(std::move(path)) {}
  int keyWaits() {
    std::ifstream in(path_);
    if (!in)
      return 0;
    in.seekg(offset_);
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof())
        break;  // a line still being written; read it whole next time
      offset_ += static_cast<std::streamoff>(line.size() + 1);
      if (line.find("\"ev\":\"wait-key\"") != std::string::npos)
        ++waits_;
    }
    return waits_;
  }

 private:
  std::string path_;
  std::streamoff offset_ = 0;
  int waits_ = 0;
};

// CPU time of every thread of the process, in ns, by thread id.
std::map<int, uint64_t> threadCpu(pid_t pid) {
  std::map<int, uint64_t> cpu;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir)
    return cpu;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.')
      continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    uint64_t ns = 0;
    if (in >> ns)
      cpu[std::atoi(entry->d_name)] = ns;
  }
  ::closedir(dir);
  return cpu;
}

// utime + stime of the whole process in clock ticks (threads that ended included).
long processTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t paren = text.rfind(')');
  if (paren == std::string::npos)
    return 0;
  std::istringstream fields(text.substr(paren + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int n = 3; fields >> field; ++n) {
    if (n == 14)
      utime = std::atol(field.c_str());
    if (n == 15) {
      stime = std::atol(field.c_str());
      break;
    }
  }
  return utime + stime;
}

std::string threadName(pid_t pid, int tid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name.empty() ? "(ended)" : name;
}

long statusKb(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name + ":", 0) == 0)
      return std::atol(line.c_str() + name.size() + 1);
  return -1;
}

int sessionCommand(const Options& o) {
  if (o.trace.empty()) {
    std::fprintf(stderr, "bench_x11 session: --trace is needed\n");
    return 2;
  }
  std::remove(o.trace.c_str());
  Watcher watcher;
  TraceFollower trace(o.trace);
  const Clock::time_point start = Clock::now();
  const pid_t pid = launch(o);

  // To the main menu: the program has asked for its menu key.
  Window window = None;
  for (;;) {
    if (!alive(pid)) {
      std::fprintf(stderr, "bench_x11: %s ended before its menu\n", o.label.c_str());
      return 1;
    }
    if (bench::millisBetween(start, Clock::now()) > 90000) {
      std::fprintf(stderr, "bench_x11: %s did not reach its menu\n", o.label.c_str());
      stop(pid);
      return 1;
    }
    Clock::time_point when;
    watcher.nextFrame(5, when);
    if (trace.keyWaits() >= o.menuWaits)
      break;
  }
  // The menu's frame is presented as the wait begins; let it land.
  {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(o.settleMs);
    Clock::time_point when;
    while (Clock::now() < until) watcher.nextFrame(5, when);
  }
  window = watcher.programWindow();

  if (!o.idleMeasure.empty()) {
    std::map<int, uint64_t> first = threadCpu(pid), last = first;
    std::map<int, std::string> names;
    for (const auto& [tid, ns] : first) names[tid] = threadName(pid, tid);
    const long ticksBefore = processTicks(pid);
    const Clock::time_point idleStart = Clock::now();
    int frames = 0;
    while (bench::millisBetween(idleStart, Clock::now()) < o.idleMs) {
      Clock::time_point when;
      if (watcher.nextFrame(100, when) != None)
        ++frames;
      for (const auto& [tid, ns] : threadCpu(pid)) {
        last[tid] = ns;
        if (!names.count(tid))
          names[tid] = threadName(pid, tid);
      }
    }
    const double seconds = bench::millisBetween(idleStart, Clock::now()) / 1000.0;
    const long ticks = processTicks(pid) - ticksBefore;
    uint64_t ns = 0;
    int busiest = 0;
    uint64_t busiestNs = 0;
    for (const auto& [tid, now] : last) {
      const uint64_t used = now - (first.count(tid) ? first[tid] : 0);
      ns += used;
      if (used > busiestNs) {
        busiest = tid;
        busiestNs = used;
      }
    }
    const double cpuMs = static_cast<double>(ns) / 1e6;
    const double percent = cpuMs / (seconds * 1000.0) * 100.0;
    const double tickMs =
        static_cast<double>(ticks) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    bench::row(
        "1", o.idleMeasure,
        bench::format("%.3f %%", percent) + " (" + bench::format("%.2f", cpuMs) + " ms CPU in " +
            bench::format("%.1f", seconds) + " s; ticks " + bench::format("%.0f", tickMs) +
            " ms; " + std::to_string(frames) + " frames" +
            (busiestNs > 0 ? "; most in thread " + names[busiest] + " " +
                                 bench::format("%.2f", static_cast<double>(busiestNs) / 1e6) + " ms"
                           : "") +
            ")",
        o.comparison ? "" : "<= 0.1 %", o.comparison ? "-" : bench::verdict(percent <= 0.1));
  }

  if (o.presses > 0) {
    if (window == None) {
      std::fprintf(stderr, "bench_x11: no window to send keys to\n");
      stop(pid);
      return 1;
    }
    watcher.focus(window);
    {
      const Clock::time_point until = Clock::now() + std::chrono::milliseconds(300);
      Clock::time_point when;
      while (Clock::now() < until) watcher.nextFrame(5, when);
    }
    std::vector<double> latencies;
    int misses = 0;
    for (int n = 0; n < o.presses; ++n) {
      // P opens the information screen; any key brings the menu back.
      const KeySym key = n % 2 == 0 ? XK_p : XK_space;
      const std::string before = watcher.pixels(window);
      const Clock::time_point sent = Clock::now();
      watcher.pressKey(key);
      double latency = -1;
      for (;;) {
        Clock::time_point when;
        const Window framed = watcher.nextFrame(2000, when);
        if (framed == None)
          break;
        if (framed == window && watcher.pixels(window) != before) {
          latency = bench::millisBetween(sent, when);
          break;
        }
      }
      if (latency < 0)
        ++misses;
      else
        latencies.push_back(latency);
      // Let every frame of the answer land before the next key.
      Clock::time_point when;
      while (watcher.nextFrame(300, when) != None) {
      }
    }
    std::string figure = bench::medianAndMax(latencies, "ms");
    if (misses > 0)
      figure += "; " + std::to_string(misses) + " keys got no new frame";
    const bool met = misses == 0 && !latencies.empty() && bench::median(latencies) <= 16.7;
    bench::row("7", o.keyMeasure.empty() ? o.label + " key to frame" : o.keyMeasure, figure,
               o.comparison ? "" : "<= 16.7 ms", o.comparison ? "-" : bench::verdict(met));
  }

  if (!o.memoryMeasure.empty()) {
    const double mb = static_cast<double>(statusKb(pid, "VmHWM")) / 1024.0;
    bench::row("5", o.memoryMeasure, bench::format("%.2f MB", mb),
               o.targetMb >= 0 ? "<= " + bench::format("%g", o.targetMb) + " MB" : "",
               o.targetMb >= 0 ? bench::verdict(mb <= o.targetMb) : "-");
  }
  const int code = stop(pid);
  if (code != 0)
    std::fprintf(stderr, "bench_x11: %s ended with %d after the window was closed\n",
                 o.label.c_str(), code);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const std::string command = argc > 1 ? argv[1] : "";
  if ((command != "startup" && command != "session") || !parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s startup|session [options] -- CMD ARGS...\n", argv[0]);
    return 2;
  }
  return command == "startup" ? startupCommand(options) : sessionCommand(options);
}
