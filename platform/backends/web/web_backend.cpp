// The browser edition: the screen on the page's canvas, the keyboard from the
// page's key events, the speaker through WebAudio and the current folder kept
// in IndexedDB. The program's blocking calls stay blocking through Asyncify:
// while it waits for a key the page runs nothing at all (no animation loop,
// no timer), and a key event wakes it.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/key_queue.h"
#include "platform/backend/machine.h"
#include "platform/backend/pc_keys.h"
#include "platform/backend/pointer_queue.h"
#include "platform/backend/screen_geometry.h"
#include "platform/backend/speaker_filter.h"
#include "platform/backend/voice_input.h"
#include "platform/core/machine_core.h"
#include "platform/graphics.h"
#include "platform/internal/system_calls.h"
#include "platform/platform.h"

namespace {

// The page's side (page.js) is reached through Module.suite; these calls
// sleep until the page wakes them (ASYNCIFY_IMPORTS lists them).
EM_JS(void, pageSleepUntilWoken, (),
      { Asyncify.handleSleep(function(wakeUp) { Module.suite.sleeping = wakeUp; }); });
EM_JS(void, pageWake, (), {
  var wakeUp = Module.suite.sleeping;
  Module.suite.sleeping = null;
  // Not from inside the key handler that calls this: once it has returned.
  if (wakeUp)
    Promise.resolve().then(wakeUp);
});
EM_JS(void, pageSleep_ms, (double ms),
      { Asyncify.handleSleep(function(wakeUp) { setTimeout(wakeUp, ms); }); });
// The folder: the module's own in-memory /data (with --course /course, the
// page's copy of the ready course), a copy of the files kept in IndexedDB
// that all tabs share (folder.js), brought up to date whenever the folder's
// lock is taken and written through, file by file, after a change.
EM_JS(void, pageOpenFolder, (const char* folder), {
  var dir = UTF8ToString(folder);
  Asyncify.handleSleep(function(wakeUp) {
    FS.mkdir(dir);
    FS.chdir(dir);
    Module.folder = Module.suite.openFolder(FS, dir);
    Module.folder.start().then(wakeUp);
  });
});
EM_JS(int, pageTakeFolderLock, (int exclusive, int wait_ms), {
  return Asyncify.handleSleep(function(wakeUp) {
    Module.folder.take(!!exclusive, wait_ms).then(function(granted) { wakeUp(granted ? 1 : 0); });
  });
});
EM_JS(void, pageReleaseFolderLock, (),
      { Asyncify.handleSleep(function(wakeUp) { Module.folder.release().then(wakeUp); }); });
// 1 when the change is kept in IndexedDB, 0 when the browser refused it.
EM_JS(int, pagePersistFolder, (), {
  return Asyncify.handleSleep(
      function(wakeUp) { Module.folder.changed().then(function(kept) { wakeUp(kept ? 1 : 0); }); });
});
EM_JS(void, pageOpenScreen, (const char* title), { Module.suite.openScreen(UTF8ToString(title)); });
EM_JS(void, pagePaint, (const uint32_t* rgba, int width, int height),
      { Module.suite.paint(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
EM_JS(void, pageLayout, (int x, int y, int w, int h, int wholeW, int wholeH),
      { Module.suite.layout(x, y, w, h, wholeW, wholeH); });
EM_JS(int, pageStageWidth, (), { return Module.suite.stageSize()[0]; });
EM_JS(int, pageStageHeight, (), { return Module.suite.stageSize()[1]; });
EM_JS(int, pageSoundReady, (), { return Module.suite.soundReady() ? 1 : 0; });
EM_JS(void, pageAskForSound, (),
      { Asyncify.handleSleep(function(wakeUp) { Module.suite.askForSound(wakeUp); }); });
EM_JS(void, pageTone, (int frequency_hz, double at_ms),
      { Module.suite.tone(frequency_hz, at_ms); });
EM_JS(void, pageSpeaker,
      (double amplitude, double ramp_s, double highPassA, double lowPassB, double rate),
      { Module.suite.speaker(amplitude, ramp_s, highPassA, lowPassB, rate); });
EM_JS(double, pageSampleRate, (), { return Module.suite.sampleRate(); });
EM_JS(void, pageSpeak, (const char* text, double volume, int wordsPerMinute, const char* voice), {
  if (Module.suite.speak)
    Module.suite.speak(UTF8ToString(text), volume, wordsPerMinute, UTF8ToString(voice));
});
EM_JS(void, pagePrepareSound, (), { Module.suite.prepareSound(); });
EM_JS(void, pageToggleFullScreen, (), { Module.suite.toggleFullScreen(); });
EM_JS(void, pageDownload, (const char* path, const char* name),
      { Module.suite.download(UTF8ToString(path), UTF8ToString(name)); });
EM_JS(void, pageWaitingForKey, (int waiting), { Module.suite.waitingForKey(waiting); });
EM_JS(void, pageKeyTaken, (int code), { Module.suite.keyTaken(code); });
EM_JS(void, pageProgramEnded, (int code), { Module.suite.programEnded(code); });
EM_JS(void, pageScreenEvent, (const char* kind, int x1, int y1, int x2, int y2, const char* text),
      { Module.suite.screenEvent(UTF8ToString(kind), x1, y1, x2, y2, UTF8ToString(text)); });

}  // namespace

namespace platform {

namespace {

constexpr int MIN_FRAME_MS = 10;  // painted while pausing at most every 10 ms
// A change this long after a pause's deadline still belongs to its end.
constexpr uint64_t MAX_LATE_MS = 100;

class WebBackend;
WebBackend* current = nullptr;

class WebBackend : public Backend {
 public:
  explicit WebBackend(const MachineOptions& options)
      : programName_(options.programName),
        speechVolume_(options.speechVolume / 100.0),
        speechRate_(options.speechRate) {
    start_ms_ = emscripten_get_now();
    current = this;
  }
  ~WebBackend() override {
    closeDisplay();
    current = nullptr;
  }

  int openDisplay(const std::string& title, std::string&) override {
    if (open_)
      return 0;
    open_ = true;
    pageOpenScreen(title.c_str());
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, true, &keyDown);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, &resized);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, false,
                                             &fullScreenChanged);
    layout();
    dirty_ = true;
    paint();
    return 0;
  }

  void closeDisplay() override {
    if (!open_)
      return;
    open_ = false;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, true, nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false,
                                             nullptr);
  }

  void screenChanged() override { dirty_ = true; }

  bool waitKey(uint8_t& key, int& exitCode) override {
    Input input;
    if (!waitFor(false, input, exitCode))
      return false;
    key = input.key;
    return true;
  }

  bool waitInput(Input& input, int& exitCode) override { return waitFor(true, input, exitCode); }

  // The page's pointer on its stage, in device pixels from the stage's corner (as
  // stageSize gives the stage), queued as PointerQueue takes it.
  void pointer(PointerAction action, double stageX, double stageY) {
    if (pointer_.take(action, screenPointAt(shown_, stageX, stageY)) && sleepingForKey_)
      pageWake();
  }

  bool waitUntil(uint64_t deadline_ms, int& exitCode) override {
    pauseSounded_ = soundingHz_ > 0;
    for (;;) {
      if (leaving_) {
        exitCode = 0;
        return false;
      }
      const uint64_t now = now_ms();
      if (now >= deadline_ms) {
        lastDeadline_ms_ = static_cast<int64_t>(deadline_ms);
        return true;
      }
      if (dirty_ && now >= lastPaint_ms_ + MIN_FRAME_MS) {
        paint();
        continue;  // the paint took time: the deadline is looked at afresh
      }
      uint64_t wait = deadline_ms - now;
      if (dirty_)
        wait = std::min<uint64_t>(wait, MIN_FRAME_MS);
      pageSleep_ms(static_cast<double>(wait));
    }
  }

  uint64_t now_ms() override { return static_cast<uint64_t>(emscripten_get_now() - start_ms_); }

  // When a change of the speaker is meant to sound: at the end of the pause
  // just over (a pause ends at its deadline in the program's time, however late
  // the browser woke it), else now. The audio clock then keeps the program's
  // note lengths, the first one included.
  uint64_t programTime_ms() {
    const uint64_t now = now_ms();
    if (lastDeadline_ms_ >= 0 && now - static_cast<uint64_t>(lastDeadline_ms_) <= MAX_LATE_MS)
      return static_cast<uint64_t>(lastDeadline_ms_);
    return now;
  }

  void beforeTone() override {
    // Browsers let a page sound only after a click or a key: the program
    // waits here for one.
    if (!pageSoundReady())
      pageAskForSound();
    // The speaker set up and its clock started here, before the note is
    // traced and timed: the first note's pause then starts with the note.
    if (sampleRate_ == 0 && pageSoundReady()) {
      sampleRate_ = pageSampleRate();
      pageSpeaker(speaker::AMPLITUDE, speaker::RAMP_SECONDS, speaker::highPassA(sampleRate_),
                  speaker::lowPassB(sampleRate_), sampleRate_);
    }
    pagePrepareSound();
  }

  void tone(int frequency_hz) override {
    const bool audible = speaker::audible(frequency_hz, sampleRate_ != 0 ? sampleRate_ : 48000);
    // A note after a silent pause is timed from its own pause, which starts
    // now; any other change from the end of the pause just over.
    const bool afterSilence = frequency_hz > 0 && !pauseSounded_;
    const uint64_t at = afterSilence ? now_ms() : programTime_ms();
    soundingHz_ = frequency_hz;
    pageTone(audible ? frequency_hz : 0, start_ms_ + static_cast<double>(at));
  }

  // The page's voice, in the background (speech.js); it plays beside the speaker.
  // The words of a drawing go into the page's region of the screen's texts
  // as a text at its place.
  bool describesDrawings() const override { return true; }
  void describeDrawing(int x, int y, const std::string& text) override {
    pageScreenEvent("describe", x, y, 0, 0, text.c_str());
  }

  void speak(const std::string& text) override {
    static const std::string voice = learnerVoiceDefinition();
    pageSpeak(voiceInput(text).c_str(), speechVolume_, wordsPerMinute(speechRate_), voice.c_str());
  }

  void layout() {
    const int w = pageStageWidth(), h = pageStageHeight();
    const ScreenRect shown = aspectRect(w, h);
    shown_ = shown;
    const ScreenSize whole = sharpIntermediate(shown.w, shown.h);
    pageLayout(shown.x, shown.y, shown.w, shown.h, whole.w, whole.h);
    dirty_ = true;
    paint();
  }

  // The page's button back to its start: the program ends at its next wait,
  // as when its window is closed.
  void leave() {
    leaving_ = true;
    if (sleepingForKey_)
      pageWake();
  }

  void screenshot() {
    std::string base = programName_.empty() ? "screen" : programName_;
    for (char& c : base) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    char name[64];
    std::snprintf(name, sizeof name, "%s-%04d.png", base.c_str(), ++screenshots_);
    const std::string path = std::string("/tmp/") + name;
    std::string error;
    if (writeScreenPng(path, error)) {
      pageDownload(path.c_str(), name);
    }
  }

 private:
  // Waits for a key or, when `pointer`, for a pointer event too; the keys
  // come first, as they were typed ahead.
  bool waitFor(bool pointer, Input& input, int& exitCode) {
    while ((keys_.empty() && (!pointer || pointer_.empty())) || leaving_) {
      if (leaving_) {
        exitCode = 0;  // as a closed window: the page's way back to its start
        return false;
      }
      if (!open_) {
        exitCode = 99;  // no screen, no keyboard: no key can come any more
        return false;
      }
      paint();
      pageWaitingForKey(1);
      sleepingForKey_ = true;
      pageSleepUntilWoken();
      sleepingForKey_ = false;
      pageWaitingForKey(0);
    }
    lastDeadline_ms_ = -1;  // what follows a key follows it now
    if (!keys_.empty()) {
      input.isPointer = false;
      input.key = keys_.pop();
      pageKeyTaken(input.key);
      return true;
    }
    input.isPointer = true;
    input.pointer = pointer_.pop();
    return true;
  }

  void paint() {
    lastPaint_ms_ = now_ms();
    if (!dirty_ || !open_)
      return;
    dirty_ = false;
    shownPixels(framebuffer(), currentPalette(&shownColour), true, rgba_);
    pagePaint(rgba_.data(), SCREEN_WIDTH, SCREEN_HEIGHT);
  }

  // A press into a full queue is lost whole: the two codes of a special key
  // count as one key, as in the PC's buffer.
  void queue(const std::vector<uint8_t>& bytes) {
    if (bytes.empty() || !keys_.push(bytes))
      return;
    if (sleepingForKey_)
      pageWake();
  }

  static bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
  }

