// The copies that file-sync tools leave beside a file when two devices changed
// it before they met: Syncthing's "SHORT.sync-conflict-20270103-152153-MBSIVTD.FRM"
// (the marker before the last extension) and Nextcloud's
// "SHORT (conflicted copy 2027-01-03 152153).FRM". Letter case aside, as the
// files' names everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/record_bytes.h"
#include "platform/storage/io_result.h"

namespace common {

// True when `candidate` is such a copy of `fileName` (never the file itself).
bool isConflictCopyOf(std::string_view fileName, std::string_view candidate);

// A device's own file beside a shared one (--device NAME): what that device
// alone writes, so that no two devices ever change one file and no copy of it
// can be made or dropped. The device's name goes before the last extension:
// "SHORT.device-LAPTOP.FRM" of "SHORT.FRM",
// "FOREIA01.PIN.review.device-LAPTOP.tsv" of "FOREIA01.PIN.review.tsv".
// A device's name: 1 to 16 letters and digits (letter case aside).
constexpr size_t DEVICE_NAME_MOST = 16;
bool isDeviceName(std::string_view name);
// The value of --device into `device`; false with the message when it is no
// device name.
bool takeDeviceName(const std::string& value, std::string& device, std::string& error);
// The --help text of FENDU's and MELDOR's --device.
extern const char* const DEVICE_OPTION_HELP;
std::string deviceFileName(std::string_view fileName, std::string_view device);
// True when `candidate` is the own file of some device beside `fileName`.
bool isDeviceFileOf(std::string_view fileName, std::string_view candidate);
// True when `candidate` is a sync tool's conflict copy of such a file (the same
// device name given to two devices: "SHORT.device-LAPTOP.sync-conflict-....FRM").
bool isDeviceFileCopyOf(std::string_view fileName, std::string_view candidate);
// Whether such a copy of the data file `name` (blank-padded, from the
// settings) lies beside it.
bool hasConflictCopies(std::string_view name);

// A conflict copy of the file, a device's own file of it, or a copy of that:
// the files whose records a merge folds into it.
bool isCopyOrDeviceFileOf(std::string_view fileName, std::string_view candidate);

// Keeps `record` (known by its number) in the device's own file of the record
// file `fileName` (a name from the settings, blanks after it allowed): that
// file read whole (a missing one begins with `header`), the record of that
// number replaced or else added (with `sorted`, the records after the header
// then in ascending number), and written whole, a new file renamed over it,
// under the folder's lock. IO_OK or the code of the failure; a file there
// that is not a whole number of records is IO_READ_ERROR, left alone.
platform::IoResult keepInDeviceFile(std::string_view fileName, std::string_view device,
                                    const RecordBytes& header, const RecordBytes& record,
                                    bool sorted);

// Records of a character file or a lesson file, each known by its number (the
// first two bytes: dictionaryNumber, screenNumber); record 0 is the header.
struct CopyRecords {
  std::string name;
  std::vector<common::RecordBytes> records;
};

// The conflict copies and the devices' own files beside the data file `name`
// (from the settings, blanks after it allowed) that are whole files of records
// of `recordSize` with a header first; the others are passed over.
std::vector<CopyRecords> copiesBeside(std::string_view name, size_t recordSize);

// A number the file and a copy both have, with other bytes in each: the
// file's record is kept, the copy's stays in that copy.
struct Difference {
  int number = 0;
  std::string copy;
};

struct RecordMerge {
  std::vector<common::RecordBytes> records;  // the file's records, then the copies' new ones
  int added = 0;
  std::vector<Difference> differences;
};

// The file's records first, as they stand; then, copy by copy, each record
// whose number the result has not got yet (a copy's header never). A record of
// a number the result has, with other bytes, is a difference: the file's
// record wins. With `sorted` (a character file) the records after the header
// end in ascending number, equal numbers in the order above.
RecordMerge mergeByNumber(const std::vector<common::RecordBytes>& file,
                          const std::vector<CopyRecords>& copies, bool sorted);

}  // namespace common
