#include "common/settings_screens.h"

#include <array>

#include "common/record_bytes.h"
#include "common/session.h"
#include "common/settings.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "platform/storage/record_file.h"
#include "platform/timer.h"

namespace common {

namespace {

// What each program shows while it looks for ZUZO.SHU.
struct SettingsTexts {
  const char* creationNotice;
  int noticeX;
  int noticeY;
  int noticeMs;
  const char* creationFailed;
  int failedX;
  int failedY;
  const char* diskProblem;
};

const SettingsTexts& textsFor(ProgramId program) {
  static const SettingsTexts TIBREN_TEXTS{"Opening new param file",     0,  0,  5000,
                                          "Problem writing param file", 10, 20, "Disk problems"};
  static const SettingsTexts MELDOR_TEXTS{
      "Writing New Param file",         0, 20, 2500,
      "could not write New Param File", 0, 30, "disk problems reading param file"};
  static const SettingsTexts FENDU_TEXTS{
      "Writing new param file",         0, 20, 3000,
      "Could not write New Param File", 0, 30, "Disk problems reading Param File"};
  return forProgram(program, TIBREN_TEXTS, MELDOR_TEXTS, FENDU_TEXTS);
}

constexpr int FAILURE_NOTICE_MS = 2000;
constexpr int DISK_PROBLEM_MS = 5000;

[[noreturn]] void diskProblem(const SettingsTexts& texts) {
  platform::consoleLine(texts.diskProblem);
  platform::delay_ms(DISK_PROBLEM_MS);
  platform::endProgram(1);
}

// No usable record on disk: announce the new file, take the defaults and try
// to write them. The program goes on with the defaults either way.
void createSettingsFile(Session& session, const SettingsTexts& texts) {
  platform::outTextXY(texts.noticeX, texts.noticeY, texts.creationNotice);
  platform::delay_ms(texts.noticeMs);
  session.settings = defaultSettings(session.program);
  const auto bytes = encodeSettings(session.settings);
  const platform::IoResult result =
      platform::rewriteFile(SETTINGS_FILE_NAME, SETTINGS_RECORD_SIZE, {recordBytes(bytes)});
  // A write failure after the creation is treated like a failed creation: there
  // was no file before, so nothing is lost, and the next start tries again.
  if (result != platform::IO_OK) {
    platform::outTextXY(texts.failedX, texts.failedY, texts.creationFailed);
    platform::delay_ms(FAILURE_NOTICE_MS);
  }
}

}  // namespace

void loadSettings(Session& session) {
  const SettingsTexts& texts = textsFor(session.program);
  platform::RecordFile file;
  const platform::IoResult result =
      file.open(SETTINGS_FILE_NAME, SETTINGS_RECORD_SIZE, platform::Needs::readingOnly);
  if (result == platform::IO_OK) {
    if (file.count() < 1) {
      // Shorter than one record: nothing on disk can be used, so the file is
      // made anew as if it were missing.
      file.close();
      createSettingsFile(session, texts);
      return;
    }
    std::array<uint8_t, SETTINGS_RECORD_SIZE> bytes{};
    const platform::IoResult readResult = file.read(0, bytes.data());
    file.close();
    if (readResult != platform::IO_OK)
      diskProblem(texts);
    session.settings = decodeSettings(bytes.data());
  } else if (result == platform::IO_FILE_NOT_FOUND) {
    createSettingsFile(session, texts);
  } else {
    diskProblem(texts);
  }
}

}  // namespace common
