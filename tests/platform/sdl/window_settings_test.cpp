// The window's remembered settings: written and read back, and a damaged or
// missing file never stops a start (the defaults, or the lines still good).
#include "platform/backends/sdl/window_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using platform::Scaling;
using platform::WindowSettings;

void expectSame(const WindowSettings& a, const WindowSettings& b, const std::string& what) {
  EXPECT_EQ(a.width, b.width) << what;
  EXPECT_EQ(a.height, b.height) << what;
  EXPECT_EQ(a.havePosition, b.havePosition) << what;
  EXPECT_EQ(a.x, b.x) << what;
  EXPECT_EQ(a.y, b.y) << what;
  EXPECT_EQ(a.fullScreen, b.fullScreen) << what;
  EXPECT_EQ(a.scaling, b.scaling) << what;
}

TEST(WindowSettings, SavedAndLoadedBack) {
  testsupport::TempDir dir;
  WindowSettings settings;
  settings.width = 1024;
  settings.height = 768;
  settings.havePosition = true;
  settings.x = -20;
  settings.y = 40;
  settings.fullScreen = true;
  settings.scaling = Scaling::smooth;
  const std::string path = (dir.path() / "config/flashcards/window.conf").string();
  ASSERT_TRUE(platform::saveWindowSettings(path, settings));  // the folders are made
  expectSame(platform::loadWindowSettings(path), settings, "read back");
}

TEST(WindowSettings, BadOrMissingFilesGiveTheDefaults) {
  const WindowSettings defaults;
  const struct {
    const char* name;
    std::string text;
    WindowSettings expected;
  } cases[] = {
      {"empty", "", defaults},
      {"binary", std::string("\x00\xff\x10=\n\x01", 6), defaults},
      {"values out of range", "size=20x20\nx=99999999\ny=5\nfullscreen=maybe\nscaling=blurry\n",
       defaults},
      {"a position needs both", "x=10\n", defaults},
      {"good lines among bad ones, Windows line ends",
       "garbage\r\nsize=800x600\r\nnonsense=1\r\nscaling=integer\r\n",
       [] {
         WindowSettings s;
         s.width = 800;
         s.height = 600;
         s.scaling = Scaling::integer;
         return s;
       }()},
  };
  for (const auto& c : cases) expectSame(platform::parseWindowSettings(c.text), c.expected, c.name);
  expectSame(platform::loadWindowSettings("/nonexistent/window.conf"), defaults, "missing file");
}

TEST(WindowSettings, TheCommandLineWinsAndAWindowSizeLeavesFullScreen) {
  WindowSettings remembered;
  remembered.fullScreen = true;
  remembered.width = 640;
  remembered.height = 480;
  platform::WindowChoice choice;
  choice.width = 1280;
  choice.height = 960;
  WindowSettings result = platform::applyWindowChoice(remembered, choice);
  EXPECT_EQ(result.width, 1280);
  EXPECT_FALSE(result.fullScreen);
  choice.fullScreen = true;
  choice.scaling = Scaling::integer;
  result = platform::applyWindowChoice(remembered, choice);
  EXPECT_TRUE(result.fullScreen);
  EXPECT_EQ(result.scaling, Scaling::integer);
  EXPECT_EQ(platform::applyWindowChoice(remembered, {}).width, 640);  // nothing asked: as it was
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    old_ = old ? old : "";
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

TEST(WindowSettings, PathFollowsTheXdgVariables) {
  ScopedEnv home("HOME", "/home/u");
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(platform::windowSettingsPath(), "/tmp/cfg/flashcards/window.conf");
  }
  ScopedEnv config("XDG_CONFIG_HOME", "relative");  // not absolute: passed over
  EXPECT_EQ(platform::windowSettingsPath(), "/home/u/.config/flashcards/window.conf");
}

}  // namespace
