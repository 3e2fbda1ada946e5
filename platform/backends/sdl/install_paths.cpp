#include "platform/backends/sdl/install_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/internal/system_calls.h"
#include "platform/storage/descriptor_io.h"
#include "platform/storage/folder_lock.h"

namespace platform {

namespace fs = std::filesystem;

std::string executableFolder() {
  char path[4096];
  // readlink adds no terminating zero, so the string below is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return "./";
  const std::string exe(path, static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  // Keeps the final slash so that callers can append a name directly: /opt/bin/prog gives
  // /opt/bin/.
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::vector<std::string> windowLibraryCandidates(const std::string& libraryName) {
  const std::string here = executableFolder();
  // In order of preference: beside the program first, then the installed library folder.
  return {here + libraryName, here + INSTALLED_LIBRARY_FOLDER + "/" + libraryName};
}

std::string starterDataFolder() {
  const std::string here = executableFolder();
  for (const std::string& folder :
       {here + INSTALLED_DATA_FOLDER, here + "../samples/data"}) {  // installed, then the build
    std::error_code failed;
    // With an error code a folder that cannot be examined counts as absent instead of throwing.
    if (fs::is_directory(folder, failed))
      return fs::path(folder).lexically_normal().string();
  }
  return {};
}

namespace {

// A folder of the user's data home ($XDG_DATA_HOME, else ~/.local/share).
std::string userDataHomeFolder(const std::string& name) {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
    return (fs::path(data) / name).string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local" / "share" / name).string();
  return {};
}

}  // namespace

std::string userDataFolder() {
  return userDataHomeFolder(SUITE_NAME);
}

std::string courseDataFolder() {
  const std::string here = executableFolder();
  for (const std::string& folder :
       {here + INSTALLED_COURSE_FOLDER, here + "../course"}) {  // installed, then the build
    std::error_code failed;
    if (fs::is_directory(folder, failed))
      return fs::path(folder).lexically_normal().string();
  }
  return {};
}

std::string userCourseFolder() {
  return userDataHomeFolder(std::string(SUITE_NAME) + "-course");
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
    // The key includes the opening quote; the length test keeps that quote from also passing as
    // the closing one.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
      continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // $HOME counts only as a whole path component: with /home/user, $HOME/Pics becomes
    // /home/user/Pics, while $HOMEX is skipped as not absolute.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
      value = home + value.substr(5);
    else if (value.empty() || value[0] != '/')
      continue;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    // Overwrites instead of returning, so a later line naming the home folder also cancels an
    // earlier choice.
    found = value == home ? std::string() : value;  // the last line counts
  }
  return found;
}

}  // namespace

std::string picturesFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/')
    return {};
  // Trailing slashes go so that the comparison with the home folder in picturesFromUserDirs works.
  std::string homeFolder = home;
  while (homeFolder.size() > 1 && homeFolder.back() == '/') homeFolder.pop_back();
  fs::path config = fs::path(homeFolder) / ".config";
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    config = xdg;
  const std::string chosen = picturesFromUserDirs(config / "user-dirs.dirs", homeFolder);
  return chosen.empty() ? (fs::path(homeFolder) / "Pictures").string() : chosen;
}

namespace {

// The whole content of a starter file, or false.
bool readStarterFile(const fs::path& path, std::vector<char>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// Writes `bytes` as a new file `temp`, flushed and closed; false with errno.
bool writeCopy(const std::string& temp, const std::vector<char>& bytes) {
  const int fd = sys::createFile(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  const bool written = fdio::writeWhole(fd, bytes.data(), bytes.size(), 0) && fdio::flushData(fd);
  const int error = errno;
  if (sys::closeFile(fd) != 0 && written)
    return false;
  errno = error;
  return written;
}

}  // namespace

bool seedFolder(const std::string& folder, const std::string& starter, std::string& error) {
  std::error_code failed;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(starter, failed)) {
    // The data files; not a lock file or any other hidden file beside them.
    std::error_code kind;
    if (entry.is_regular_file(kind) && entry.path().filename().string()[0] != '.')
      files.push_back(entry.path());
  }
  if (failed) {
    error = "cannot read the starter data in " + starter + ": " + failed.message();
    return false;
  }
  std::sort(files.begin(), files.end());
  // Under the folder's lock, so that "is it missing" and the rename are one
  // step for every program of ours, and no file saved meanwhile is replaced.
  FolderLock lock;
  if (lock.take((fs::path(folder) / LOCK_FILE_NAME).string(), LockKind::exclusive) != IO_OK) {
    error = "cannot copy the starter data into " + folder + ": another program holds the folder";
    return false;
  }
  for (const fs::path& source : files) {
    const std::string target = (fs::path(folder) / source.filename()).string();
    struct stat there {};
    if (sys::lstatPath(target, &there) == 0)
      continue;  // the user's, whatever it is: never replaced
    std::vector<char> bytes;
    if (!readStarterFile(source, bytes)) {
      error = "cannot read the starter file " + source.string();
      return false;
    }
    // Whole beside its place, then renamed there: a file is the whole copy
    // or missing (and then copied at the next start), never part of one.
    const std::string temp = target + ".tmp-seed";
    sys::removeFile(temp);  // left by a start that was killed
    if (!writeCopy(temp, bytes) || sys::renameFile(temp, target) != 0) {
      const int why = errno;
      sys::removeFile(temp);
      error = "cannot copy the starter file " + source.filename().string() + " into " + folder +
              ": " + std::strerror(why);
      return false;
    }
  }
  fdio::flushFolder(folder);
  return true;
}

bool enterFolder(const std::string& folder, const std::string& seedFrom, std::string& error) {
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (failed) {
    error = "cannot create the folder " + folder + ": " + failed.message();
    return false;
  }
  // Every start fills in the starter files that are missing (a first start
  // cut short by a full disk, one the user removed), and only those.
  if (!seedFrom.empty() && !seedFolder(folder, seedFrom, error))
    return false;
  if (::chdir(folder.c_str()) != 0) {
    error = "cannot work in the folder " + folder + ": " + std::strerror(errno);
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
