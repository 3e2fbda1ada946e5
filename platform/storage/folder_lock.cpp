#include "platform/storage/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/internal/system_calls.h"
#include "platform/storage/file_names.h"
#include "platform/storage/io_result.h"

namespace platform {

namespace {

int lockWait_ms = LOCK_WAIT_MS;

// One lock per folder in this process, whatever the number of holders:
// the system's locks belong to the open folder, and a second open of it would
// wait for the first.
struct Entry {
  dev_t device = 0;
  ino_t inode = 0;
  int fd = -1;  // -1: the folder could not be opened, used unlocked
  bool exclusive = false;
  int holders = 0;
};
std::vector<Entry> entries;

std::string folderOf(std::string_view name) {
  const std::string path = resolveFileName(name);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void pause_ms(long milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// The lock of this kind within the wait, trying again and again without
// blocking, so that the wait has an end.
bool lockWithin(int fd, LockKind kind) {
  const int operation = (kind == LockKind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWait_ms);
  long pause = 1;
  for (;;) {
    if (sys::lockFile(fd, operation) == 0)
      return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
      return false;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    pause_ms(pause);
    pause = std::min(pause * 2, 16L);
  }
}

// The outer lock (when there is one) of this kind within the wait.
bool takeOuter(LockKind kind) {
  const sys::OuterLock& outer = sys::outerLock();
  return outer.take == nullptr || outer.take(kind == LockKind::exclusive, lockWait_ms);
}

void releaseOuter() {
  const sys::OuterLock& outer = sys::outerLock();
  if (outer.release != nullptr)
    outer.release();
}

int freeSlot() {
  for (size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].holders == 0)
      return static_cast<int>(k);
  }
  entries.emplace_back();
  return static_cast<int>(entries.size() - 1);
}

}  // namespace

void setLockWait_ms(int milliseconds) {
  lockWait_ms = milliseconds;
}

FolderLock::~FolderLock() {
  release();
}

int FolderLock::take(std::string_view name, LockKind kind) {
  release();
  const std::string folder = folderOf(name);
  const int fd = sys::openFile(folder, O_RDONLY | O_DIRECTORY);
  struct stat status {};
  if (fd < 0) {
    if (errno == EMFILE || errno == ENFILE)
      return IO_TOO_MANY_FILES;
    // No folder to lock (it is missing, or not readable): nothing in it can be
    // changed by another program through us; the open of the file tells the rest.
    entry_ = freeSlot();
    entries[entry_] = Entry{};
    entries[entry_].holders = 1;
    return IO_OK;
  }
  sys::statFile(fd, &status);
  for (size_t k = 0; k < entries.size(); ++k) {
    Entry& entry = entries[k];
    if (entry.holders == 0 || entry.fd < 0 || entry.device != status.st_dev ||
        entry.inode != status.st_ino)
      continue;
    sys::closeFile(fd);
    if (kind == LockKind::exclusive && !entry.exclusive) {
      // Held shared here and wanted exclusive: the system lets go of the
      // shared lock before it grants the exclusive one, so whatever was read
      // under the shared lock is to be read again.
      if (!lockWithin(entry.fd, LockKind::exclusive) || !takeOuter(LockKind::exclusive)) {
        lockWithin(entry.fd, LockKind::shared);
        takeOuter(LockKind::shared);
        return IO_ACCESS_DENIED;
      }
      entry.exclusive = true;
    }
    ++entry.holders;
    entry_ = static_cast<int>(k);
    return IO_OK;
  }
  if (!lockWithin(fd, kind)) {
    sys::closeFile(fd);
    return IO_ACCESS_DENIED;
  }
  if (!takeOuter(kind)) {
    sys::closeFile(fd);  // closing lets go of the system's lock
    return IO_ACCESS_DENIED;
  }
  entry_ = freeSlot();
  entries[entry_] = Entry{status.st_dev, status.st_ino, fd, kind == LockKind::exclusive, 1};
  return IO_OK;
}

void FolderLock::release() {
  if (entry_ < 0)
    return;
  Entry& entry = entries[entry_];
  entry_ = -1;
  if (--entry.holders > 0)
    return;
  if (entry.fd >= 0) {
    releaseOuter();
    sys::closeFile(entry.fd);  // closing lets go of the lock
  }
  entry = Entry{};
}

}  // namespace platform
