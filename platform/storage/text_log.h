// Text logs beside the data files (the review log): lines appended under the
// folder's lock and flushed before the call returns, whole files read under
// the shared lock, and the copies that a file-sync tool leaves beside a log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/folder_lock.h"
#include "platform/storage/io_result.h"

namespace platform {

// Appends `lines` (whole lines, each with its newline) to the text file `name`,
// creating it with `firstLine` when it does not exist or is empty. Holds the
// folder's lock exclusively (unless this process holds it already), so that
// two programs appending at once lose no line; a last line left torn by an
// earlier crash is closed with a newline first, so that the new line stands
// whole. The data (and a new file's name) are flushed to the disk before it
// returns. A file that is there and does not begin as `firstLine` does (up to
// its first tab; a byte order mark allowed), nor with a line `isOwnLine`
// takes, is of another kind and is never written: IO_ACCESS_DENIED, as for a
// name that is not a plain file. IO_OK;
// the DOS-style code of the open; IO_WRITE_ERROR when the write or the flush
// failed (what was written of it is taken back); IO_ACCESS_DENIED when another
// program held the folder's lock past the wait (with LockWaiting::none: at the
// one try). Lines that went into a file a sync tool replaced meanwhile (renamed
// its version over the name) are written again into the file there now, a few
// times at most, then IO_SHARING_VIOLATION.
using LineCheck = bool (*)(std::string_view line);
[[nodiscard]] IoResult appendTextLines(std::string_view name, std::string_view lines,
                                       std::string_view firstLine,
                                       LockWaiting waiting = LockWaiting::full,
                                       LineCheck isOwnLine = nullptr);

// The whole text file under the folder's shared lock: IO_OK, the open's code,
// IO_READ_ERROR or IO_NOT_ENOUGH_MEMORY.
[[nodiscard]] IoResult readTextFile(std::string_view name, std::string& text);

// The text file's bytes from `offset` to its end, in one open under the
// folder's shared lock (none when the file is no longer than `offset`): for a
// reader that knows what stood before, to check the last of those bytes and
// read on from them. The results as readTextFile's.
[[nodiscard]] IoResult readTextFileFrom(std::string_view name, uint64_t offset, std::string& text);

// The files in the folder of `name` (name order) for which `belongs` holds of
// their bare name, with the folder put back in front.
std::vector<std::string> filesBeside(std::string_view name,
                                     bool (*belongs)(std::string_view, std::string_view));

// 64 random bits, different for every call in every program on every machine.
uint64_t uniqueLineId();

}  // namespace platform
