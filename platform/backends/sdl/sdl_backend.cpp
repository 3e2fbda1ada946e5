// The window, the keyboard and the speaker through SDL2, built into the window
// library (see window_host.h): it reaches the program only through the host.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/key_queue.h"
#include "platform/backend/pointer_queue.h"
#include "platform/backend/screen_geometry.h"
#include "platform/backends/sdl/sdl_keys.h"
#include "platform/backends/sdl/speaker_synth.h"
#include "platform/backends/sdl/speech_voice.h"
#include "platform/backends/sdl/window_host.h"
#include "platform/backends/sdl/window_placement.h"
#include "platform/backends/sdl/window_settings.h"
#include "platform/graphics.h"
#include "window_icons.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int MIN_FRAME_MS = 10;    // repaints while pausing, at most every 10 ms
constexpr int AUDIO_CHECK_MS = 20;  // how often a dying tone is looked at
// Silence after which the audio device is closed: an open device, even paused,
// keeps SDL's audio thread waking for every block (every 5.3 ms).
constexpr int AUDIO_CLOSE_MS = 500;
// Closing joins that thread, which can take a block or two (15 ms with SDL's
// dummy driver): a pause closes the device only with this much of it left.
constexpr int AUDIO_CLOSE_ROOM_MS = 50;
constexpr int AUDIO_RATE = 48000;
constexpr int AUDIO_FRAMES = 256;         // 5.3 ms blocks: tone changes land on time
constexpr int64_t SLEEP_SLACK_US = 2000;  // the end of a pause is slept precisely
constexpr int BEEP_HZ = 880;              // a key into a full queue
constexpr int BEEP_MS = 40;
constexpr int TITLE_NOTICE_MS = 2000;  // "Screenshot saved: NAME" in the title bar

// Whether the environment variable names `driver` (any when empty) in its
// comma-separated list of driver names.
bool driverNamed(const char* variable, const std::string& driver) {
  const char* value = SDL_getenv(variable);
  if (value == nullptr || *value == '\0')
    return false;
  if (driver.empty())
    return true;
  std::string list = value;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos)
      end = list.size();
    if (SDL_strcasecmp(list.substr(start, end - start).c_str(), driver.c_str()) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

// The offscreen and dummy drivers draw into memory only: taken as a window
// only when the user asked for them by name (the tests do).
bool showsAWindow(const char* driver) {
  if (driver == nullptr)
    return false;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy" && name != "evdev")
    return true;
  return driverNamed("SDL_VIDEODRIVER", name);
}

// ALSA writes its own complaints (no card, no configuration) to standard
// error when SDL probes it; the program says once that it runs silent instead.
// The handler is set in the library SDL will load, if there is one.
void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
  static const bool done = [] {
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
      using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
      using SetHandler = int (*)(Handler);
      if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&ignoreAlsa);
      // Kept loaded: the handler must stay in place for SDL's use of it.
    }
    return true;
  }();
  (void)done;
}

// SDL marks every X11 window's place as chosen by the user (the centre when
// none is given), and window managers keep such a place: never-moved windows
// of the three programs would open exactly on top of each other. The marks
// are taken off the hidden window's size hints so that the window manager
// places it as any new window. Xlib is the one SDL has loaded already.
void leavePlaceToWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return;
  static void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (xlib == nullptr)
    return;
  using GetHints = Status (*)(Display*, Window, XSizeHints*, long*);
  using SetHints = void (*)(Display*, Window, XSizeHints*);
  using Flush = int (*)(Display*);
  auto getHints = reinterpret_cast<GetHints>(dlsym(xlib, "XGetWMNormalHints"));
  auto setHints = reinterpret_cast<SetHints>(dlsym(xlib, "XSetWMNormalHints"));
  auto flush = reinterpret_cast<Flush>(dlsym(xlib, "XFlush"));
  if (!getHints || !setHints || !flush)
    return;
  XSizeHints hints{};
  long supplied = 0;
  if (!getHints(info.info.x11.display, info.info.x11.window, &hints, &supplied))
    return;
  hints.flags &= ~(USPosition | PPosition);
  setHints(info.info.x11.display, info.info.x11.window, &hints);
  flush(info.info.x11.display);
}

// SDL wakes a thread waiting for events by an event sent to the window over
// a connection of its own; one sent as the window goes (the program ending)
// comes back as BadWindow when that connection closes, and Xlib's default
// handler then ends the process with exit code 1 instead of the program's own.
// Such an error is passed over; every other one goes to the handler before.
using XErrorHandlerFunction = int (*)(Display*, XErrorEvent*);
XErrorHandlerFunction xlibHandler = nullptr;

