#include "platform/backends/sdl/install_paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

std::string executableFolder() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return "./";
  const std::string exe(path, static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::vector<std::string> windowLibraryCandidates(const std::string& libraryName) {
  const std::string here = executableFolder();
  return {here + libraryName, here + INSTALLED_LIBRARY_FOLDER + "/" + libraryName};
}

std::string starterDataFolder() {
  const std::string here = executableFolder();
  for (const std::string& folder :
       {here + INSTALLED_DATA_FOLDER, here + "../samples/data"}) {  // installed, then the build
    std::error_code failed;
    if (fs::is_directory(folder, failed))
      return fs::path(folder).lexically_normal().string();
  }
  return {};
}

std::string userDataFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
    return (fs::path(data) / SUITE_NAME).string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local" / "share" / SUITE_NAME).string();
  return {};
}

namespace {

// The value of XDG_PICTURES_DIR in user-dirs.dirs: "$HOME/path" or "/path",
// in double quotes; empty when the file has none that can be used (one that
// is the home folder itself stands for no pictures folder of its own).
std::string picturesFromUserDirs(const fs::path& file, const std::string& home) {
  std::error_code failed;
  if (!fs::is_regular_file(file, failed))
    return {};
  std::ifstream lines(file);
  std::string found;
  for (std::string line; std::getline(lines, line);) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
      continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
      value = home + value.substr(5);
    else if (value.empty() || value[0] != '/')
      continue;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    found = value == home ? std::string() : value;  // the last line counts
  }
  return found;
}

}  // namespace

std::string picturesFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/')
    return {};
  std::string homeFolder = home;
  while (homeFolder.size() > 1 && homeFolder.back() == '/') homeFolder.pop_back();
  fs::path config = fs::path(homeFolder) / ".config";
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    config = xdg;
  const std::string chosen = picturesFromUserDirs(config / "user-dirs.dirs", homeFolder);
  return chosen.empty() ? (fs::path(homeFolder) / "Pictures").string() : chosen;
}

bool enterFolder(const std::string& folder, bool seed, std::string& error) {
  std::error_code failed;
  const bool made = fs::create_directories(folder, failed);
  if (failed) {
    error = "cannot create the folder " + folder + ": " + failed.message();
    return false;
  }
  if (made && seed) {
    // Only into a new folder, and never over a file: the user's work is theirs.
    const std::string starter = starterDataFolder();
    if (!starter.empty()) {
      for (const fs::directory_entry& entry : fs::directory_iterator(starter, failed)) {
        std::error_code ignored;
        fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(),
                      fs::copy_options::skip_existing, ignored);
      }
    }
  }
  if (::chdir(folder.c_str()) != 0) {
    error = "cannot work in the folder " + folder;
    return false;
  }
  return true;
}

bool usableScreenshotFolder(const std::string& folder, std::string& error) {
  std::error_code failed;
  const fs::path asked = fs::absolute(folder, failed);
  fs::path existing = asked;  // the folder, or the nearest one above it that is there
  while (!failed && !fs::exists(existing, failed) && existing.has_relative_path())
    existing = existing.parent_path();
  // The one to blame: the folder itself, or the one above it that stops it.
  const std::string above = existing == asked ? "" : existing.string() + ": ";
  if (failed)
    error = failed.message();
  else if (!fs::is_directory(existing, failed))
    error = above + "not a folder";
  else if (::access(existing.c_str(), W_OK | X_OK) != 0)
    error = above + std::strerror(errno);
  else
    return true;
  return false;
}

}  // namespace platform
