#include "tools/conflict_merge.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <span>

#include "common/character_file.h"
#include "common/components_table.h"
#include "common/conflict_copies.h"
#include "common/lesson_file.h"
#include "common/review_log.h"
#include "platform/storage/file_names.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/record_file.h"
#include "platform/storage/text_log.h"
#include "tools/character_table.h"
#include "tools/command_line.h"
#include "tools/data_file.h"
#include "tools/exit_codes.h"

namespace cardtool {

namespace {

int numberOf(const common::RecordBytes& record) {
  return static_cast<int16_t>(record[0] | (record[1] << 8));
}

// A conflict copy of the log or of a device's own file of it (the same
// device name given to two devices): folded into the log. The devices' own
// files themselves are part of the log and stay.
bool isCopyOfLogFile(std::string_view log, std::string_view candidate) {
  return common::isConflictCopyOf(log, candidate) || common::isDeviceFileCopyOf(log, candidate);
}

// A write that failed: said as every failure is, with the exit code of one.
int cannotWrite(std::ostream& err, const std::string& message) {
  fail(err, message);
  return EXIT_CANNOT_WRITE;
}

std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string baseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Removes the copies that hold nothing the file lacks; says which stay.
void removeCopies(const std::vector<std::string>& copies, const std::set<std::string>& kept,
                  std::ostream& out) {
  for (const std::string& copy : copies) {
    if (kept.count(copy)) {
      out << baseName(copy) << ": kept (it holds what the file has otherwise)\n";
      continue;
    }
    std::error_code error;
    if (std::filesystem::remove(copy, error))
      out << baseName(copy) << ": removed\n";
    else
      out << baseName(copy) << ": cannot remove it (" << error.message() << ")\n";
  }
}

// Reads the whole file into records of `size`; false with the message.
bool readRecords(const std::string& name, size_t size, std::vector<common::RecordBytes>& records,
                 std::string& why) {
  std::vector<uint8_t> bytes;
  const platform::IoResult result = readWholeFile(name, bytes);
  if (result != platform::IO_OK) {
    why = "cannot read it (" + ioMessage(result) + ")";
    return false;
  }
  if (bytes.size() % size != 0 || bytes.empty()) {
    why = "not a whole number of " + std::to_string(size) + "-byte records";
    return false;
  }
  if (numberOf(common::RecordBytes(bytes.begin(), bytes.begin() + 2)) != 0) {
    why = "record 0 is not a header record";
    return false;
  }
  records.clear();
  for (size_t at = 0; at < bytes.size(); at += size)
    records.emplace_back(bytes.begin() + static_cast<long>(at),
                         bytes.begin() + static_cast<long>(at + size));
  return true;
}

int mergeDataFile(const std::string& given, FileKind kind, bool remove, std::ostream& out,
                  std::ostream& err) {
  const std::string name = platform::resolveFileName(given);
  const size_t size = static_cast<size_t>(recordSize(kind));
  const char* what = kind == FileKind::characters ? "character" : "screen";
  // Read and written under the folder's lock, so that no program's save falls
  // between; the file opened first, so that a sync tool's new version arriving
  // meanwhile is not written over (the write then fails).
  platform::FolderLock lock;
  const platform::IoResult locked = lock.take(name, platform::LockKind::exclusive);
  if (locked != platform::IO_OK)
    return fail(err, name + ": cannot merge now (" + ioMessage(locked) + "); nothing changed");
  platform::RecordFile file;
  const platform::IoResult opened =
      file.open(name, static_cast<int>(size), platform::Needs::writing);
  if (opened != platform::IO_OK)
    return fail(err, name + ": cannot open it (" + ioMessage(opened) + ")");
  std::vector<common::RecordBytes> records;
  std::string why;
  if (!readRecords(name, size, records, why))
    return fail(err, name + ": " + why + "; nothing merged (cardtool check tells more)");

  std::vector<common::CopyRecords> copies;
  std::vector<std::string> copyNames;
  std::set<std::string> kept;
  // The devices' own files (--device) are read as copies are, and never
  // removed: each is one device's, which writes it again with its next save.
  std::set<std::string> devices;
  for (const std::string& copy : platform::filesBeside(name, common::isCopyOrDeviceFileOf)) {
    common::CopyRecords read{copy, {}};
    if (!readRecords(copy, size, read.records, why)) {
      out << baseName(copy) << ": " << why << "; left as it is\n";
      kept.insert(copy);
      continue;
    }
    if (common::isDeviceFileOf(name, baseName(copy)))
      devices.insert(copy);
    else
      copyNames.push_back(copy);
    copies.push_back(std::move(read));
  }
  if (copies.empty() && kept.empty()) {
    out << name << ": no conflict copies beside it\n";
    return EXIT_OK;
  }
  const common::RecordMerge merged =
      common::mergeByNumber(records, copies, kind == FileKind::characters);
  for (const common::Difference& d : merged.differences) {
    out << name << ": " << what << " " << d.number << " differs in " << baseName(d.copy)
        << "; the file's is kept, the other stays in that "
        << (devices.count(d.copy) ? "device's file" : "copy") << "\n";
    kept.insert(d.copy);
  }
  if (merged.added > 0 || merged.records != records) {
    const platform::IoResult written = file.replaceAll(merged.records);
    if (written != platform::IO_OK) {
      return cannotWrite(err, name + ": cannot write it (" + ioMessage(written) +
                                  "); the file and its copies are as they were");
    }
  }
  file.close();
  out << name << ": " << plural(static_cast<int>(copyNames.size()), "copy", "copies") << ", ";
  if (!devices.empty())
    out << plural(static_cast<int>(devices.size()), "device's file", "devices' files") << ", ";
  out << plural(merged.added, what, kind == FileKind::characters ? "characters" : "screens")
      << " added\n";
  if (remove)
    removeCopies(copyNames, kept, out);
  return EXIT_OK;
}

// The tables that cardtool import and words write beside the character
// files, merged as the records are, row by row: HANZI.TXT by number,
// COMPONENTS.TXT by number (a number's rows together), COMPONENT-LINES.TXT by
// component. The file's rows win a key both have, and that copy is kept. The
// devices' own tables (--device) are read as copies are and never removed.
struct TableKind {
  const char* what;   // "character": "character 3 differs in ..."
  const char* whats;  // "3 characters added"
};

template <class Table, class Parse, class Text>
int mergeTable(const std::string& given, Parse parse, Text textOf, const TableKind& kind,
               bool remove, std::ostream& out, std::ostream& err) {
  const std::string name = platform::resolveFileName(given);
  platform::FolderLock lock;
  const platform::IoResult locked = lock.take(name, platform::LockKind::exclusive);
  if (locked != platform::IO_OK)
    return fail(err, name + ": cannot merge now (" + ioMessage(locked) + "); nothing changed");
  // Opened before it is read, so that a sync tool's new version arriving
  // meanwhile is not written over (the write then fails).
  platform::RecordFile file;
  const platform::IoResult opened = file.open(name, 1, platform::Needs::writing);
  if (opened != platform::IO_OK)
    return fail(err, name + ": cannot open it (" + ioMessage(opened) + ")");
  Table table;
  bool found = false;
  std::string error;
  if (!readTableWith(name, parse, table, found, error))
    return fail(err, error + "; nothing merged");
  const Table own = table;
  std::vector<std::string> copies;
  std::set<std::string> kept, devices;
  int added = 0;
  for (const std::string& copy : platform::filesBeside(name, common::isCopyOrDeviceFileOf)) {
    Table theirs;
    if (!readTableWith(copy, parse, theirs, found, error)) {
      out << baseName(copy) << ": " << error << "; left as it is\n";
      kept.insert(copy);
      continue;
    }
    const bool device = common::isDeviceFileOf(name, baseName(copy));
    if (device)
      devices.insert(copy);
    else
      copies.push_back(copy);
    for (const auto& [key, row] : theirs) {
      const auto [at, isNew] = table.emplace(key, row);
      added += isNew ? 1 : 0;
      if (!isNew && at->second != row && kept.insert(copy).second)
        out << name << ": " << kind.what << " " << key << " differs in " << baseName(copy)
            << "; the file's is kept, the other stays in that "
            << (device ? "device's file" : "copy") << "\n";
    }
  }
  if (copies.empty() && devices.empty() && kept.empty()) {
    out << name << ": no conflict copies beside it\n";
    return EXIT_OK;
  }
  if (table != own) {
    const std::string text = textOf(table);
    const platform::IoResult written =
        file.replaceAll({std::vector<uint8_t>(text.begin(), text.end())});
    if (written != platform::IO_OK)
      return cannotWrite(err, name + ": cannot write it (" + ioMessage(written) +
                                  "); the file and its copies are as they were");
  }
  file.close();
  out << name << ": " << plural(static_cast<int>(copies.size()), "copy", "copies") << ", ";
  if (!devices.empty())
    out << plural(static_cast<int>(devices.size()), "device's file", "devices' files") << ", ";
  out << plural(added, kind.what, kind.whats) << " added\n";
  if (remove)
    removeCopies(copies, kept, out);
  return EXIT_OK;
}

}  // namespace

int foldLogCopies(const std::string& given, bool remove, std::ostream& out, std::ostream& err) {
  const std::string log = platform::resolveFileName(given);
  platform::FolderLock lock;
  const platform::IoResult locked = lock.take(log, platform::LockKind::exclusive);
  if (locked != platform::IO_OK)
    return fail(err, log + ": cannot merge now (" + ioMessage(locked) + "); nothing changed");
  // Records of one byte: the file opened before it is read, so that a sync
  // tool's new version arriving meanwhile is not written over.
  platform::RecordFile file;
  const platform::IoResult opened = file.open(log, 1, platform::Needs::writing);
  // With TIBREN --device on every device no answer goes into the lesson's
  // log itself, which may then be missing with nothing to fold into it.
  if (opened == platform::IO_FILE_NOT_FOUND &&
      platform::filesBeside(log, isCopyOfLogFile).empty()) {
    out << log << ": no conflict copies beside it\n";
    return EXIT_OK;
  }
  if (opened != platform::IO_OK)
    return fail(err, log + ": cannot open it (" + ioMessage(opened) + ")");
  std::string own;
  if (platform::readTextFile(log, own) != platform::IO_OK)
    return fail(err, log + ": cannot read it");
  // No line is left out for its time here: every answer of every copy counts.
  constexpr int64_t ANY_TIME = INT64_MAX / 4;
  common::LogReading reading;
  common::readReviewLog(own, ANY_TIME, reading);
  std::set<uint64_t> ownIds;
  for (const common::ReviewEntry& e : reading.entries) ownIds.insert(e.id);
  for (const common::ReviewEntry& e : reading.kept) ownIds.insert(e.id);
  std::vector<std::string> copies;
  std::set<std::string> kept;
  for (const std::string& copy : platform::filesBeside(log, isCopyOfLogFile)) {
    std::string text;
    common::LogReading alone;
    if (platform::readTextFile(copy, text) == platform::IO_OK)
      common::readReviewLog(text, ANY_TIME, alone);
    if (text.empty() && alone.entries.empty()) {
      out << baseName(copy) << ": cannot read it; left as it is\n";
      kept.insert(copy);
      continue;
    }
    // A copy with lines that cannot be read (torn, unreadable) is never
    // removed: those lines are nowhere else.
    if (alone.torn || alone.junk)
      kept.insert(copy);
    common::readReviewLog(text, ANY_TIME, reading);
    copies.push_back(copy);
  }
  common::orderEntries(reading);
  if (copies.empty() && kept.empty()) {
    out << log << ": no conflict copies beside it\n";
    return EXIT_OK;
  }
  // The union in time order, as merge-log writes it; then the log's own lines
  // that are not read as answers, as they stood, so that nothing of it is lost.
  std::string text = common::mergedLogText(reading);
  std::set<uint64_t> merged;
  for (const common::ReviewEntry& e : reading.entries) merged.insert(e.id);
  for (const common::ReviewEntry& e : reading.kept) merged.insert(e.id);
  size_t from = 0;
  while (from < own.size()) {
    const size_t end = own.find('\n', from);
    const std::string line = own.substr(from, end == std::string::npos ? end : end - from);
    from = end == std::string::npos ? own.size() : end + 1;
    common::ReviewEntry entry;
    if (line.empty() || line[0] == '#' ||
        (common::decodeReviewEntry(line, entry) && merged.count(entry.id)))
      continue;
    text += line + "\n";
  }
  int added = 0;
  for (const uint64_t id : merged) added += ownIds.count(id) ? 0 : 1;
  if (text != own) {
    const platform::IoResult written =
        file.replaceAll({std::vector<uint8_t>(text.begin(), text.end())});
    if (written != platform::IO_OK)
      return cannotWrite(err, log + ": cannot write it (" + ioMessage(written) +
                                  "); the log and its copies are as they were");
  }
  file.close();
  out << log << ": " << plural(static_cast<int>(copies.size()), "copy", "copies") << ", "
      << plural(added, "answer", "answers") << " added\n";
  if (remove)
    removeCopies(copies, kept, out);
  return EXIT_OK;
}

bool isMergeCommand(const std::string& verb) {
  return verb == "merge";
}

int runMergeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CommandLine line;
  std::string error;
  if (!parseCommandLine(args, {}, {"--remove-copies"}, line, error))
    return fail(err, error);
  if (line.operands.size() != 1)
    return fail(err, "merge takes one file: the one the copies are of");
  const std::string& name = line.operands[0];
  const bool remove = line.flags.count("--remove-copies") > 0;
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() > 4 && lower.substr(lower.size() - 4) == ".tsv")
    return foldLogCopies(name, remove, out, err);
  const std::string base = baseName(lower);
  if (base == "hanzi.txt")
    return mergeTable<CharacterTable>(name, parseCharacterTable, characterTableText,
                                      {"character", "characters"}, remove, out, err);
  if (base == "components.txt")
    return mergeTable<common::ComponentsTable>(name, common::parseComponentsTable,
                                               common::componentsTableText,
                                               {"character", "characters"}, remove, out, err);
  if (base == "component-lines.txt")
    return mergeTable<common::ComponentDrawings>(name, common::parseComponentLines,
                                                 common::componentLinesText,
                                                 {"component", "components"}, remove, out, err);
  std::vector<uint8_t> bytes;
  const platform::IoResult read = readWholeFile(name, bytes);
  if (read != platform::IO_OK)
    return fail(err, name + ": cannot read it (" + ioMessage(read) + ")");
  FileKind kind;
  std::string why;
  if (!kindOfFile(name, static_cast<long>(bytes.size()), kind, why) || kind == FileKind::settings)
    return fail(err, name + ": merge takes a character file, a lesson file or a review log");
  return mergeDataFile(name, kind, remove, out, err);
}

}  // namespace cardtool
