// Reads that fail on purpose: the test binary is linked with pread wrapped, so
// that a test can make a record read in the middle of a file fail.
#pragma once

namespace trainertest {

// The next `goodReads` reads succeed, every one after them fails (EIO).
void failReadsAfter(int goodReads);
// Every read goes to the file system again.
void stopFailingReads();

// Arms the failure for its lifetime.
struct FailingReads {
  explicit FailingReads(int goodReads) { failReadsAfter(goodReads); }
  ~FailingReads() { stopFailingReads(); }
  FailingReads(const FailingReads&) = delete;
  FailingReads& operator=(const FailingReads&) = delete;
};

}  // namespace trainertest
