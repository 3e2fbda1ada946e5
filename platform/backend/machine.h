// Inside the platform layer: what a backend provides to the machine core. The
// core (graphics state, framebuffer, scripted keys, trace, snapshots, pause
// deadlines, random generator) is shared by every backend.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/window_choice.h"
#include "platform/pointer.h"
#include "platform/program_options.h"

namespace platform {

class Backend {
 public:
  virtual ~Backend() = default;
  // Opens the display for the program `title`. 0 on success; a negative code
  // and a message (SDL's, for the window) on failure.
  virtual int openDisplay(const std::string& title, std::string& message) = 0;
  virtual void closeDisplay() = 0;
  // The framebuffer or the colours may have changed; the backend shows them at
  // its next chance (a window repaints at once when it is idle).
  virtual void screenChanged() = 0;
  // Blocks until a key byte is available. Returns false when the program must
  // end instead (window closed: exitCode 0; headless keys used up: 99).
  virtual bool waitKey(uint8_t& key, int& exitCode) = 0;
  // Blocks until a key byte or a pointer event (see platform/pointer.h) is
  // available; a backend without a pointer waits for a key.
  virtual bool waitInput(Input& input, int& exitCode) {
    input.isPointer = false;
    return waitKey(input.key, exitCode);
  }
  // Blocks until the absolute time deadline_ms (milliseconds since start).
  // Returns false when the program must end (window closed: exitCode 0).
  virtual bool waitUntil(uint64_t deadline_ms, int& exitCode) = 0;
  virtual uint64_t now_ms() = 0;
  virtual void tone(int frequency_hz) = 0;  // 0 turns the tone off
  // Before a tone is traced and started: a backend that may sound only after
  // the user has allowed it (the page) waits here for that, so that the tone
  // and its timing start after it.
  virtual void beforeTone() {}
  // Starts saying `text` (see platform/speech/speech.h) and returns at once;
  // an empty text only stops what is being said. Backends without a voice
  // say nothing.
  virtual void speak(const std::string& text) { (void)text; }
  // A screen reader's words for a drawing (see describeDrawing in
  // platform/graphics.h); backends without a screen reader take none.
  virtual bool describesDrawings() const { return false; }
  virtual void describeDrawing(int x, int y, const std::string& text) {
    (void)x;
    (void)y;
    (void)text;
  }
};

// Options of the platform layer shared by every backend.
struct MachineOptions {
  std::string programName;
  std::string keys;        // key notation, taken before the backend's keys
  std::string pointer;     // pointer notation (pointer_script.h), taken after the keys
  bool keysStdin = false;  // headless only
  bool seeded = false;
  uint32_t seed = 0;
  std::string traceFile;
  // The trace already opened for traceFile (by the start, which ends when it
  // cannot be made), or -1.
  int traceFd = -1;
  std::string snapshotDir;
  std::string screenshotDir;  // the window's Ctrl+F5 (--screenshots); empty: the current folder
  bool skipTitle = false;     // past the title: pauses and tones skipped, its key given
  WindowChoice windowChoice;  // --fullscreen, --window, --scaling
  std::string folder;         // --dir: run there
  bool userFolder = false;    // --user-data: run in the user's data folder
  bool courseFolder = false;  // --course: run in the user's copy of the ready course
  bool help = false;          // --help: the usage, nothing run
  bool version = false;       // --version
  bool speak = false;         // --speak: spoken Mandarin
  int speechVolume = 80;      // --speech-volume, 0..100
  int speechRate = 100;       // --speech-rate, 50..150 (percent of the voice's normal)
  // The program's own options: the list it registered (runProgram), and what
  // they took, in the program's struct (see program_options.h).
  const ProgramOptions* programOptions = nullptr;
  std::any own;
};

// Parses the platform options (--headless, --keys, --keys-file, --keys-stdin,
// --pointer, --pointer-file,
// --seed, --trace, --snapshots, the window's, the folders', --help, --version),
// as "--name value" or "--name=value", those of options.programName alone, and
// the program's own (options.programOptions) into options.own;
// the keys of --keys-file are read here. Returns false with a message on a bad
// option or a stray argument, also when --help or --version is among them.
bool parseOptions(int argc, char** argv, MachineOptions& options, bool& headless,
                  std::string& error);

std::unique_ptr<Backend> makeHeadlessBackend(const MachineOptions& options);

// Installs a machine with this backend as the current one; every platform call
// goes to it until it is uninstalled.
void installMachine(std::unique_ptr<Backend> backend, const MachineOptions& options);
void uninstallMachine();
// Runs a program entry function on the current machine: catches ProgramEnd,
// traces the exit, writes the final snapshot, and returns the exit code.
int runOnMachine(int (*entry)());

}  // namespace platform

namespace platform {

// Writes the current screen, in the shown colours, as the screenshot of the
// window's Ctrl+F5 and the page's picture: 1600 x 1200, each pixel a block of
// 5 x 6, so that a picture viewer, which shows square pixels, shows it at 4:3
// as the window does (snapshots stay 320 x 200). False with a message on
// failure.
bool writeScreenPng(const std::string& path, std::string& error);
// The same picture as the bytes of a PNG file. False with a message when no
// machine is installed.
bool screenPngBytes(std::vector<uint8_t>& png, std::string& error);

}  // namespace platform
