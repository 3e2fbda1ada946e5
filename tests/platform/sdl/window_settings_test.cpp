// The window's remembered settings: written and read back, and a damaged or
// missing file never stops a start (the defaults, or the lines still good).
#include "platform/backends/sdl/window_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/backends/sdl/install_paths.h"
#include "platform/backends/sdl/window_placement.h"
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
  EXPECT_EQ(a.maximized, b.maximized) << what;
  EXPECT_EQ(a.fullScreen, b.fullScreen) << what;
  EXPECT_EQ(a.scaling, b.scaling) << what;
  EXPECT_EQ(a.frame.left, b.frame.left) << what;
  EXPECT_EQ(a.frame.top, b.frame.top) << what;
  EXPECT_EQ(a.frame.right, b.frame.right) << what;
  EXPECT_EQ(a.frame.bottom, b.frame.bottom) << what;
}

TEST(WindowSettings, SavedAndLoadedBack) {
  testsupport::TempDir dir;
  WindowSettings settings;
  settings.width = 1024;
  settings.height = 768;
  settings.havePosition = true;
  settings.x = -20;
  settings.y = 40;
  settings.maximized = true;
  settings.fullScreen = true;
  settings.scaling = Scaling::smooth;
  settings.frame = {1, 20, 2, 3};
  const std::string path = (dir.path() / "config/flashcards/tibren.conf").string();
  ASSERT_TRUE(platform::saveWindowSettings(path, settings));  // the folders are made
  expectSame(platform::loadWindowSettings(path), settings, "read back");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "config/flashcards"),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file left";
}

// Only a regular file is read: a FIFO in its place would block the start, a
// folder or a device is not ours. A link to a regular file is read, and
// written through: the link stays and the file it leads to is replaced.
TEST(WindowSettings, OnlyARegularFileIsReadAndALinkIsWrittenThrough) {
  testsupport::TempDir dir;
  WindowSettings settings;
  settings.width = 800;
  settings.height = 600;
  ASSERT_EQ(::mkfifo("fifo.conf", 0600), 0);
  std::filesystem::create_directory("folder.conf");
  expectSame(platform::loadWindowSettings("fifo.conf"), {}, "FIFO");
  expectSame(platform::loadWindowSettings("folder.conf"), {}, "folder");
  expectSame(platform::loadWindowSettings("/dev/zero"), {}, "device");

  std::filesystem::create_directory("dotfiles");
  testsupport::writeFileBytes("dotfiles/real.conf",
                              {'s', 'i', 'z', 'e', '=', '6', '4', '0', 'x', '4', '8', '0', '\n'});
  std::filesystem::create_symlink("dotfiles/real.conf", "tibren.conf");
  EXPECT_EQ(platform::loadWindowSettings("tibren.conf").width, 640);
  ASSERT_TRUE(platform::saveWindowSettings("tibren.conf", settings));
  EXPECT_TRUE(std::filesystem::is_symlink("tibren.conf"));
  EXPECT_EQ(platform::loadWindowSettings("dotfiles/real.conf").width, 800);
  // A link to a file not there yet makes it.
  std::filesystem::create_symlink("dotfiles/new.conf", "meldor.conf");
  ASSERT_TRUE(platform::saveWindowSettings("meldor.conf", settings));
  EXPECT_TRUE(std::filesystem::is_symlink("meldor.conf"));
  EXPECT_EQ(platform::loadWindowSettings("dotfiles/new.conf").height, 600);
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
      {"a frame needs four edges", "frame=1,20,1\nmaximized=1\n", defaults},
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
    EXPECT_EQ(platform::windowSettingsPath("TIBREN"), "/tmp/cfg/flashcards/tibren.conf");
    EXPECT_EQ(platform::windowSettingsPath("MELDOR"), "/tmp/cfg/flashcards/meldor.conf");
  }
  ScopedEnv config("XDG_CONFIG_HOME", "relative");  // not absolute: passed over
  EXPECT_EQ(platform::windowSettingsPath("FENDU"), "/home/u/.config/flashcards/fendu.conf");
}

// A program without a file of its own yet takes the size and scaling of the
// window.conf the three once shared, not its place or its full screen.
TEST(WindowSettings, TheOnceSharedFileGivesItsSizeToAProgramWithoutItsOwn) {
  testsupport::TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", dir.path().c_str());
  std::filesystem::create_directory(dir.path() / "flashcards");
  const std::string shared = "size=1024x768\nx=5\ny=6\nfullscreen=yes\nscaling=smooth\n";
  testsupport::writeFileBytes(dir.path() / "flashcards/window.conf",
                              std::vector<uint8_t>(shared.begin(), shared.end()));
  WindowSettings expected;
  expected.width = 1024;
  expected.height = 768;
  expected.scaling = Scaling::smooth;
  expectSame(platform::loadProgramWindowSettings("MELDOR"), expected, "from window.conf");
  WindowSettings own;
  own.width = 640;
  own.height = 480;
  ASSERT_TRUE(platform::saveWindowSettings(platform::windowSettingsPath("MELDOR"), own));
  expectSame(platform::loadProgramWindowSettings("MELDOR"), own, "its own file");
}

