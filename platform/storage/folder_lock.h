// Two programs may work in one folder at the same time. Every change of a data
// file (read what is there, decide, write) holds the folder's lock exclusively
// from its first read to its last write; every reader holds it shared. The lock
// is the system's advisory lock (flock) on the folder's lock file, which no
// save replaces, and which ends with the program that holds it, however that
// program ends. Only those who may write the folder can open the lock file
// (its rights follow the folder's), so a user who can only read the folder
// cannot hold up anyone's save; such a reader takes no part. Nor can a user
// who may write the folder but none of its data (a shared folder with the
// sticky bit): a lock file of such a user's, or one held only by such users,
// is passed over for a lock file that stands for it (its name made from the
// passed one's inode), and every take, once it holds its own lock file, goes
// on only when no one who takes part holds another. Locks taken while one is
// held in the same process (a record file opened inside a save) share that
// one lock.
#pragma once

#include <string>
#include <string_view>

#include "platform/storage/io_result.h"

namespace platform {

enum class LockKind { shared, exclusive };

// Whether a take waits for another program's lock: the whole wait, or a single
// try (for a program that has met a lock held past the wait once and is not
// to wait again for each of its next steps).
enum class LockWaiting { full, none };

// How long a program waits for another one's lock before it gives up and
// reports the disk problem of what it was doing.
constexpr int LOCK_WAIT_MS = 5000;

// The lock file in each folder that the programs write, made by the first
// lock taken there and left in place: removing a lock file while another
// program waits on it would let two programs in at once. Never a data file;
// nor are the files that stand for it, named after it: LOCK_FILE_NAME-INODE.
constexpr const char* LOCK_FILE_NAME = ".ZUZO.LCK";

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of the folder that holds the data file `name` (blank-padded
  // as the records give it; through a symbolic link, the folder of the file
  // it points to). IO_OK; IO_ACCESS_DENIED when another program held it past
  // the wait, or the folder takes writing and the lock file of one who takes
  // part cannot be opened (or is no plain file), or nine lock files in a row
  // are of users who take none; IO_TOO_MANY_FILES for want of descriptors. A folder that this
  // process cannot write (nor open its lock file) is used unlocked, as is one that cannot be
  // searched: nothing there is changed by us but in place.
  [[nodiscard]] IoResult take(std::string_view name, LockKind kind,
                              LockWaiting waiting = LockWaiting::full);
  void release();
  bool held() const { return entry_ >= 0; }

 private:
  int entry_ = -1;
};

// A data file this process has just made (open as `fd`) for the data file
// `name`: in a folder shared by a group (setgid and group-writable) it takes
// the folder's group and group read and write, as the lock file does, so that
// the group's other members can write it too.
void shareWithFolderGroup(int fd, std::string_view name);

// For tests: the steps of a take of the folder's lock, each told to an
// observer (none unless set) so that a test can hold two programs' takes
// at chosen points: `looking` before the lock files are looked at, `locked`
// once one is locked and before the others are.
enum class LockStep { looking, locked };
void setLockStepObserver(void (*observer)(LockStep));

// For tests: the wait in milliseconds (LOCK_WAIT_MS unless set).
void setLockWait_ms(int milliseconds);

}  // namespace platform
