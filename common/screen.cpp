#include "common/screen.h"

#include <string>

#include "common/settings.h"
#include "common/settings_screens.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "platform/speaker.h"
#include "platform/timer.h"

namespace common {

namespace {

constexpr size_t MESSAGE_LENGTH = 30;
constexpr int MESSAGE_X = 20;
constexpr int MESSAGE_Y = 100;
constexpr int BEEP_HZ = 440;

void saveScreenAndClear(Session& session) {
  platform::getImage(0, 0, platform::SCREEN_WIDTH - 1, platform::SCREEN_HEIGHT - 1,
                     session.screenSaveBuffer);
  platform::clearDevice();
}

void restoreScreen(const Session& session) {
  platform::clearDevice();
  platform::putImage(0, 0, session.screenSaveBuffer, platform::PutOp::copy);
}

void drawBox(int x1, int y1, int x2, int y2) {
  platform::drawLine(x1, y1, x2, y1);
  platform::drawLine(x2, y1, x2, y2);
  platform::drawLine(x2, y2, x1, y2);
  platform::drawLine(x1, y2, x1, y1);
}

}  // namespace

void startUp(Session& session, ProgramId program) {
  session.program = program;
  openGraphicsScreen();
  loadSettings(session);
  applyDisplaySettings(session.settings);
  platform::setViewport(0, 0, platform::SCREEN_WIDTH - 1, platform::SCREEN_HEIGHT - 1, true);
  // The save buffer gets its room now, so that a message never has to find it.
  session.screenSaveBuffer.width = platform::SCREEN_WIDTH;
  session.screenSaveBuffer.height = platform::SCREEN_HEIGHT;
  session.screenSaveBuffer.pixels.assign(
      static_cast<size_t>(platform::SCREEN_WIDTH) * platform::SCREEN_HEIGHT, 0);
  // Taken from the freshly cleared screen, so it holds background pixels only.
  platform::getImage(1, 1, 8, 10, session.blankCell);
}

void openGraphicsScreen() {
  // The display driver is built into the platform layer, so there is no
  // registration step that could fail; only opening the screen can.
  std::string message;
  if (platform::openGraphics(message) != 0) {
    platform::consoleLine("Graphics error: " + message);
    platform::consoleLine("(you probably don't have a graphics card!)");
    platform::consoleLine("Program aborted...");
    platform::endProgram(1);
  }
}

void applyDisplaySettings(const SettingsRecord& settings) {
  // Values a foreign or damaged settings file may hold: any letter colour but
  // white gives gold letters, and the background is kept to a CGA colour number.
  platform::setGraphicsMode(settings.letterColour == 1 ? 1 : 0);
  platform::setBackgroundColour(settings.backgroundColour & 0x0F);
  platform::setLineThickness(lineThickness(settings));
}

void closeGraphicsScreen() {
  platform::closeGraphics();
}

void showMessage(Session& session, const std::string& text) {
  const std::string shown = text.substr(0, MESSAGE_LENGTH);
  const bool soundOn = session.settings.soundOn != 0;
  if (session.program == ProgramId::tibren) {
    saveScreenAndClear(session);
    drawCornerFrame();
    platform::outTextXY(MESSAGE_X, MESSAGE_Y, shown);
    if (soundOn) {
      platform::sound(BEEP_HZ);
      platform::delay_ms(500);
      platform::noSound();
      platform::delay_ms(1500);
    } else {
      platform::delay_ms(2000);
    }
  } else {
    // MELDOR and FENDU start the beep before the screen changes.
    if (soundOn)
      platform::sound(BEEP_HZ);
    saveScreenAndClear(session);
    platform::outTextXY(MESSAGE_X, MESSAGE_Y, shown);
    if (soundOn) {
      platform::delay_ms(500);
      platform::noSound();
      platform::delay_ms(500);
    } else {
      platform::delay_ms(2000);
    }
  }
  restoreScreen(session);
}

void showWrongAnswer(Session& session, const std::string& text) {
  const std::string shown = text.substr(0, MESSAGE_LENGTH);
  saveScreenAndClear(session);
  platform::outTextXY(MESSAGE_X, MESSAGE_Y, shown);
  if (session.settings.soundOn != 0) {
    platform::sound(300);
    platform::delay_ms(500);
    platform::sound(277);
    platform::delay_ms(1000);
    platform::noSound();
  } else {
    platform::delay_ms(2000);
  }
  restoreScreen(session);
}

void drawCornerFrame() {
  drawBox(16, 16, 294, 176);
  drawBox(0, 0, 24, 24);
  drawBox(286, 0, 310, 24);
  drawBox(0, 168, 24, 190);
  drawBox(286, 168, 310, 190);
}

void showCursor(const Session& session, int x, int y) {
  platform::putImage(x, y, session.blankCell, platform::PutOp::notPut);
}

void eraseCell(const Session& session, int x, int y) {
  platform::putImage(x, y, session.blankCell, platform::PutOp::andPut);
}

std::string rightAligned(long value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
  }
  return digits;
}

}  // namespace common
