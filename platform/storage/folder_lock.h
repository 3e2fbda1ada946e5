// Two programs may work in one folder at the same time. Every change of a data
// file (read what is there, decide, write) holds the folder's lock exclusively
// from its first read to its last write; every reader holds it shared. The lock
// is the system's advisory lock on the folder itself, which the rename of a
// whole-file rewrite does not replace, and which ends with the program that
// holds it, however that program ends. Locks taken while one is held in the
// same process (a record file opened inside a save) share that one lock.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class LockKind { shared, exclusive };

// How long a program waits for another one's lock before it gives up and
// reports the disk problem of what it was doing.
constexpr int LOCK_WAIT_MS = 5000;

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of the folder that holds the data file `name` (blank-padded
  // as the records give it). IO_OK; IO_ACCESS_DENIED when another program held
  // it past the wait; IO_TOO_MANY_FILES when the folder cannot be opened for
  // want of descriptors. A folder that cannot be opened for reading at all
  // cannot be locked: it is used unlocked, as it was.
  int take(std::string_view name, LockKind kind);
  void release();
  bool held() const { return entry_ >= 0; }

 private:
  int entry_ = -1;
};

// For tests: the wait in milliseconds (LOCK_WAIT_MS unless set).
void setLockWait_ms(int milliseconds);

}  // namespace platform
