/*
 * Counts down the reads a test still allows, then fails the rest with EIO until it is disarmed.
 */
#include "tests/trainer/read_faults.h"

#include <sys/types.h>

#include <cerrno>

extern "C" ssize_t __real_pread(int fd, void* bytes, size_t length, off_t offset);

namespace {

bool armed = false;
int readsLeft = 0;

}  // namespace

// Every pread of the linked code comes here (-Wl,--wrap=pread).
extern "C" ssize_t __wrap_pread(int fd, void* bytes, size_t length, off_t offset) {
  if (armed) {
    // Tested before the decrement, so failReadsAfter(0) fails the very next read and the count
    // stays at zero.
    if (readsLeft == 0) {
      errno = EIO;
      return -1;
    }
    --readsLeft;
  }
  return __real_pread(fd, bytes, length, offset);
}

namespace trainertest {

void failReadsAfter(int goodReads) {
  armed = true;
  readsLeft = goodReads;
}

void stopFailingReads() {
  armed = false;
}

}  // namespace trainertest