int passOverLateWakeUps(Display* display, XErrorEvent* error) {
  constexpr int SEND_EVENT_REQUEST = 25;  // X_SendEvent
  if (error->error_code == BadWindow && error->request_code == SEND_EVENT_REQUEST)
    return 0;
  return xlibHandler ? xlibHandler(display, error) : 0;
}

void keepLateWakeUpsHarmless() {
  static const bool done = [] {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (xlib == nullptr)
      return true;
    using SetHandler = XErrorHandlerFunction (*)(XErrorHandlerFunction);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler")))
      xlibHandler = set(&passOverLateWakeUps);
    return true;
  }();
  (void)done;
}

// The X server gone (the session ended, the Xvfb stopped): Xlib's default
// handler would end the process from inside the call that met it, and the
// exit handlers would then shut SDL down over the dead connection, where it
// waits for ever for a reply (a core busy). The loss is noted instead, the
// call returns, and the backend ends the program at its wait as a closed
// window does, touching the connection no more. Where Xlib cannot be kept
// from exiting (no exit handler to set), the exit handlers still find the
// loss noted and leave the connection alone.
bool displayLost = false;
std::string lostDisplayCommand;  // the program's command name and
std::string lostDisplayName;     // the display's, for the message

int noteLostDisplay(Display*) {
  if (!displayLost)
    std::fprintf(stderr, "%s: the display %s went away; ending\n", lostDisplayCommand.c_str(),
                 lostDisplayName.c_str());
  displayLost = true;
  // Met inside SDL's wait, which takes the dead connection's readiness for
  // events and goes round until its timeout (for ever, waiting for a key): an
  // event of the program's own ends it.
  SDL_Event wake{};
  wake.type = SDL_USEREVENT;
  SDL_PushEvent(&wake);
  return 0;
}

void keepRunningAfterLoss(Display*, void*) {}