  // The browser's own keys, which the programs do not need: reload, full
  // screen, developer tools, tabs, zoom, history.
  static bool browserKeeps(const EmscriptenKeyboardEvent& e) {
    const std::string code = e.code;
    if (e.metaKey || code == "F5" || code == "F11" || code == "F12")
      return true;
    if (e.ctrlKey && !e.altKey) {
      if (e.shiftKey)
        return true;
      static const char* const CTRL_KEEPS[] = {
          "KeyT",     "KeyW",  "KeyN",  "KeyR",   "KeyL",      "Tab",           "PageUp",
          "PageDown", "Equal", "Minus", "Digit0", "NumpadAdd", "NumpadSubtract"};
      for (const char* kept : CTRL_KEEPS) {
        if (code == kept)
          return true;
      }
    }
    if (e.altKey && !e.ctrlKey &&
        (code == "ArrowLeft" || code == "ArrowRight" || code == "Home" || code == "F4"))
      return true;
    return false;
  }

  static EM_BOOL keyDown(int, const EmscriptenKeyboardEvent* e, void* data) {
    auto* self = static_cast<WebBackend*>(data);
    const std::string code = e->code;
    if ((code == "Enter" || code == "NumpadEnter") && e->altKey && !e->ctrlKey) {
      if (!e->repeat)
        pageToggleFullScreen();
      return true;
    }
    if (code == "F5" && e->ctrlKey) {
      if (!e->repeat)
        self->screenshot();
      return true;
    }
    if (browserKeeps(*e))
      return false;
    KeyPress press;
    press.key = pcKeyFromName(code);
    const char* key = e->key;
    if (std::strlen(key) == 1 && key[0] >= 'a' - 32 && key[0] <= 'z') {
      const char lower = static_cast<char>(key[0] | 0x20);
      if (lower >= 'a' && lower <= 'z')
        press.letter = lower;
    }
    press.shift = e->shiftKey;
    press.ctrl = e->ctrlKey;
    press.alt = e->altKey;
    // The page cannot ask the NumLock state: the keypad says it by what it types.
    press.numLock = startsWith(e->code, "Numpad") && std::strlen(key) == 1;
    std::vector<uint8_t> bytes;
    if (!pcKeyBytes(press, bytes)) {
      // A key that types one character (not "Shift", "Dead", "AltGraph").
      const size_t length = std::strlen(key);
      const auto first = static_cast<unsigned char>(key[0]);
      const size_t one = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
      if (length == 0 || length != one)
        return false;
      pcTextBytes(key, bytes);
    }
    self->queue(bytes);
    return true;
  }

