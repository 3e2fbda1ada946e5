/*
 * Reads, writes and combines the remembered window settings, kept as name=value lines in a small
 * file per program. Loading finds the path, reads a bounded amount and parses it leniently, so a
 * missing or damaged file gives defaults instead of an error. Saving formats the same names back
 * and replaces the file in one step. parseWindowSettings and formatWindowSettings must stay in
 * step: a name added to one needs its partner in the other.
 */
#include "platform/backends/sdl/window_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/output_files.h"

namespace platform {

namespace {

constexpr int MAX_POSITION = 32767;
constexpr int MAX_FRAME_EDGE = 256;
constexpr size_t MAX_FILE = 4096;  // a settings file is a few lines; more is not one of ours

// On any other word the value is left as it was, so a bad line keeps the default.
bool parseYesNo(const std::string& text, bool& value) {
  if (text != "yes" && text != "no")
    return false;
  value = text == "yes";
  return true;
}

// "left,top,right,bottom", each 0..MAX_FRAME_EDGE.
bool parseFrame(const std::string& text, WindowFrame& frame) {
  int edges[4];
  std::istringstream parts(text);
  std::string part;
  int n = 0;
  while (std::getline(parts, part, ',')) {
    // The test for a fifth part comes first, as it would be written past the end of edges.
    if (n == 4 || !parseBoundedNumber(part, 0, MAX_FRAME_EDGE, edges[n]))
      return false;
    ++n;
  }
  if (n != 4)
    return false;
  // Set only once all four edges are good: "4,30,4" leaves the frame untouched.
  frame = {edges[0], edges[1], edges[2], edges[3]};
  return true;
}

}  // namespace

WindowSettings parseWindowSettings(const std::string& text) {
  WindowSettings settings;
  std::istringstream lines(text);
  int x = 0, y = 0;
  bool haveX = false, haveY = false;
  for (std::string line; std::getline(lines, line);) {
    // Accepts files with CR LF line ends; the CR would otherwise become part of the value.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos)
      continue;
    const std::string name = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (name == "size") {
      parseWindowSize(value, settings.width, settings.height);
    } else if (name == "x") {
      haveX = parseBoundedNumber(value, -MAX_POSITION, MAX_POSITION, x);
    } else if (name == "y") {
      haveY = parseBoundedNumber(value, -MAX_POSITION, MAX_POSITION, y);
    } else if (name == "maximized") {
      parseYesNo(value, settings.maximized);
    } else if (name == "fullscreen") {
      parseYesNo(value, settings.fullScreen);
    } else if (name == "scaling") {
      parseScaling(value, settings.scaling);
    } else if (name == "frame") {
      parseFrame(value, settings.frame);
    }
  }
  // A position counts only as a pair; with just one good coordinate the window is placed as if
  // none were remembered.
  if (haveX && haveY) {
    settings.havePosition = true;
    settings.x = x;
    settings.y = y;
  }
  return settings;
}

std::string formatWindowSettings(const WindowSettings& settings) {
  std::string text = "# The program's window as it was last left: the normal window's size and\n"
                     "# the place of its frame, and whether it was maximized or full screen.\n";
  if (settings.width > 0 && settings.height > 0)
    text += "size=" + std::to_string(settings.width) + "x" + std::to_string(settings.height) + "\n";
  if (settings.havePosition)
    text += "x=" + std::to_string(settings.x) + "\ny=" + std::to_string(settings.y) + "\n";
  text += std::string("maximized=") + (settings.maximized ? "yes" : "no") + "\n";
  text += std::string("fullscreen=") + (settings.fullScreen ? "yes" : "no") + "\n";
  text += std::string("scaling=") + scalingName(settings.scaling) + "\n";
  const WindowFrame& f = settings.frame;
  // Values that are not set are left out here and above, so that reading the file back gives the
  // defaults for them.
  if (f.left || f.top || f.right || f.bottom)
    text += "frame=" + std::to_string(f.left) + "," + std::to_string(f.top) + "," +
            std::to_string(f.right) + "," + std::to_string(f.bottom) + "\n";
  return text;
}

WindowSettings applyWindowChoice(WindowSettings settings, const WindowChoice& choice) {
  // Without a choice the remembered state stays; false is a choice too, and turns full screen off.
  if (choice.fullScreen)
    settings.fullScreen = *choice.fullScreen;
  // A size asked for must be seen, so it ends a remembered maximized or full-screen state. Full
  // screen stays only if it was chosen along with the size: 640 x 480 alone over a remembered
  // fullscreen=yes opens a normal window.
  if (choice.width > 0 && choice.height > 0) {
    settings.width = choice.width;
    settings.height = choice.height;
    settings.maximized = false;
    settings.fullScreen = choice.fullScreen.value_or(false);
  }
  if (choice.scaling)
    settings.scaling = *choice.scaling;
  return settings;
}

std::string windowSettingsPath(const std::string& programName) {
  std::filesystem::path folder;
  // A relative XDG_CONFIG_HOME is ignored, as the XDG convention asks, and HOME is used instead.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = std::filesystem::path(home) / ".config";
  } else {
    // An empty path means there is nowhere to keep settings: loading then gives the defaults and
    // saving returns false.
    return {};
  }
  std::string name = programName.empty() ? "window" : programName;
  // Through unsigned char, because tolower is undefined for negative values, which a plain char
  // may hold.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return (folder / SUITE_NAME / (name + ".conf")).string();
}

