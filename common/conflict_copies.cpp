#include "common/conflict_copies.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <span>
#include <string>

#include "common/character_file.h"
#include "platform/storage/file_names.h"
#include "platform/storage/text_log.h"

namespace common {

namespace {

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

int numberOf(const RecordBytes& record) {
  return static_cast<int16_t>(record[0] | (record[1] << 8));
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool isCopy(std::string_view name, std::string_view candidate) {
  return isConflictCopyOf(name, candidate);
}

}  // namespace

bool hasConflictCopies(std::string_view name) {
  return !platform::filesBeside(platform::resolveFileName(name), isCopy).empty();
}

bool isConflictCopyOf(std::string_view fileName, std::string_view candidate) {
  const std::string file = lowered(fileName), copy = lowered(candidate);
  // The stem and the last extension ("" when the name has no dot), as the
  // tools split a name to put their marker between the two.
  const size_t dot = file.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
  const std::string extension = file.substr(stem.size());
  if (copy.size() <= file.size() || !startsWith(copy, stem) ||
      copy.compare(copy.size() - extension.size(), extension.size(), extension) != 0)
    return false;
  const std::string middle = copy.substr(stem.size(), copy.size() - stem.size() - extension.size());
  return startsWith(middle, ".sync-conflict-") || startsWith(middle, " (conflicted copy ");
}

RecordMerge mergeByNumber(const std::vector<RecordBytes>& file,
                          const std::vector<CopyRecords>& copies, bool sorted) {
  RecordMerge merge;
  merge.records = file;
  std::map<int, std::vector<size_t>> byNumber;  // the records of each number
  for (size_t i = 1; i < merge.records.size(); ++i)
    byNumber[numberOf(merge.records[i])].push_back(i);
  for (const CopyRecords& copy : copies) {
    std::set<int> differing;  // one line a number and copy
    for (size_t i = 1; i < copy.records.size(); ++i) {
      const RecordBytes& record = copy.records[i];
      const int number = numberOf(record);
      auto known = byNumber.find(number);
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
