#include "platform/storage/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/internal/system_calls.h"

namespace platform {

namespace {

// Why `path` may not be written, or empty: it is there and not a regular
// file, or it is one of the inputs. `status` gets what is there (st_mode 0
// when nothing is).
std::string refusal(const std::string& path, const std::vector<std::string>& inputs,
                    struct stat& status) {
  status = {};
  if (sys::lstatPath(path, &status) != 0) {
    status = {};
    return {};
  }
  if (S_ISLNK(status.st_mode))
    return path + ": is a symbolic link; not written through";
  if (S_ISDIR(status.st_mode))
    return path + ": is a folder, not a file; not written over";
  if (!S_ISREG(status.st_mode))
    return path + ": is not a regular file; not written over";
  for (const std::string& input : inputs) {
    struct stat in {};
    if (sys::statPath(input, &in) == 0 && in.st_dev == status.st_dev && in.st_ino == status.st_ino)
      return path + ": is an input file; it is not written over";
  }
  return {};
}

std::string newName(const std::string& path, int attempt) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  const unsigned mixed = static_cast<unsigned>(ticks) ^ (static_cast<unsigned>(::getpid()) << 12) ^
                         (counter.fetch_add(1) * 2654435761u) ^ static_cast<unsigned>(attempt);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".tmp-%06x", mixed & 0xFFFFFF);
  return path + suffix;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        sys::writeAt(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

std::string outputRefusal(const std::string& path, const std::vector<std::string>& inputs) {
  struct stat status {};
  return refusal(path, inputs, status);
}

bool writeOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                     const std::vector<std::string>& inputs) {
  struct stat old {};
  error = refusal(path, inputs, old);
  if (!error.empty())
    return false;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = newName(path, attempt);
    fd = sys::createFile(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
      error = path + ": cannot create it (" + std::strerror(errno) + ")";
      return false;
    }
  }
  if (S_ISREG(old.st_mode))
    sys::setMode(fd, old.st_mode & 07777);
  bool written = writeAll(fd, bytes);
  if (sys::closeFile(fd) != 0)
    written = false;
  if (written && sys::renameFile(temp, path) != 0)
    written = false;
  if (!written) {
    error = path + ": cannot write it (" + std::strerror(errno) + ")";
    sys::removeFile(temp);  // only the new file: what was at `path` stays
    return false;
  }
  return true;
}

int openOutputStream(const std::string& path, std::string& error,
                     const std::vector<std::string>& inputs) {
  struct stat old {};
  error = refusal(path, inputs, old);
  if (!error.empty())
    return -1;
  const int fd =
      sys::createFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = path + ": cannot create it (" + std::strerror(errno) + ")";
    return -1;
  }
  struct stat now {};
  if (sys::statFile(fd, &now) != 0 || !S_ISREG(now.st_mode)) {
    sys::closeFile(fd);
    error = path + ": is not a regular file; not written over";
    return -1;
  }
  return fd;
}

}  // namespace platform
