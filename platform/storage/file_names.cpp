/*
 * Turns the blank-padded names of the records into paths on a disk where letter case matters, and
 * system error numbers into DOS-style codes. dataFilePath chains the main steps: resolveFileName
 * trims the name and matches its case, then followLinks walks from a symbolic link to its target.
 * Failures pass through errno to dosCode. namesFileInFolder judges the text alone and never looks
 * at the disk.
 */
#include "platform/storage/file_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/internal/system_calls.h"
#include "platform/storage/io_result.h"

namespace platform {

namespace {

std::string withoutTrailingBlanks(std::string_view name) {
  size_t end = name.size();
  while (end > 0 && name[end - 1] == ' ') --end;
  return std::string(name.substr(0, end));
}

// Folds only the letters a to z; other bytes, such as those of accented letters, must match
// exactly.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z')
      x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z')
      y = static_cast<char>(y - 'a' + 'A');
    if (x != y)
      return false;
  }
  return true;
}

bool folderExists(const std::string& path) {
  std::string folder, name;
  splitPath(path, folder, name);
  struct stat status;
  return sys::statPath(folder.empty() ? "." : folder, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

void splitPath(const std::string& path, std::string& folder, std::string& name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder.clear();
    name = path;
  } else {
    // The slash stays with the folder, so folder + name gives the path back: "DATA/ABC.PIN" splits
    // into "DATA/" and "ABC.PIN".
    folder = path.substr(0, slash + 1);
    name = path.substr(slash + 1);
  }
}

IoResult dosCode(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      // The system reports ENOENT for a missing file and for a missing folder alike, so the folder
      // is looked up to tell the two apart.
      return folderExists(path) ? IO_FILE_NOT_FOUND : IO_PATH_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return IO_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return IO_TOO_MANY_FILES;
    default:  // EACCES, EPERM, EISDIR, EROFS, ETXTBSY and the like
      return IO_ACCESS_DENIED;
  }
}

std::string resolveFileName(std::string_view name) {
  std::string path = withoutTrailingBlanks(name);
  // The eight-character part of a name comes blank-padded too: "ABC     .PIN"
  // is the file ABC.PIN. Blanks between other characters stay.
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder's name and is left alone.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    size_t end = dot;
    // For "ABC     .PIN" the dot is at 8 and `end` moves back to 3, so five blanks go. The walk
    // stops at the slash to keep the folder part whole.
    while (end > 0 && path[end - 1] == ' ' && (slash == std::string::npos || end - 1 > slash))
      --end;
    path.erase(end, dot - end);
  }
  if (path.empty())
    return path;
  struct stat status;
  // An exact match wins over one that differs in case. lstat looks at the link itself, so a link
  // whose target is missing still counts as found.
  if (sys::lstatPath(path, &status) == 0)
    return path;
  std::string folder, base;
  splitPath(path, folder, base);
  if (base.empty())
    return path;
  std::vector<std::string> names;
  if (!sys::listFolder(folder.empty() ? "." : folder, names))
    return path;
  // The first in name order, so that the choice does not depend on the folder's order.
  std::sort(names.begin(), names.end());
  // Only the last part of the path is matched without regard to case; the folder part is used as
  // given.
  for (const std::string& candidate : names) {
    if (sameIgnoringCase(candidate, base))
      return folder + candidate;
  }
  // With no match the trimmed path goes back unchanged, so it can still name a file yet to be
  // made.
  return path;
}

IoResult folderFileNames(std::string_view folder, std::vector<std::string>& names) {
  names.clear();
  const std::string path = folder.empty() ? "." : std::string(folder);
  if (!sys::listFolder(path, names))
    return dosCode(errno, path);
  std::sort(names.begin(), names.end());
  return IO_OK;
}

// The file that `path` stands for: symbolic links followed to the last one's
// target, which need not exist yet. False (errno set) for a loop of links.
bool followLinks(const std::string& path, std::string& target) {
  target = path;
  // At most 40 links are followed; a longer chain is treated as a loop and ends with ELOOP, which
  // dosCode reports as a path not found.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status;
    if (sys::lstatPath(target, &status) != 0 || !S_ISLNK(status.st_mode))
      return true;
    std::string to;
    if (!sys::readLink(target, to))
      return false;
    // A relative target counts from the folder that holds the link: "DATA/A.PIN" pointing to
    // "../B.PIN" becomes "DATA/../B.PIN".
    if (to.empty() || to[0] != '/') {
      std::string folder, name;
      splitPath(target, folder, name);
      to = folder + to;
    }
    target = to;
  }
  errno = ELOOP;
  return false;
}

IoResult dataFilePath(std::string_view name, std::string& path) {
  const std::string named = resolveFileName(name);
  if (named.empty()) {
    path.clear();
    return IO_FILE_NOT_FOUND;
  }
  if (!followLinks(named, path))
    return dosCode(errno, named);
  return IO_OK;
}

bool namesFileInFolder(std::string_view name) {
  size_t end = name.size();
  while (end > 0 && name[end - 1] == ' ') --end;
  const std::string_view trimmed = name.substr(0, end);
  if (trimmed.find('/') != std::string_view::npos || trimmed.find('\\') != std::string_view::npos)
    return false;
  if (trimmed == "." || trimmed == "..")
    return false;
  // The part before the first dot, its blank padding dropped, in capitals.
  std::string base(trimmed.substr(0, trimmed.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  // toupper is undefined for negative values, which a plain char above 127 may have, hence the
  // cast to unsigned char.
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
    return false;
  const bool numbered =
      base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0);
  // "COM1.TXT" is refused because its base is COM1, while COM0 and COM10 are ordinary names.
  return !(numbered && base[3] >= '1' && base[3] <= '9');
}

}  // namespace platform
