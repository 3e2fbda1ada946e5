// The results of the storage layer's operations: DOS-style codes, as the
// programs report them in their run-time error ("Runtime error N").
#pragma once

namespace platform {

constexpr int IO_OK = 0;
constexpr int IO_FILE_NOT_FOUND = 2;
constexpr int IO_PATH_NOT_FOUND = 3;
constexpr int IO_TOO_MANY_FILES = 4;
constexpr int IO_ACCESS_DENIED = 5;  // also: another program held the folder's lock too long
constexpr int IO_NOT_ENOUGH_MEMORY = 8;
constexpr int IO_READ_ERROR = 100;
constexpr int IO_WRITE_ERROR = 101;

}  // namespace platform
