// The results of the storage layer's operations: DOS-style codes, as the
// programs report them in their run-time error ("Runtime error N") and keep
// them as their last I/O result.
#pragma once

#include <cstdint>

namespace platform {

enum class IoResult : int16_t {
  ok = 0,
  fileNotFound = 2,
  pathNotFound = 3,
  tooManyFiles = 4,
  accessDenied = 5,  // also: another program held the folder's lock too long
  notEnoughMemory = 8,
  // DOS's sharing violation: the file was replaced or changed by someone else
  // (a sync tool, an editor) since it was opened, so nothing was written over
  // the newer file.
  sharingViolation = 32,
  readError = 100,
  writeError = 101,
};

// The DOS names of the results.
constexpr IoResult IO_OK = IoResult::ok;
constexpr IoResult IO_FILE_NOT_FOUND = IoResult::fileNotFound;
constexpr IoResult IO_PATH_NOT_FOUND = IoResult::pathNotFound;
constexpr IoResult IO_TOO_MANY_FILES = IoResult::tooManyFiles;
constexpr IoResult IO_ACCESS_DENIED = IoResult::accessDenied;
constexpr IoResult IO_NOT_ENOUGH_MEMORY = IoResult::notEnoughMemory;
constexpr IoResult IO_SHARING_VIOLATION = IoResult::sharingViolation;
constexpr IoResult IO_READ_ERROR = IoResult::readError;
constexpr IoResult IO_WRITE_ERROR = IoResult::writeError;

// The number of a result, as the run-time error and the exit code give it.
constexpr int ioCode(IoResult result) {
  return static_cast<int>(result);
}

}  // namespace platform