WindowSettings loadWindowSettings(const std::string& path) {
  // Not blocking: a FIFO put in the file's place must not hold up the start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return {};
  std::string text;
  struct stat info {};
  // Asked of the open descriptor, not the path, so the answer is about the very file that is read.
  // Anything but a regular file leaves the text empty.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[1024];
    ssize_t got = 0;
    // The size is tested before each read, so the text can pass MAX_FILE by up to 1023 bytes; the
    // substr below cuts it back. A read error ends the loop, and what came before it is still
    // parsed.
    while (text.size() < MAX_FILE && (got = ::read(fd, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return parseWindowSettings(text.substr(0, MAX_FILE));
}

WindowSettings loadProgramWindowSettings(const std::string& programName) {
  const std::string path = windowSettingsPath(programName);
  std::error_code failed;
  // symlink_status does not follow links, so a link whose target does not exist yet still counts
  // as the program's own file. Only when nothing has that name are the shared settings used.
  if (path.empty() || std::filesystem::symlink_status(path, failed).type() !=
                          std::filesystem::file_type::not_found)
    return loadWindowSettings(path);
  const WindowSettings shared =
      loadWindowSettings((std::filesystem::path(path).parent_path() / "window.conf").string());
  // Only size and scaling are taken from the shared file; position, frame, maximized and full
  // screen keep their defaults.
  WindowSettings settings;
  settings.width = shared.width;
  settings.height = shared.height;
  settings.scaling = shared.scaling;
  return settings;
}

namespace {

// Where the file really is: a symbolic link (or a chain of them) followed to
// the name it leads to, whether that exists yet or not.
std::filesystem::path linkTarget(std::filesystem::path path) {
  std::error_code failed;
  // The limit on hops ends a chain of links that leads back to itself.
  for (int hop = 0; hop < 16 && std::filesystem::is_symlink(path, failed); ++hop) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, failed);
    if (failed)
      break;
    // A relative target is counted from the link's own folder, not from the working directory.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

}  // namespace

bool saveWindowSettings(const std::string& path, const WindowSettings& settings) {
  if (path.empty())
    return false;
  // The link is followed first, because rename would replace the link itself and leave the file it
  // points to unchanged.
  const std::string target = linkTarget(path).string();
  // In the target's own folder, since rename cannot cross file systems; the process id keeps two
  // running programs from writing the same temporary file.
  const std::string temporary = target + ".tmp-" + std::to_string(::getpid());
  std::string error;
  if (!writeTextFile(temporary, formatWindowSettings(settings), error))
    return false;
  // rename swaps the file in one step, so a reader finds either the old settings or the new ones,
  // not a half-written file.
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
