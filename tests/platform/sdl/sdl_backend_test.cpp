// The window backend under SDL's dummy video driver: key events go in through
// SDL's own queue, exactly as the window system delivers them, and come out as
// the bytes a PC keyboard gives.
#include "platform/backends/sdl/sdl_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend/machine.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "tests/support/temp_dir.h"

namespace {

void pushKey(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = sym;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushText(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// One key press as the window system reports it: the press, the text it types
// (if any), the release.
void press(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE,
           const char* text = nullptr) {
  pushKey(SDL_KEYDOWN, sym, scancode, mod);
  if (text)
    pushText(text);
  pushKey(SDL_KEYUP, sym, scancode, mod);
}

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform::MachineOptions options;
    options.programName = "SMOKE";
    platform::installMachine(platform::makeSdlBackend(options), options);
    std::string message;
    ASSERT_EQ(platform::openGraphics(message), 0) << message;
  }
  void TearDown() override {
    platform::closeGraphics();
    platform::uninstallMachine();
  }

  // The bytes one key press gives: everything read before a sentinel key.
  std::vector<uint8_t> bytesOf(void (*pressKey)()) {
    pressKey();
    press(SDLK_z, SDL_SCANCODE_Z, KMOD_NONE, "z");
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 8; ++i) {
      uint8_t key = platform::readKey();
      if (key == 'z')
        return bytes;
      bytes.push_back(key);
    }
    ADD_FAILURE() << "the sentinel key never came";
    return bytes;
  }
};

using Bytes = std::vector<uint8_t>;

struct KeyCase {
  const char* name;
  void (*pressKey)();
  Bytes expected;
};

const KeyCase KEY_CASES[] = {
    {"letter", [] { press(SDLK_a, SDL_SCANCODE_A, KMOD_NONE, "a"); }, {'a'}},
    {"shifted letter", [] { press(SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, "A"); }, {'A'}},
    {"digit", [] { press(SDLK_7, SDL_SCANCODE_7, KMOD_NONE, "7"); }, {'7'}},
    {"space", [] { press(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, " "); }, {' '}},
    {"Enter", [] { press(SDLK_RETURN, SDL_SCANCODE_RETURN); }, {13}},
    {"keypad Enter", [] { press(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER); }, {13}},
    {"Backspace", [] { press(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE); }, {8}},
    {"Escape", [] { press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); }, {27}},
    {"Tab", [] { press(SDLK_TAB, SDL_SCANCODE_TAB); }, {9}},
    {"Shift+Tab", [] { press(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT); }, {0, 15}},
    {"Up", [] { press(SDLK_UP, SDL_SCANCODE_UP); }, {0, 72}},
    {"Down", [] { press(SDLK_DOWN, SDL_SCANCODE_DOWN); }, {0, 80}},
    {"Left", [] { press(SDLK_LEFT, SDL_SCANCODE_LEFT); }, {0, 75}},
    {"Right", [] { press(SDLK_RIGHT, SDL_SCANCODE_RIGHT); }, {0, 77}},
    {"Home", [] { press(SDLK_HOME, SDL_SCANCODE_HOME); }, {0, 71}},
    {"End", [] { press(SDLK_END, SDL_SCANCODE_END); }, {0, 79}},
    {"Page Up", [] { press(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP); }, {0, 73}},
    {"Page Down", [] { press(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN); }, {0, 81}},
    {"Insert", [] { press(SDLK_INSERT, SDL_SCANCODE_INSERT); }, {0, 82}},
    {"Delete", [] { press(SDLK_DELETE, SDL_SCANCODE_DELETE); }, {0, 83}},
    {"F1", [] { press(SDLK_F1, SDL_SCANCODE_F1); }, {0, 59}},
    {"F10", [] { press(SDLK_F10, SDL_SCANCODE_F10); }, {0, 68}},
    {"Shift+F2", [] { press(SDLK_F2, SDL_SCANCODE_F2, KMOD_LSHIFT); }, {0, 85}},
    {"keypad 7 with NumLock", [] { press(SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM, "7"); }, {'7'}},
    {"keypad 0 with NumLock", [] { press(SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, "0"); }, {'0'}},
    {"keypad 8 without NumLock", [] { press(SDLK_KP_8, SDL_SCANCODE_KP_8); }, {0, 72}},
    {"keypad point without NumLock",
     [] { press(SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD); },
     {0, 83}},
    // A window system that still types the digit must not make it two keys.
    {"keypad 1 without NumLock, with text",
     [] { press(SDLK_KP_1, SDL_SCANCODE_KP_1, KMOD_NONE, "1"); },
     {0, 79}},
    {"Ctrl+C", [] { press(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL); }, {3}},
    {"Alt+X", [] { press(SDLK_x, SDL_SCANCODE_X, KMOD_LALT, "x"); }, {0, 45}},
    {"AltGr types its character", [] { press(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, "@"); }, {'@'}},
    {"code page 437 letter", [] { pushText("\xC3\xBC"); }, {129}},  // u with diaeresis
    {"character outside the code page", [] { pushText("\xE2\x82\xAC"); }, {}},
    {"a modifier alone", [] { press(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT); }, {}},
    {"Alt+Enter switches full screen",
     [] { press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT); },
     {}},
};

