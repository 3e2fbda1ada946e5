#include "platform/storage/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/internal/system_calls.h"
#include "platform/storage/descriptor_io.h"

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
  const int fd = fdio::createCopyBeside(path, O_WRONLY | O_NOFOLLOW, temp);
  if (fd < 0) {
    error = path + ": cannot create it (" + std::strerror(errno) + ")";
    return false;
  }
  if (S_ISREG(old.st_mode))
    sys::setMode(fd, old.st_mode & 07777);
  // On the disk before the rename, so that a crash leaves the old file or the
  // whole new one, never an empty file under the name.
  bool written = fdio::writeWhole(fd, bytes.data(), bytes.size(), 0) && fdio::flushData(fd);
  if (sys::closeFile(fd) != 0)
    written = false;
  if (written && sys::renameFile(temp, path) != 0)
    written = false;
  if (!written) {
    error = path + ": cannot write it (" + std::strerror(errno) + ")";
    sys::removeFile(temp);  // only the new file: what was at `path` stays
    return false;
  }
  fdio::flushFolderOf(path);  // the rename lasts (where the file system can flush a folder)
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
  // What is at the path may have changed since refusal looked, so the file actually opened is
  // checked again through its descriptor.
  if (sys::statFile(fd, &now) != 0 || !S_ISREG(now.st_mode)) {
    sys::closeFile(fd);
    error = path + ": is not a regular file; not written over";
    return -1;
  }
  return fd;
}

}  // namespace platform
