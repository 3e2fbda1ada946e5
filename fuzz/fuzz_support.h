// What the fuzz targets share: a scratch folder in memory where the input
// becomes a data file, the headless machine that the programs draw on, and
// checks that stop the run with a message when a property does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backends/headless/headless.h"
#include "platform/program_end.h"

namespace fuzzsupport {

// Stops the run as a crash, so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

// A fresh folder (in /dev/shm when there is one, so that the files stay in
// memory), made once per process, is the current directory for the lifetime of
// this guard; the fuzzer's own paths are relative to the folder it started in.
class InScratchFolder {
 public:
  InScratchFolder();
  ~InScratchFolder();
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;
};
// Removes every file of the scratch folder.
void clearScratchFolder();
void putFile(const std::string& name, const uint8_t* data, size_t size);
void putFile(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> fileBytes(const std::string& name);
bool fileExists(const std::string& name);

// The options of a machine that keeps no events: nothing reads them, and
// keeping them would be most of the cost of an input.
platform::HeadlessOptions unobserved();

// Key bytes as the key notation of the headless machine.
std::string keyNotation(const std::vector<uint8_t>& keys);
std::string repeatKeys(const std::string& keys, int times);

// Runs `step` with these keys queued; a program end inside it (keys used up, a
// run-time error report, a start-up failure) ends the step. True when the step
// returned by itself.
template <typename Step>
bool withKeys(platform::HeadlessMachine& machine, const std::string& keys, Step step) {
  machine.addKeys(keys);
  try {
    step();
  } catch (const platform::ProgramEnd&) {
    return false;
  }
  return true;
}

// The records of a file of fixed-size records: whole ones only.
std::vector<std::vector<uint8_t>> wholeRecords(const uint8_t* data, size_t size, size_t recordSize);

}  // namespace fuzzsupport