TEST_F(SdlBackendTest, KeysGiveThePcCodes) {
  for (const KeyCase& c : KEY_CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bytesOf(c.pressKey), c.expected) << c.name;
  }
}

TEST_F(SdlBackendTest, KeysTypedDuringAPauseStayQueued) {
  press(SDLK_a, SDL_SCANCODE_A, KMOD_NONE, "a");
  press(SDLK_UP, SDL_SCANCODE_UP);
  platform::delay_ms(5);
  EXPECT_EQ(platform::readKey(), 'a');
  EXPECT_EQ(platform::readKey(), 0);
  EXPECT_EQ(platform::readKey(), 72);
}

TEST_F(SdlBackendTest, PauseEndsAtItsDeadline) {
  using namespace std::chrono;
  auto before = steady_clock::now();
  uint64_t start = platform::now_ms();
  platform::delay_ms(30);
  auto elapsed = duration_cast<milliseconds>(steady_clock::now() - before).count();
  EXPECT_GE(platform::now_ms() - start, 30u);
  EXPECT_GE(elapsed, 29);
  EXPECT_LT(elapsed, 250);  // generous: the machine may be busy
}

TEST_F(SdlBackendTest, ClosingTheWindowEndsTheProgramWithZero) {
  press(SDLK_a, SDL_SCANCODE_A, KMOD_NONE, "a");
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  try {
    platform::readKey();
    FAIL() << "the program went on";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code, 0);
  }
  try {
    platform::delay_ms(1000);
    FAIL() << "the program went on";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code, 0);
  }
}

TEST_F(SdlBackendTest, CtrlF5SavesTheScreenAsPng) {
  testsupport::TempDir dir;
  platform::drawLine(0, 0, 319, 199);
  press(SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL);
  press(SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL);
  press(SDLK_z, SDL_SCANCODE_Z, KMOD_NONE, "z");
  EXPECT_EQ(platform::readKey(), 'z');  // the screenshot key is no key of the program
  for (const char* name : {"smoke-0001.png", "smoke-0002.png"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> png = testsupport::readFileBytes(name);
    ASSERT_GT(png.size(), 24u) << name;
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    // IHDR: 1600 x 1200, the window's 4:3 in a viewer's square pixels
    EXPECT_EQ(png[16] * 16777216 + png[17] * 65536 + png[18] * 256 + png[19], 1600);
    EXPECT_EQ(png[20] * 16777216 + png[21] * 65536 + png[22] * 256 + png[23], 1200);
  }
  // The title bar names the last one, with its whole path, for two seconds,
  // then the program again.
  SDL_Window* window = SDL_GetWindowFromID(1);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(std::string(SDL_GetWindowTitle(window)),
            "Screenshot saved: " + (std::filesystem::current_path() / "smoke-0002.png").string());
  platform::delay_ms(2050);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "SMOKE");
}

// Ctrl+F5 in a window whose pictures go to `folder`: the window's title after it.
std::string titleAfterScreenshot(const std::string& folder) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  platform::MachineOptions options;
  options.programName = "SMOKE";
  options.screenshotDir = folder;
  platform::installMachine(platform::makeSdlBackend(options), options);
  std::string message;
  EXPECT_EQ(platform::openGraphics(message), 0) << message;
  press(SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL);
  press(SDLK_z, SDL_SCANCODE_Z, KMOD_NONE, "z");
  EXPECT_EQ(platform::readKey(), 'z');
  SDL_Window* window = SDL_GetWindowFromID(1);
  const std::string title = window ? SDL_GetWindowTitle(window) : "no window";
  platform::closeGraphics();
  platform::uninstallMachine();
  return title;
}