  static EM_BOOL resized(int, const EmscriptenUiEvent*, void* data) {
    static_cast<WebBackend*>(data)->layout();
    return false;
  }

  static EM_BOOL fullScreenChanged(int, const EmscriptenFullscreenChangeEvent*, void* data) {
    static_cast<WebBackend*>(data)->layout();
    return false;
  }

  std::string programName_;
  double speechVolume_;  // 0..1
  int speechRate_;       // percent of the voice's normal rate
  double start_ms_ = 0;
  bool open_ = false;
  bool dirty_ = false;
  bool sleepingForKey_ = false;
  bool leaving_ = false;
  int64_t lastDeadline_ms_ = -1;  // the deadline of the pause just over; -1: none
  int soundingHz_ = 0;            // the speaker's tone now
  bool pauseSounded_ = false;     // a tone sounded through the last pause
  double sampleRate_ = 0;         // the page's, once its speaker is set up; 0 before
  uint64_t lastPaint_ms_ = 0;
  int screenshots_ = 0;
  KeyQueue keys_;
  PointerQueue pointer_;  // since the program last took one
  ScreenRect shown_;      // where the picture stands on the stage
  std::vector<uint32_t> rgba_;
};

// What a screen reader is to hear: the texts on the screen, kept by the page
// from the texts drawn and what clears, takes or puts back parts of it.
void screenEvent(const TraceEvent& event) {
  switch (event.ev) {
    case TraceKind::text:
      pageScreenEvent("text", event.x, event.y, 0, 0, event.s.c_str());
      break;
    case TraceKind::clear:
      pageScreenEvent("clear", 0, 0, 0, 0, "");
      break;
    case TraceKind::get:
      pageScreenEvent("get", event.x1, event.y1, event.x2, event.y2, "");
      break;
    case TraceKind::put:
      pageScreenEvent("put", event.x, event.y, 0, 0, event.op.c_str());
      break;
    default:
      break;
  }
}

