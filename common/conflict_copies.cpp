/*
 * Recognises the files that belong beside a shared record file, reads them, and folds their
 * records into the file's by number. The tests of a candidate's name go through markerOf, which
 * hands back the lower-cased text between stem and extension for the callers to judge.
 * keepInDeviceFile stores one saved record in a device's own file; copiesBeside reads such files
 * and the conflict copies, and mergeByNumber joins them in memory without writing. Record 0 is the
 * header, so searches, sorts and merges start at record 1.
 */
#include "common/conflict_copies.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <span>
#include <string>

#include "common/character_file.h"
#include "common/record_operation.h"
#include "platform/storage/file_names.h"
#include "platform/storage/record_file.h"
#include "platform/storage/text_log.h"

namespace common {

namespace {

std::string lowered(std::string_view text) {
  std::string lower(text);
  // The cast matters where char is signed: tolower is undefined for negative values other than
  // EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

int numberOf(const RecordBytes& record) {
  // Low byte first and signed: bytes 2C 01 give 300, and FF FF give -1.
  return static_cast<int16_t>(record[0] | (record[1] << 8));
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool isCopy(std::string_view name, std::string_view candidate) {
  return isConflictCopyOf(name, candidate);
}

constexpr const char* DEVICE_MARKER = ".device-";

// Where a name's stem ends: before its last extension (none when the name has
// no dot), as the sync tools split a name to put their marker between the two.
size_t stemEnd(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

bool isConflictMarker(const std::string& marker) {
  return startsWith(marker, ".sync-conflict-") || startsWith(marker, " (conflicted copy ");
}

// What `candidate` has between the stem and the extension of `fileName`
// (lower case); "" when it is not such a name.
std::string markerOf(std::string_view fileName, std::string_view candidate) {
  const std::string file = lowered(fileName), copy = lowered(candidate);
  const size_t stem = stemEnd(file);
  const std::string_view extension = std::string_view(file).substr(stem);
  // The copy must be longer than the file's name, so that stem and extension cannot overlap in it.
  // For SHORT.FRM and SHORT.device-LAPTOP.FRM the stem takes 5 and the extension 4 of 23
  // characters, which leaves the 14 of ".device-laptop".
  if (copy.size() <= file.size() || copy.compare(0, stem, file, 0, stem) != 0 ||
      copy.compare(copy.size() - extension.size(), extension.size(), extension) != 0)
    return {};
  return copy.substr(stem, copy.size() - stem - extension.size());
}

}  // namespace

bool hasConflictCopies(std::string_view name) {
  return !platform::filesBeside(platform::resolveFileName(name), isCopy).empty();
}

bool isConflictCopyOf(std::string_view fileName, std::string_view candidate) {
  return isConflictMarker(markerOf(fileName, candidate));
}

bool isDeviceName(std::string_view name) {
  return !name.empty() && name.size() <= DEVICE_NAME_MOST &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

const char* const DEVICE_OPTION_HELP =
    "each save also goes into this device's own file beside the\n"
    "file, with .device-NAME before its extension\n"
    "(SHORT.device-NAME.FRM), which the saves and cardtool merge\n"
    "fold into the file: for a folder kept in step on several\n"
    "devices by a sync tool";

bool takeDeviceName(const std::string& value, std::string& device, std::string& error) {
  if (!isDeviceName(value)) {
    error = "--device needs a name of 1 to " + std::to_string(DEVICE_NAME_MOST) +
            " letters and digits: " + value;
    return false;
  }
  device = value;
  return true;
}

std::string deviceFileName(std::string_view fileName, std::string_view device) {
  const size_t stem = stemEnd(fileName);
  return std::string(fileName.substr(0, stem)) + DEVICE_MARKER + std::string(device) +
         std::string(fileName.substr(stem));
}

bool isDeviceFileOf(std::string_view fileName, std::string_view candidate) {
  const std::string middle = markerOf(fileName, candidate);
  return startsWith(middle, DEVICE_MARKER) &&
         isDeviceName(std::string_view(middle).substr(std::string_view(DEVICE_MARKER).size()));
}

bool isDeviceFileCopyOf(std::string_view fileName, std::string_view candidate) {
  const std::string middle = markerOf(fileName, candidate);
  const size_t from = std::string_view(DEVICE_MARKER).size();
  // The device name ends at the first dot or blank, where the sync tool's marker begins. In
  // ".device-laptop.sync-conflict-1" the search starts at 8 and stops at 14, so "laptop" is tested
  // as the name and the rest as the marker.
  const size_t end = middle.find_first_of(". ", from);
  return startsWith(middle, DEVICE_MARKER) && end != std::string::npos &&
         isDeviceName(std::string_view(middle).substr(from, end - from)) &&
         isConflictMarker(middle.substr(end));
}

bool isCopyOrDeviceFileOf(std::string_view fileName, std::string_view candidate) {
  return isConflictCopyOf(fileName, candidate) || isDeviceFileOf(fileName, candidate) ||
         isDeviceFileCopyOf(fileName, candidate);
}

std::vector<CopyRecords> copiesBeside(std::string_view name, size_t recordSize) {
  std::vector<CopyRecords> copies;
  for (const std::string& copy :
       platform::filesBeside(platform::resolveFileName(name), isCopyOrDeviceFileOf)) {
    std::vector<uint8_t> bytes;
    // Emptiness is tested before the first two bytes are looked at; both must be 0 because the
    // header's number is 0. A file that fails a test is skipped without word to the caller.
    if (platform::readFileBytes(copy, bytes) != platform::IO_OK || bytes.empty() ||
        bytes.size() % recordSize != 0 || bytes[0] != 0 || bytes[1] != 0)
      continue;
    CopyRecords read{copy, {}};
    for (size_t at = 0; at < bytes.size(); at += recordSize)
      read.records.emplace_back(bytes.begin() + static_cast<long>(at),
                                bytes.begin() + static_cast<long>(at + recordSize));
    copies.push_back(std::move(read));
  }
  return copies;
}

platform::IoResult keepInDeviceFile(std::string_view fileName, std::string_view device,
                                    const RecordBytes& header, const RecordBytes& record,
                                    bool sorted) {
  while (!fileName.empty() && fileName.back() == ' ') fileName.remove_suffix(1);
  // Trailing blanks had to go first, or they would end up after the extension in the device file's
  // name.
  RecordOperation keep(deviceFileName(fileName, device), static_cast<int>(record.size()),
                       platform::Needs::writing);
  std::vector<RecordBytes> records;
  const platform::IoResult opened = keep.open();
  // Only a missing file starts afresh from the header. Another failure ends the save here, before
  // rewrite could replace records that were not read.
  if (opened == platform::IO_FILE_NOT_FOUND) {
    records.push_back(header);
  } else if (opened != platform::IO_OK) {
    keep.finish();
    return opened;
  } else {
    const platform::IoResult read = keep.readAllOrEnd(records);
    if (read != platform::IO_OK || !keep.wholeRecords() || records.empty() ||
        numberOf(records[0]) != 0) {
      keep.finish();
      return read != platform::IO_OK ? read : platform::IO_READ_ERROR;
    }
  }
  // Both ways here leave at least one record, so begin() + 1 is valid. The header is never the one
  // replaced, even by a record numbered 0.
  const auto same = std::find_if(records.begin() + 1, records.end(), [&](const RecordBytes& r) {
    return numberOf(r) == numberOf(record);
  });
  if (same != records.end())
    *same = record;
  else
    records.push_back(record);
  if (sorted)
    sortByNumber(std::span(records).subspan(1));
  const platform::IoResult written = keep.rewrite(records);
  keep.finish();
  return written;
}

RecordMerge mergeByNumber(const std::vector<RecordBytes>& file,
                          const std::vector<CopyRecords>& copies, bool sorted) {
  RecordMerge merge;
  merge.records = file;
  // Holds indices, not pointers, because push_back may move the records. A number has several when
  // the file repeats it.
  std::map<int, std::vector<size_t>> byNumber;  // the records of each number
  for (size_t i = 1; i < merge.records.size(); ++i)
    byNumber[numberOf(merge.records[i])].push_back(i);
  for (const CopyRecords& copy : copies) {
    std::set<int> differing;  // one line a number and copy
    for (size_t i = 1; i < copy.records.size(); ++i) {
      const RecordBytes& record = copy.records[i];
      const int number = numberOf(record);
      auto known = byNumber.find(number);
      // A record added from one copy is known to the next. If the file has 7 as A, the first copy
      // 7 as B and 9 as C, and the second copy 9 as D, added ends at 1 and the differences are 7
      // in the first copy and 9 in the second.
      if (known == byNumber.end()) {
        byNumber[number].push_back(merge.records.size());
        merge.records.push_back(record);
        ++merge.added;
        continue;
      }
      const bool same = std::any_of(known->second.begin(), known->second.end(),
                                    [&](size_t at) { return merge.records[at] == record; });
      if (!same && differing.insert(number).second)
        merge.differences.push_back({number, copy.name});
    }
  }
  if (sorted && merge.records.size() > 1)
    sortByNumber(std::span(merge.records).subspan(1));
  return merge;
}

}  // namespace common