// With a folder for the pictures (the pictures folder, or --screenshots): made
// when missing, and the title names the whole path.
TEST(SdlBackendScreenshots, GoToTheirFolderMadeIfMissing) {
  testsupport::TempDir dir;
  const std::string folder = (dir.path() / "home/Pictures").string();
  EXPECT_EQ(titleAfterScreenshot(folder), "Screenshot saved: " + folder + "/smoke-0001.png");
  EXPECT_GT(testsupport::readFileBytes(folder + "/smoke-0001.png").size(), 24u);
  EXPECT_FALSE(std::filesystem::exists("smoke-0001.png"));
}

// A picture that cannot be written (here a folder no file can be made in, as
// a read-only pictures folder) is said in the title bar as a saved one is.
TEST(SdlBackendScreenshots, OneThatCannotBeSavedIsSaidInTheTitle) {
  const std::string title = titleAfterScreenshot("/proc/self");
  EXPECT_EQ(title.rfind("Screenshot not saved: ", 0), 0u) << title;
}

// Twenty Backspaces typed ahead: the first fifteen are kept, as on the PC; a
// key typed once there is room again is taken.
TEST_F(SdlBackendTest, AFullQueueDropsTheKeysBeyondFifteen) {
  for (int i = 0; i < 20; ++i) press(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
  press(SDLK_UP, SDL_SCANCODE_UP);  // dropped whole, not half
  platform::delay_ms(5);
  for (int i = 0; i < 15; ++i) ASSERT_EQ(platform::readKey(), 8) << "key " << i;
  press(SDLK_z, SDL_SCANCODE_Z, KMOD_NONE, "z");
  press(SDLK_q, SDL_SCANCODE_Q, KMOD_NONE, "q");
  EXPECT_EQ(platform::readKey(), 'z');
  EXPECT_EQ(platform::readKey(), 'q');
}

// What the window shows: the pixels of the window after it has repainted.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

SDL_Window* programWindow() {
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id))
      return window;
  }
  return nullptr;
}

WindowPicture showAt(int width, int height) {
  SDL_Window* window = programWindow();
  EXPECT_NE(window, nullptr);
  WindowPicture picture;
  if (!window)
    return picture;
  SDL_SetWindowSize(window, width, height);
  platform::delay_ms(30);  // the window repaints while the program pauses
  SDL_Renderer* renderer = SDL_GetRenderer(window);
  SDL_GetRendererOutputSize(renderer, &picture.width, &picture.height);
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, picture.pixels.data(),
                                 picture.width * 4),
            0)
      << SDL_GetError();
  for (uint32_t& p : picture.pixels) p &= 0xFFFFFF;
  return picture;
}

constexpr uint32_t RED = 0xAA0000, WHITE = 0xFFFFFF, BLACK = 0x000000;

// White on red, a full-width line across row 100 and one down column 160.
void drawCross() {
  platform::setGraphicsMode(1);
  platform::setBackgroundColour(4);
  platform::drawLine(0, 100, 319, 100);
  platform::drawLine(160, 0, 160, 199);
}