bool persistFolder() {
  return pagePersistFolder() != 0;
}

bool takeFolderLock(bool exclusive, int wait_ms) {
  return pageTakeFolderLock(exclusive ? 1 : 0, wait_ms) != 0;
}

}  // namespace

int runProgram(const char* programName, int (*entry)(), int argc, char** argv, const char*,
               const ProgramOptions* own) {
  MachineOptions options;
  options.programOptions = own;
  bool headless = false;
  std::string error;
  options.programName = programName;
  if (!parseOptions(argc, argv, options, headless, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    pageProgramEnded(2);
    return 2;
  }
  pageOpenFolder(options.courseFolder ? "/course" : "/data");
  sys::setChangeObserver(&persistFolder);
  sys::setOuterLock({&takeFolderLock, &pageReleaseFolderLock});
  installMachine(std::make_unique<WebBackend>(options), options);
  currentMachine()->eventObserver = &screenEvent;
  const int code = runOnMachine(entry);
  uninstallMachine();
  sys::setChangeObserver(nullptr);
  sys::setOuterLock({});
  pageProgramEnded(code);
  return code;
}

}  // namespace platform

// The page's buttons.
extern "C" {
EMSCRIPTEN_KEEPALIVE void webScreenshot() {
  if (platform::current != nullptr)
    platform::current->screenshot();
}
EMSCRIPTEN_KEEPALIVE void webLeave() {
  if (platform::current != nullptr)
    platform::current->leave();
}
// The pointer on the stage (0 down, 1 move, 2 up), in device pixels from its corner.
EMSCRIPTEN_KEEPALIVE void webPointer(int action, double stageX, double stageY) {
  if (platform::current != nullptr && action >= 0 && action <= 2)
    platform::current->pointer(static_cast<platform::PointerAction>(action), stageX, stageY);
}
EMSCRIPTEN_KEEPALIVE void webRelayout() {
  if (platform::current != nullptr)
    platform::current->layout();
}
}