// Screenshots go to the pictures folder that xdg-user-dirs names, else
// ~/Pictures; without HOME, to the current folder (empty).
TEST(PicturesFolder, FromUserDirsElsePicturesInTheHomeFolder) {
  testsupport::TempDir dir;
  const std::string home = (dir.path() / "home").string();
  std::filesystem::create_directories(dir.path() / "home/.config");
  ScopedEnv homeVariable("HOME", home.c_str());
  const struct {
    const char* what;
    const char* userDirs;  // nullptr: no such file
    std::string folder;
  } cases[] = {
      {"no user-dirs.dirs", nullptr, home + "/Pictures"},
      {"under $HOME", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       home + "/Bilder"},
      {"a full path, the last line counting",
       "XDG_PICTURES_DIR=\"/srv/a\"\nXDG_PICTURES_DIR=\"/srv/photos/\"\n", "/srv/photos"},
      {"the home folder itself: none of its own", "XDG_PICTURES_DIR=\"$HOME/\"\n",
       home + "/Pictures"},
      {"relative or unquoted: not used",
       "XDG_PICTURES_DIR=\"Pictures2\"\nXDG_PICTURES_DIR=$HOME/x\nXDG_MUSIC_DIR=\"/m\"\n",
       home + "/Pictures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.path() / "home/.config/user-dirs.dirs");
    if (c.userDirs) {
      const std::string text = c.userDirs;
      testsupport::writeFileBytes(dir.path() / "home/.config/user-dirs.dirs",
                                  std::vector<uint8_t>(text.begin(), text.end()));
    }
    EXPECT_EQ(platform::picturesFolder(), c.folder);
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "elsewhere").c_str());
    EXPECT_EQ(platform::picturesFolder(), home + "/Pictures")
        << "user-dirs.dirs of XDG_CONFIG_HOME";
  }
  unsetenv("HOME");
  EXPECT_EQ(platform::picturesFolder(), "");
}

// The window as it opens, over saved files and sets of displays: a size too
// large for the display's usable area shrinks with its shape kept, a place
// that would leave the frame outside the area gives a centred window, the
// display that holds the place is the one used; with no place kept the window
// manager chooses (the centre is where the window stands without one).
TEST(WindowPlacement, SavedSizesAndPlacesAreFittedToTheDisplay) {
  using platform::ScreenArea;
  const std::vector<ScreenArea> desk = {{0, 0, 1280, 1024}};
  const std::vector<ScreenArea> panel = {{0, 32, 1280, 992}};  // a panel along the top
  const std::vector<ScreenArea> two = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1200}};
  const std::string frame = "frame=1,20,1,1\n";
  const struct {
    const char* what;
    std::string file;
    std::vector<ScreenArea> usable;
    int w, h, x, y, display;
    bool byWindowManager = false;  // no place kept: the window manager's choice
  } cases[] = {
      {"nothing saved: the default size, centred", "", desk, 960, 720, 160, 152, 0, true},
      {"nothing saved, small screen: a smaller default",
       "",
       {{0, 0, 800, 600}},
       640,
       480,
       80,
       60,
       0,
       true},
      {"a saved place and size that fit", "size=800x600\nx=300\ny=200\n" + frame, desk, 800, 600,
       300, 200, 0},
      {"a size larger than the screen: fitted, centred, the frame inside",
       "size=5000x4000\nx=10\ny=10\n" + frame, desk, 1253, 1003, 13, 0, 0},
      {"a tall size: fitted by its height, not below the minimum width", "size=640x4000\n" + frame,
       desk, 320, 1003, 480, 0, 0, true},
      {"within the size but past the right edge: centred", "size=800x600\nx=900\ny=100\n" + frame,
       desk, 800, 600, 240, 212, 0},
      {"under the panel: centred below it", "size=800x600\nx=100\ny=0\n" + frame, panel, 800, 600,
       240, 228, 0},
      {"on the second display", "size=1600x1000\nx=1400\ny=50\n" + frame, two, 1600, 1000, 1400, 50,
       1},
      {"a display that is gone: the first one", "size=800x600\nx=3300\ny=50\n" + frame, desk, 800,
       600, 240, 212, 0},
      {"no frame seen yet: a typical one assumed", "size=1280x1024\n", desk, 1237, 990, 21, 0, 0,
       true},
      {"no display known", "size=800x600\n" + frame, {}, 800, 600, 112, 84, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::WindowPlacement p =
        platform::placeWindow(platform::parseWindowSettings(c.file), c.usable);
    EXPECT_EQ(p.width, c.w);
    EXPECT_EQ(p.height, c.h);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.display, c.display);
    EXPECT_EQ(p.byWindowManager, c.byWindowManager);
  }
}

}  // namespace