TEST_F(SdlBackendTest, WholeMultipleShowsEachPixelAsABlock) {
  drawCross();
  // 1600 x 1200 is 4:3 and 5 x 6 times the screen: every pixel a clean block.
  WindowPicture picture = showAt(1600, 1200);
  ASSERT_EQ(picture.width, 1600);
  ASSERT_EQ(picture.height, 1200);
  int wrong = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      wrong += picture.at(x, y) != platform::shownColour(platform::getPixel(x / 5, y / 6));
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(SdlBackendTest, OtherShapesAreLetterboxedAndStaySharp) {
  drawCross();
  // 1000 x 700: the 4:3 picture is 933 x 700, from x = 33, black bars beside it.
  WindowPicture picture = showAt(1000, 700);
  ASSERT_EQ(picture.width, 1000);
  ASSERT_EQ(picture.height, 700);
  for (int y : {0, 200, 699}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(picture.at(10, y), BLACK);
    EXPECT_EQ(picture.at(32, y), BLACK);
    EXPECT_EQ(picture.at(34, y), RED);
    EXPECT_EQ(picture.at(965, y), RED);
    EXPECT_EQ(picture.at(990, y), BLACK);
  }
  // Row 100 of the screen covers rows 350..353 of the window: white in the
  // middle, red around it, and at most two blended rows on each edge (a smooth
  // scaling of the whole picture would blend three or four).
  int blended = 0;
  for (int y = 330; y < 375; ++y) {
    uint32_t c = picture.at(300, y);
    if (c != RED && c != WHITE)
      ++blended;
    if (y < 348 || y > 355) {
      EXPECT_EQ(c, RED) << y;
    }
  }
  EXPECT_EQ(picture.at(300, 352), WHITE);
  EXPECT_LE(blended, 4);
  // Column 160 likewise across the width (x = 33 + 160 * 933 / 320 = 499.5).
  blended = 0;
  for (int x = 480; x < 520; ++x) {
    uint32_t c = picture.at(x, 100);
    if (c != RED && c != WHITE)
      ++blended;
  }
  EXPECT_EQ(picture.at(501, 100), WHITE);
  EXPECT_LE(blended, 4);
}

TEST_F(SdlBackendTest, AltEnterTogglesFullScreen) {
  SDL_Window* window = programWindow();
  ASSERT_NE(window, nullptr);
  auto fullScreen = [window] {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
  };
  EXPECT_FALSE(fullScreen());
  press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
  platform::delay_ms(5);
  EXPECT_TRUE(fullScreen());
  press(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT);
  platform::delay_ms(5);
  EXPECT_FALSE(fullScreen());
}

TEST_F(SdlBackendTest, TonesPlayWhileTheProgramPauses) {
  // Through the dummy audio device: the tone path must neither block nor crash,
  // and pauses keep their time while the device opens and runs.
  uint64_t start = platform::now_ms();
  platform::sound(440);
  platform::delay_ms(40);
  platform::sound(277);
  platform::delay_ms(40);
  platform::noSound();
  platform::delay_ms(40);
  EXPECT_GE(platform::now_ms() - start, 120u);
  EXPECT_LT(platform::now_ms() - start, 400u);
}

// No sound device: one line on standard error, none of the audio library's
// own, and the program goes on silent. AUDIODEV names a device ALSA lacks, so
// ALSA complains on any machine.
TEST(SdlBackendSound, WithoutADeviceTheProgramSaysOnceThatItRunsSilent) {
  const struct {
    const char* driver;
    const char* device;
  } cases[] = {{"nonexistent", ""}, {"alsa", "nosuchpcm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    setenv("AUDIODEV", c.device, 1);
    platform::MachineOptions options;
    options.programName = "SMOKE";
    platform::installMachine(platform::makeSdlBackend(options), options);
    testing::internal::CaptureStderr();
    platform::sound(440);
    platform::delay_ms(5);
    platform::sound(277);
    platform::noSound();
    platform::delay_ms(5);
    const std::string err = testing::internal::GetCapturedStderr();
    platform::uninstallMachine();
    EXPECT_TRUE(err.starts_with("smoke: no sound device could be opened (")) << c.driver << err;
    EXPECT_TRUE(err.ends_with("); running silent\n")) << c.driver << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.driver << err;
  }
  unsetenv("AUDIODEV");
}

// The window opens as remembered and, when the program ends, its settings
// file holds the window as the user left it.
TEST(SdlBackendWindow, OpensAsRememberedAndRemembersHowItWasLeft) {
  testsupport::TempDir dir;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  platform::MachineOptions options;
  options.programName = "SMOKE";
  platform::WindowSettings remembered;
  remembered.width = 1000;
  remembered.height = 700;
  remembered.scaling = platform::Scaling::integer;
  platform::installMachine(platform::makeSdlBackend(options, remembered), options);
  std::string message;
  ASSERT_EQ(platform::openGraphics(message), 0) << message;
  SDL_Window* window = programWindow();
  ASSERT_NE(window, nullptr);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 700);
  // Integer scaling: the 4:3 picture would be 933 x 700; the largest whole
  // multiples in it are 640 (2 x 320) and 600 (3 x 200), centred.
  drawCross();
  const WindowPicture picture = showAt(1000, 700);
  EXPECT_EQ(picture.at(179, 10), BLACK);
  EXPECT_EQ(picture.at(180, 50), RED);
  EXPECT_EQ(picture.at(819, 649), RED);
  EXPECT_EQ(picture.at(820, 649), BLACK);
  EXPECT_EQ(picture.at(180, 49), BLACK);
  EXPECT_EQ(picture.at(180 + 2 * 160, 50), WHITE);  // column 160, two window pixels a pixel
  SDL_SetWindowSize(window, 800, 640);
  press(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
  platform::delay_ms(5);
  platform::closeGraphics();
  platform::uninstallMachine();
  const std::vector<uint8_t> saved =
      testsupport::readFileBytes(dir.path() / "flashcards" / "smoke.conf");
  const std::string text(saved.begin(), saved.end());
  EXPECT_NE(text.find("size=800x640\n"), std::string::npos) << text;
  EXPECT_NE(text.find("fullscreen=yes\n"), std::string::npos) << text;
  EXPECT_NE(text.find("scaling=integer\n"), std::string::npos) << text;
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
