/*
 * Hands file requests to the POSIX calls and returns their results unchanged, so a failure leaves
 * its reason in errno for the caller to read before the next call. Both ways of opening add
 * O_CLOEXEC, which keeps the descriptor from passing to a program started by exec. Only the folder
 * listing does work of its own and answers with a bool.
 */
#include "platform/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::sys {

int openFile(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_CLOEXEC);
}

int createFile(const std::string& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

int closeFile(int fd) {
  return ::close(fd);
}

ssize_t readAt(int fd, void* bytes, size_t length, off_t offset) {
  return ::pread(fd, bytes, length, offset);
}

ssize_t writeAt(int fd, const void* bytes, size_t length, off_t offset) {
  return ::pwrite(fd, bytes, length, offset);
}

int flushData(int fd) {
  return ::fdatasync(fd);
}

int flushFolder(int fd) {
  return ::fsync(fd);
}

int renameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int removeFile(const std::string& path) {
  return ::unlink(path.c_str());
}

int statFile(int fd, struct stat* status) {
  return ::fstat(fd, status);
}

int statPath(const std::string& path, struct stat* status) {
  return ::stat(path.c_str(), status);
}

int lstatPath(const std::string& path, struct stat* status) {
  return ::lstat(path.c_str(), status);
}

int canWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS);
}

int setMode(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}

// Appends to names without clearing or sorting it; after a failure part way, the names read so far
// stay in it.
bool listFolder(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr)
    return false;
  // readdir returns null both at the end and on an error; only a changed errno tells them apart.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  int failure = errno;
  ::closedir(dir);
  // closedir may change errno, so the value of the reading is put back.
  errno = failure;
  return failure == 0;
}

}  // namespace platform::sys