// Returns the connection's descriptor, -1 where the window is not X11's.
int noteDisplayLosses(SDL_Window* window, const std::string& programName) {
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (xlib == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return -1;
  lostDisplayCommand = programName;
  std::transform(lostDisplayCommand.begin(), lostDisplayCommand.end(), lostDisplayCommand.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
  using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler")))
    set(&noteLostDisplay);
  if (auto setExit = reinterpret_cast<SetExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler")))
    setExit(info.info.x11.display, &keepRunningAfterLoss, nullptr);
  lostDisplayName = DisplayString(info.info.x11.display);
  return ConnectionNumber(info.info.x11.display);
}

// Where SDL's wait comes back with nothing over a connection the server has
// hung up, without asking Xlib anything that would notice, the wait would go
// round at once for ever: a wait that brought nothing looks at the connection.
bool hungUp(int fd) {
  pollfd connection{fd, POLLIN, 0};
  return fd >= 0 && poll(&connection, 1, 0) > 0 &&
         (connection.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int64_t microsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

struct ToneEvent {
  int64_t time_us;
  int frequency_hz;
};

// Shared with the audio thread; the SDL audio lock guards it.
struct AudioState {
  explicit AudioState(int rate, Clock::time_point start) : synth(rate), rate(rate), start(start) {}
  platform::sdl::SpeakerSynth synth;
  platform::sdl::SpeechVoice* voice = nullptr;  // mixed over the speaker, when speech is on
  std::vector<ToneEvent> events;
  int64_t lastCallback_us = -1;
  int rate;
  Clock::time_point start;
};

// Each tone event is placed in the block at the same distance from the block's
// start as it had from the previous callback: tone lengths come out as the
// program timed them, a constant latency later.
void audioCallback(void* userdata, Uint8* stream, int len) {
  auto* state = static_cast<AudioState*>(userdata);
  float* out = reinterpret_cast<float*>(stream);
  const int frames = len / static_cast<int>(sizeof(float));
  const int64_t now = microsSince(state->start);
  const int64_t block_us = static_cast<int64_t>(frames) * 1000000 / state->rate;
  int64_t windowStart = state->lastCallback_us;
  if (windowStart < 0 || now - windowStart > 4 * block_us || now <= windowStart) {
    windowStart = now - block_us;  // first block, or after a rest
  }
  state->lastCallback_us = now;
  int done = 0;
  size_t used = 0;
  for (; used < state->events.size(); ++used) {
    const ToneEvent& e = state->events[used];
    if (e.time_us > now)
      break;
    int64_t at =
        e.time_us <= windowStart ? 0 : (e.time_us - windowStart) * frames / (now - windowStart);
    int frame = static_cast<int>(std::clamp<int64_t>(at, done, frames));
    state->synth.render(out + done, frame - done);
    done = frame;
    state->synth.setFrequency(e.frequency_hz);
  }
  state->events.erase(state->events.begin(), state->events.begin() + static_cast<long>(used));
  state->synth.render(out + done, frames - done);
  if (state->voice != nullptr)
    state->voice->mixInto(out, frames);
}

class SdlBackend : public Backend {
 public:
  SdlBackend(const WindowHost& host, const MachineOptions& options, const WindowSettings& window)
      : host_(host),
        programName_(options.programName),
        screenshotDir_(options.screenshotDir),
        settings_(window),
        start_(Clock::now()) {
    // Set up at once, on the voice's own thread, so that the first word
    // comes without the voice's loading time.
    if (options.speak)
      voice_ = std::make_unique<platform::sdl::SpeechVoice>(options.speechVolume, AUDIO_RATE,
                                                            options.speechRate);
  }

  ~SdlBackend() override {
    // Xlib's default error handler ends the process from inside SDL's own
    // shutdown (an X error while the display closes); SDL may not be entered
    // again from the exit handlers then.
    if (quittingVideo_)
      return;
    closeDisplay();
    closeAudio();
    if (displayLost)
      return;    // SDL_Quit would close the dead connection, and wait on it
    SDL_Quit();  // also the audio subsystem, kept from the first tone on
  }

  int openDisplay(const std::string& title, std::string& message) override {
    if (window_)
      return 0;
    if (displayLost) {
      message = "the display went away";
      return -1;
    }
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, title.c_str());
    // A 320 x 200 picture needs no GPU: SDL's software renderer draws it into
    // the window system's own framebuffer, and no OpenGL driver is loaded (a
    // software OpenGL such as llvmpipe costs some 85 MB and 100 ms at start).
    // The environment (SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION) still
    // chooses otherwise: these hints do not override it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Without XDG_RUNTIME_DIR no Wayland display can be reached (unless
    // WAYLAND_DISPLAY is a full path), and trying prints the Wayland library's
    // complaint on the terminal: only X11 is tried then.
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if ((runtime == nullptr || *runtime == '\0') && !(wayland && *wayland == '/') &&
        !driverNamed("SDL_VIDEODRIVER", ""))
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      return failNoDisplay(message);
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string(driver) == "x11")
      keepLateWakeUpsHarmless();
    // Without a display SDL falls back to drivers that show nobody a window;
    // a program waiting there for a key would hang unseen.
    if (!showsAWindow(SDL_GetCurrentVideoDriver())) {
      closeDisplay();
      return failNoDisplay(message);
    }
    std::vector<ScreenArea> usable;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      SDL_Rect bounds;
      if (SDL_GetDisplayUsableBounds(i, &bounds) == 0)
        usable.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
    }
    const WindowPlacement placement = placeWindow(settings_, usable);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings_.maximized)
      flags |= SDL_WINDOW_MAXIMIZED;
    if (settings_.fullScreen)
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The place asked for is the frame's: a window manager puts the frame's
    // corner there (the gravity of an ordinary window). A window with no place
    // of its own is made hidden, so that the place SDL asks for can be taken
    // back before the window manager sees it.
    if (placement.byWindowManager)
      flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(title.c_str(), placement.x, placement.y, placement.width,
                               placement.height, flags);
    if (!window_)
      return fail(message);
    connection_ = noteDisplayLosses(window_, programName_);
    title_ = title;
    settings_.width = placement.width;
    settings_.height = placement.height;
    askedX_ = placedX_ = placement.x;
    askedY_ = placedY_ = placement.y;
    if (placement.byWindowManager) {
      leavePlaceToWindowManager(window_);
      SDL_ShowWindow(window_);
      // Where it was put is its own place: only a move from there is kept.
      SDL_PumpEvents();
      trackWindow();
      askedX_ = placedX_;
      askedY_ = placedY_;
    }
    SDL_SetWindowMinimumSize(window_, SCREEN_WIDTH, SCREEN_WIDTH * ASPECT_H / ASPECT_W);
    setWindowIcon();
    if (settings_.fullScreen)
      SDL_ShowCursor(SDL_DISABLE);
    // Presenting must not wait for the vertical blank: pauses are short.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_)
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_)
      return fail(message);
    if (!createScreenTexture())
      return fail(message);
    SDL_StartTextInput();
    fbDirty_ = true;
    presentNeeded_ = true;
    paint();
    return 0;
  }

  void closeDisplay() override {
    if (!window_ && !SDL_WasInit(SDL_INIT_VIDEO))
      return;
    if (displayLost) {
      // The window as it was last seen; nothing more is asked of its display.
      if (window_)
        storeWindowSettings();
      renderer_ = nullptr;
      window_ = nullptr;
      screenTexture_ = scaledTexture_ = nullptr;
      connection_ = -1;
      return;
    }
    if (window_)
      rememberWindow();
    destroyTextures();
    if (renderer_)
      SDL_DestroyRenderer(renderer_);
    if (window_)
      SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    connection_ = -1;
    quittingVideo_ = true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    quittingVideo_ = false;
  }

  void screenChanged() override { fbDirty_ = true; }

  bool waitKey(uint8_t& key, int& exitCode) override {
    Input input;
    if (!waitFor(false, input, exitCode))
      return false;
    key = input.key;
    return true;
  }

  bool waitInput(Input& input, int& exitCode) override { return waitFor(true, input, exitCode); }

  bool waitUntil(uint64_t deadline_ms, int& exitCode) override {
    const int64_t deadline_us = static_cast<int64_t>(deadline_ms) * 1000;
    for (;;) {
      pollEvents();
      if (ended(exitCode))
        return false;
      if (microsSince(start_) >= deadline_us)
        return true;
      const int64_t nextFrame_us = window_ ? present(false) : 0;
      // Taken after presenting, which may have taken a while: the wait must
      // not run past the deadline by the time the frame took.
      const int64_t now = microsSince(start_);
      if (now >= deadline_us)
        return true;
      int64_t wait_us = deadline_us - now;
      if (nextFrame_us > 0)
        wait_us = std::min(wait_us, nextFrame_us);
      const bool roomToClose = deadline_us - now >= AUDIO_CLOSE_ROOM_MS * int64_t{1000};
      if (int due_ms = soonest(restAudio(roomToClose), restoreTitle()); due_ms >= 0)
        wait_us = std::min<int64_t>(wait_us, std::max(due_ms, 1) * int64_t{1000});
      if (window_ && wait_us > SLEEP_SLACK_US) {
        // Events wake us early; the timeout ends a little before the deadline.
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(wait_us / 1000) - 1))
          handleEvent(event);
        else if (hungUp(connection_))
          noteLostDisplay(nullptr);
      } else {
        std::this_thread::sleep_until(start_ + std::chrono::microseconds(now + wait_us));
      }
    }
  }

  uint64_t now_ms() override { return static_cast<uint64_t>(microsSince(start_) / 1000); }

  void tone(int frequency_hz) override {
    // The time of the call, before a device is opened for it: a tone that
    // opens the device starts at the beginning of its first block.
    const int64_t at = microsSince(start_);
    frequency_hz_ = frequency_hz;
    // A beep's end still to come would cut this tone short.
    addToneEvents({{at, frequency_hz}}, frequency_hz > 0, true);
  }

  // The voice plays through the speaker's device, mixed, and never waits.
  void speak(const std::string& text) override {
    if (!voice_)
      return;
    voice_->say(text);
    if (text.empty())
      return;
    if (audioDevice_ == 0)
      openAudio();
    if (audioDevice_ != 0 && audioResting_) {
      SDL_PauseAudioDevice(audioDevice_, 0);
      audioResting_ = false;
    }
  }

 private:
  // Where the user chose no driver by name, the failure is a missing display,
  // and the message says what to do about it.
  int failNoDisplay(std::string& message) {
    if (driverNamed("SDL_VIDEODRIVER", ""))
      return fail(message);
    message = noDisplayMessage();
    closeDisplay();
    return -1;
  }

  // Names the display that was tried, where one was named.
  static std::string noDisplayMessage() {
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    std::string tried;
    if (wayland && *wayland)
      tried = std::string("the Wayland display ") + wayland;
    if (x11 && *x11)
      tried += (tried.empty() ? "the display " : " nor the display ") + std::string(x11);
    if (tried.empty())
      return "no display found; set DISPLAY or run with --headless";
    if (wayland && *wayland && x11 && *x11)
      tried = "neither " + tried;
    const bool both = wayland && *wayland && x11 && *x11;
    return tried + (both ? " answered; check them" : " did not answer; check it") +
           ", or run with --headless";
  }

  int fail(std::string& message) {
    message = SDL_GetError();
    if (message.empty())
      message = "the window cannot be opened";
    closeDisplay();
    return -1;
  }

  // The window closed (exit code 0) or its display gone (1): the program ends
  // at its wait.
  bool ended(int& exitCode) const {
    if (!closed_ && !displayLost)
      return false;
    exitCode = displayLost ? 1 : 0;
    return true;
  }

  // Waits for a key or, when `pointer`, for a pointer event too; the keys
  // come first, as they were typed ahead.
  bool waitFor(bool pointer, Input& input, int& exitCode) {
    for (;;) {
      pollEvents();
      if (ended(exitCode))
        return false;
      if (!keys_.empty()) {
        input.isPointer = false;
        input.key = keys_.pop();
        return true;
      }
      if (pointer && !pointer_.empty()) {
        input.isPointer = true;
        input.pointer = pointer_.pop();
        return true;
      }
      if (!window_) {
        exitCode = 99;  // no window, no keyboard: no key can come any more
        return false;
      }
      present(true);
      const int timeout = soonest(restAudio(true), restoreTitle());
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, timeout))
        handleEvent(event);
      else if (hungUp(connection_))
        noteLostDisplay(nullptr);
    }
  }

  // A point of the window (in the window's own units, as SDL gives mouse
  // positions) on the screen.
  ScreenPoint screenPoint(double wx, double wy) {
    int outW = 0, outH = 0, winW = 0, winH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    SDL_GetWindowSize(window_, &winW, &winH);
    const double scaleX = winW > 0 ? static_cast<double>(outW) / winW : 1;
    const double scaleY = winH > 0 ? static_cast<double>(outH) / winH : 1;
    return screenPointAt(shownRect(outW, outH), wx * scaleX, wy * scaleY);
  }

  ScreenRect shownRect(int outW, int outH) const {
    return settings_.scaling == Scaling::integer ? integerRect(outW, outH) : aspectRect(outW, outH);
  }

  // One pointer at a time (see PointerQueue).
  void pointerAt(PointerAction action, double wx, double wy) {
    if (window_ && renderer_)
      pointer_.take(action, screenPoint(wx, wy));
  }

  void fingerAt(PointerAction action, const SDL_TouchFingerEvent& finger) {
    if (action == PointerAction::down) {
      if (pointer_.pressed())
        return;
      finger_ = finger.fingerId;
    } else if (finger.fingerId != finger_) {
      return;
    }
    int winW = 0, winH = 0;
    SDL_GetWindowSize(window_, &winW, &winH);
    pointerAt(action, finger.x * winW, finger.y * winH);
  }

  // The screenshot notice goes after its time; returns the milliseconds until
  // it is due, -1 when none is shown.
  int restoreTitle() {
    if (titleRestore_us_ < 0 || !window_)
      return -1;
    const int64_t left_us = titleRestore_us_ - microsSince(start_);
    if (left_us > 0)
      return static_cast<int>((left_us + 999) / 1000);
    SDL_SetWindowTitle(window_, title_.c_str());
    titleRestore_us_ = -1;
    return -1;
  }

  // The earlier of two timeouts in milliseconds, -1 standing for none.
  static int soonest(int a_ms, int b_ms) {
    if (a_ms < 0)
      return b_ms;
    return b_ms < 0 ? a_ms : std::min(a_ms, b_ms);
  }

  // The window as the user leaves it: the size and the frame's place only
  // while it is a normal window (maximized and full screen keep the last
  // ones), the place where the window system tells it (Wayland does not).
  void trackWindow() {
    const Uint32 state = window_ ? SDL_GetWindowFlags(window_) : 0;
    if (!window_ || (state & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)))
      return;
    SDL_GetWindowSize(window_, &settings_.width, &settings_.height);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) == "wayland")
      return;
    // All 0 where the window system does not tell.
    WindowFrame& frame = settings_.frame;
    SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom, &frame.right);
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);  // the inside's
    placedX_ = x - settings_.frame.left;
    placedY_ = y - settings_.frame.top;
  }

  void rememberWindow() {
    trackWindow();
    const Uint32 state = SDL_GetWindowFlags(window_);
    settings_.fullScreen = (state & SDL_WINDOW_FULLSCREEN) != 0;
    if (!settings_.fullScreen)
      settings_.maximized = (state & SDL_WINDOW_MAXIMIZED) != 0;
    storeWindowSettings();
  }

  // A window left where it was put keeps the place it had (none: the window
  // manager's choice again next time); one that was moved is kept there.
  void storeWindowSettings() {
    if (placedX_ != askedX_ || placedY_ != askedY_) {
      settings_.havePosition = true;
      settings_.x = placedX_;
      settings_.y = placedY_;
    }
    if (host_.saveWindowSettings)
      host_.saveWindowSettings(settings_);
  }

  // The emblem, in the program's own colours.
  void setWindowIcon() {
    for (const WindowIcon& icon : WINDOW_ICONS) {
      if (programName_ != icon.program)
        continue;
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<uint32_t*>(icon.pixels), WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 32,
          WINDOW_ICON_SIZE * 4, SDL_PIXELFORMAT_ARGB8888);
      if (surface) {
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
      }
      return;
    }
  }

  bool createScreenTexture() {
    screenTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!screenTexture_)
      return false;
    SDL_SetTextureScaleMode(screenTexture_, SDL_ScaleModeNearest);
    return true;
  }

  void destroyTextures() {
    if (scaledTexture_)
      SDL_DestroyTexture(scaledTexture_);
    if (screenTexture_)
      SDL_DestroyTexture(screenTexture_);
    scaledTexture_ = nullptr;
    screenTexture_ = nullptr;
  }

  void pollEvents() {
    if (!window_ || displayLost)
      return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
  }

  void handleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            closed_ = true;
            break;
          case SDL_WINDOWEVENT_MOVED:
            trackWindow();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            trackWindow();
            presentNeeded_ = true;
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
        if (scaledTexture_)
          SDL_DestroyTexture(scaledTexture_);
        scaledTexture_ = nullptr;
        presentNeeded_ = true;
        break;
      case SDL_RENDER_DEVICE_RESET:
        destroyTextures();
        createScreenTexture();
        fbDirty_ = true;
        break;
      case SDL_KEYDOWN:
        keyDown(event.key.keysym, event.key.repeat != 0);
        break;
      // The mouse and a pen that acts as one; a finger comes as its own
      // events, and SDL's mouse made from it is passed over.
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
          pointerAt(event.type == SDL_MOUSEBUTTONDOWN ? PointerAction::down : PointerAction::up,
                    event.button.x, event.button.y);
        break;
      case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID)
          pointerAt(PointerAction::move, event.motion.x, event.motion.y);
        break;
      case SDL_FINGERDOWN:
        fingerAt(PointerAction::down, event.tfinger);
        break;
      case SDL_FINGERMOTION:
        fingerAt(PointerAction::move, event.tfinger);
        break;
      case SDL_FINGERUP:
        fingerAt(PointerAction::up, event.tfinger);
        break;
      case SDL_KEYUP:
        translator_.otherEvent();
        break;
      case SDL_TEXTINPUT: {
        std::vector<uint8_t> bytes;
        translator_.textInput(event.text.text, bytes);
        for (uint8_t byte : bytes) queueKey({byte});  // each character its own press
        break;
      }
      default:
        break;
    }
  }

  void keyDown(const SDL_Keysym& keysym, bool repeat) {
    const bool enter = keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER;
    if (enter && (keysym.mod & KMOD_ALT) && !(keysym.mod & KMOD_CTRL)) {
      if (!repeat)
        toggleFullScreen();
      translator_.otherEvent();
      return;
    }
    if (keysym.sym == SDLK_F5 && (keysym.mod & KMOD_CTRL)) {
      if (!repeat)
        saveScreenshot();
      translator_.otherEvent();
      return;
    }
    std::vector<uint8_t> bytes;
    translator_.keyDown(keysym, bytes);
    queueKey(bytes);
  }

  // A press into a full queue is lost, as on the PC, with a short beep.
  void queueKey(const std::vector<uint8_t>& press) {
    if (!keys_.push(press))
      overflowBeep();
  }

  // Only over silence: a tone of the program is never cut into.
  void overflowBeep() {
    if (frequency_hz_ > 0)
      return;
    const int64_t at = microsSince(start_);
    addToneEvents({{at, BEEP_HZ}, {at + BEEP_MS * 1000, 0}}, true, false);
  }

  // Puts tone changes on the sound's timeline. A sounding change opens the
  // device when none is open yet and wakes it when it rests; dropLater first
  // drops the changes still to come after the first of these.
  void addToneEvents(std::initializer_list<ToneEvent> changes, bool sounding, bool dropLater) {
    if (sounding && audioDevice_ == 0)
      openAudio();
    if (audioDevice_ == 0)
      return;
    const int64_t at = changes.begin()->time_us;
    SDL_LockAudioDevice(audioDevice_);
    if (dropLater)
      std::erase_if(audio_->events, [at](const ToneEvent& e) { return e.time_us > at; });
    audio_->events.insert(audio_->events.end(), changes.begin(), changes.end());
    SDL_UnlockAudioDevice(audioDevice_);
    if (sounding && audioResting_) {
      SDL_PauseAudioDevice(audioDevice_, 0);
      audioResting_ = false;
    }
  }

  void toggleFullScreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    presentNeeded_ = true;
  }

  void saveScreenshot() {
    std::string base = programName_.empty() ? "screen" : programName_;
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Into the pictures folder, made if missing; where it cannot be made, the
    // current folder.
    std::string folder;
    if (!screenshotDir_.empty()) {
      std::error_code failed;
      std::filesystem::create_directories(screenshotDir_, failed);
      if (std::filesystem::is_directory(screenshotDir_, failed))
        folder = screenshotDir_ + (screenshotDir_.back() == '/' ? "" : "/");
    }
    std::string name;
    for (int n = 1; n <= 9999; ++n) {
      char candidate[64];
      std::snprintf(candidate, sizeof candidate, "-%04d.png", n);
      name = folder + base + candidate;
      if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
        std::fclose(f);
        name.clear();
        continue;
      }
      break;
    }
    if (name.empty()) {
      titleNotice("Screenshot not saved: no free file name");
      return;
    }
    std::error_code failed;
    const std::filesystem::path whole = std::filesystem::absolute(name, failed);
    if (!failed)
      name = whole.string();
    std::string error;
    if (host_.writeScreenPng(name, error))
      titleNotice("Screenshot saved: " + name);
    else
      titleNotice("Screenshot not saved: " + error);
  }

  // On the console, and in the title bar for a while: a screenshot's outcome,
  // said where the user is looking, whichever it is.
  void titleNotice(const std::string& text) {
    host_.consoleLine(text);
    SDL_SetWindowTitle(window_, text.c_str());
    titleRestore_us_ = microsSince(start_) + TITLE_NOTICE_MS * int64_t{1000};
  }

  // Shows the screen when something changed. Unless forced, at most every
  // MIN_FRAME_MS; returns the microseconds until a held-back frame is due (0: none).
  int64_t present(bool force) {
    if (!fbDirty_ && !presentNeeded_)
      return 0;
    int64_t now = microsSince(start_);
    int64_t due = lastPresent_us_ + MIN_FRAME_MS * 1000;
    if (!force && now < due)
      return due - now;
    paint();
    lastPresent_us_ = microsSince(start_);
    return 0;
  }

  void paint() {
    if (!renderer_ || displayLost)
      return;
    if (fbDirty_) {
      shownPixels(host_.framebuffer(), currentPalette(host_.shownColour), false, argb_);
      SDL_UpdateTexture(screenTexture_, nullptr, argb_.data(), SCREEN_WIDTH * 4);
      fbDirty_ = false;
    }
    presentNeeded_ = false;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const ScreenRect fit = shownRect(outW, outH);
    const SDL_Rect dest{fit.x, fit.y, fit.w, fit.h};
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Texture* shown = screenTexture_;
    if (settings_.scaling == Scaling::sharp)
      shown = scaledSource(dest.w, dest.h);
    SDL_SetTextureScaleMode(screenTexture_, settings_.scaling == Scaling::smooth
                                                ? SDL_ScaleModeLinear
                                                : SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, shown, nullptr, &dest);
    SDL_RenderPresent(renderer_);
  }

  // Crisp pixels (see sharpIntermediate): a whole multiple in both directions
  // is drawn as it is, other sizes through a texture of whole multiples.
  SDL_Texture* scaledSource(int w, int h) {
    if (w % SCREEN_WIDTH == 0 && h % SCREEN_HEIGHT == 0)
      return screenTexture_;
    if (!SDL_RenderTargetSupported(renderer_))
      return screenTexture_;
    const ScreenSize whole = sharpIntermediate(w, h);
    const int fw = whole.w, fh = whole.h;
    if (scaledTexture_ && (scaledW_ != fw || scaledH_ != fh)) {
      SDL_DestroyTexture(scaledTexture_);
      scaledTexture_ = nullptr;
    }
    if (!scaledTexture_) {
      scaledTexture_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, fw, fh);
      if (!scaledTexture_)
        return screenTexture_;
      SDL_SetTextureScaleMode(scaledTexture_, SDL_ScaleModeLinear);
      scaledW_ = fw;
      scaledH_ = fh;
    }
    if (SDL_SetRenderTarget(renderer_, scaledTexture_) != 0)
      return screenTexture_;
    SDL_RenderCopy(renderer_, screenTexture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    return scaledTexture_;
  }

  // The device is opened at the first tone and closed again after half a second
  // of silence: an open device keeps a thread waking every few milliseconds.
  void openAudio() {
    if (audioUnavailable_)
      return;
    quietAlsa();
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      runSilent();
      return;
    }
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = AUDIO_FRAMES;
    want.callback = audioCallback;
    SDL_AudioSpec have{};
    audio_ = std::make_unique<AudioState>(AUDIO_RATE, start_);
    want.userdata = audio_.get();
    audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (audioDevice_ == 0) {
      audio_.reset();
      runSilent();
      return;
    }
    if (have.freq != AUDIO_RATE) {
      audio_->synth = platform::sdl::SpeakerSynth(have.freq);
      audio_->rate = have.freq;
    }
    if (voice_) {
      voice_->setOutputRate(have.freq);
      audio_->voice = voice_.get();
    }
    audioResting_ = true;  // opened paused; the tone starts it
  }

  // Said once: the program goes on without sound and never tries again.
  void runSilent() {
    audioUnavailable_ = true;
    std::string name = programName_;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::fprintf(stderr, "%s: no sound device could be opened (%s); running silent\n", name.c_str(),
                 SDL_GetError());
  }

  void closeAudio() {
    if (audioDevice_ != 0)
      SDL_CloseAudioDevice(audioDevice_);
    audioDevice_ = 0;
    audio_.reset();
  }

  // Lets the audio device rest once the last tone has died away: paused at
  // once, closed after AUDIO_CLOSE_MS when `mayClose`. Returns the milliseconds
  // until it wants to be looked at again, -1 for never (no device, a tone
  // sounding, or a close that must wait for the next wait).
  int restAudio(bool mayClose) {
    if (audioDevice_ == 0 || frequency_hz_ > 0)
      return -1;
    int64_t now = microsSince(start_);
    if (!audioResting_) {
      SDL_LockAudioDevice(audioDevice_);
      bool quiet = audio_->events.empty() && audio_->synth.silent() && !(voice_ && voice_->busy());
      SDL_UnlockAudioDevice(audioDevice_);
      if (!quiet)
        return AUDIO_CHECK_MS;
      SDL_PauseAudioDevice(audioDevice_, 1);
      audioResting_ = true;
      restingSince_us_ = now;
    }
    int64_t left_us = restingSince_us_ + AUDIO_CLOSE_MS * int64_t{1000} - now;
    if (left_us > 0)
      return static_cast<int>((left_us + 999) / 1000);
    if (mayClose)
      closeAudio();
    return -1;
  }

  WindowHost host_;
  std::unique_ptr<platform::sdl::SpeechVoice> voice_;  // --speak
  std::string programName_;
  std::string screenshotDir_;      // empty: the current folder
  WindowSettings settings_;        // as asked at start, then as the user leaves the window
  bool quittingVideo_ = false;     // inside SDL_QuitSubSystem
  int askedX_ = 0, askedY_ = 0;    // where the frame was asked to be at start
  int placedX_ = 0, placedY_ = 0;  // where the normal window's frame is now
  std::string title_;
  int64_t titleRestore_us_ = -1;  // when the screenshot notice leaves the title bar
  Clock::time_point start_;
  SDL_Window* window_ = nullptr;
  int connection_ = -1;  // the X server's socket, -1 for other window systems
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screenTexture_ = nullptr;
  SDL_Texture* scaledTexture_ = nullptr;
  int scaledW_ = 0, scaledH_ = 0;
  std::vector<uint32_t> argb_;
  bool fbDirty_ = false;
  bool presentNeeded_ = false;
  bool closed_ = false;
  int64_t lastPresent_us_ = -1000000;
  KeyQueue keys_;
  PointerQueue pointer_;     // since the program last took one
  SDL_FingerID finger_ = 0;  // the finger that pressed
  platform::sdl::KeyTranslator translator_;
  SDL_AudioDeviceID audioDevice_ = 0;
  std::unique_ptr<AudioState> audio_;
  bool audioResting_ = true;
  bool audioUnavailable_ = false;
  int64_t restingSince_us_ = 0;
  int frequency_hz_ = 0;
};

}  // namespace

}  // namespace platform

// The library's one export (WINDOW_ENTRY).
extern "C" __attribute__((visibility("default"))) platform::Backend* platformWindowBackend(
    const platform::WindowHost* host, const platform::MachineOptions* options,
    const platform::WindowSettings* window) {
  if (host == nullptr || options == nullptr || window == nullptr ||
      host->version != platform::WINDOW_HOST_VERSION)
    return nullptr;
  return new platform::SdlBackend(*host, *options, *window);
}
