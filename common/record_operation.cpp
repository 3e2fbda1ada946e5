/*
 * Carries out one piece of work on a record file under a single lock. open() checks the name,
 * resolves it, takes the lock and opens the file; reads and writes follow, and finish() closes the
 * file and gives the lock back. close() alone keeps the lock, so the file can be opened again or
 * rewritten within the same operation. Methods whose names end in OrEnd pass a failure to the
 * program's runtime error, apart from the memory shortage that one readAllOrEnd returns; the
 * others hand the result code back or drop it.
 */
#include "common/record_operation.h"

#include <cstdint>
#include <new>
#include <stdexcept>

#include "platform/program_end.h"

namespace common {

platform::IoResult openDataFile(platform::RecordFile& file, std::string_view name, int recordSize,
                                platform::Needs needs) {
  if (!platform::namesFileInFolder(name))
    return platform::IO_PATH_NOT_FOUND;
  return file.open(name, recordSize, needs);
}

RecordOperation::RecordOperation(std::string_view name, int recordSize, platform::Needs needs)
    : name_(name), recordSize_(recordSize), needs_(needs) {}

platform::IoResult RecordOperation::open() {
  if (!platform::namesFileInFolder(name_))
    return platform::IO_PATH_NOT_FOUND;
  // On a later open() the lock is still held and path_ already set, so both steps are skipped and
  // the same file is opened again.
  if (!lock_.held()) {
    // The name is resolved once for the whole operation: through a symbolic
    // link, the file it points to is locked, read and written in its folder.
    const platform::IoResult named = platform::dataFilePath(name_, path_);
    if (named != platform::IO_OK)
      return named;
    // Operations that only read share the lock; the others take it for themselves. It is taken
    // before the file is opened, so nothing is read ahead of it.
    const platform::IoResult locked =
        lock_.take(path_, needs_ == platform::Needs::readingOnly ? platform::LockKind::shared
                                                                 : platform::LockKind::exclusive);
    if (locked != platform::IO_OK)
      return locked;
  }
  return file_.open(path_, recordSize_, needs_);
}

void RecordOperation::openOrEnd() {
  const platform::IoResult code = open();
  if (code != platform::IO_OK)
    endWith(code);
}

long RecordOperation::count() const {
  return file_.count();
}

bool RecordOperation::atEnd() const {
  return file_.atEnd();
}

RecordBytes RecordOperation::readOrEnd(long index) {
  RecordBytes record(static_cast<size_t>(recordSize_));
  const platform::IoResult code = file_.read(index, record.data());
  if (code != platform::IO_OK)
    endWith(code);
  return record;
}

RecordBytes RecordOperation::readNextOrEnd() {
  RecordBytes record(static_cast<size_t>(recordSize_));
  const platform::IoResult code = file_.readNext(record.data());
  if (code != platform::IO_OK)
    endWith(code);
  return record;
}

std::vector<RecordBytes> RecordOperation::readAllOrEnd() {
  std::vector<RecordBytes> records;
  const platform::IoResult code = readAllOrEnd(records);
  if (code != platform::IO_OK)
    endWith(code);
  return records;
}

// Only a shortage of memory comes back as a code, with `records` left empty; a record that cannot
// be read ends the program inside readOrEnd.
platform::IoResult RecordOperation::readAllOrEnd(std::vector<RecordBytes>& records) {
  const long n = file_.count();
  records.clear();
  try {
    // The bytes asked for at once first, so that a file far too large is
    // known before any of it is read (a call of the allocation function
    // itself, which no compiler leaves out).
    void* room =
        ::operator new(static_cast<size_t>(n) * static_cast<size_t>(recordSize_), std::nothrow);
    // Three records of 235 bytes ask for 705 bytes here; the block is only a trial and is given
    // back at once.
    if (room == nullptr)
      return platform::IO_NOT_ENOUGH_MEMORY;
    ::operator delete(room);
    // Room for the one record a save adds, so that adding it moves nothing.
    records.reserve(static_cast<size_t>(n) + 1);
    for (long i = 0; i < n; ++i) records.push_back(readOrEnd(i));
  } catch (const std::bad_alloc&) {
    // Swapping with an empty vector frees the storage, which clear() would keep.
    std::vector<RecordBytes>().swap(records);
    return platform::IO_NOT_ENOUGH_MEMORY;
  } catch (const std::length_error&) {
    std::vector<RecordBytes>().swap(records);
    return platform::IO_NOT_ENOUGH_MEMORY;
  }
  return platform::IO_OK;
}

// The size of `record` is not checked here; it must hold recordSize_ bytes.
platform::IoResult RecordOperation::write(long index, const RecordBytes& record) {
  return file_.write(index, record.data());
}

void RecordOperation::writeOrEnd(long index, const RecordBytes& record) {
  const platform::IoResult code = write(index, record);
  if (code != platform::IO_OK)
    endWith(code);
}

bool RecordOperation::wholeRecords() const {
  return file_.wholeRecords();
}

platform::IoResult RecordOperation::rewrite(const std::vector<RecordBytes>& records) {
  // Checked here as well, because a rewrite does not need an open() before it.
  if (!platform::namesFileInFolder(name_))
    return platform::IO_PATH_NOT_FOUND;
  if (file_.isOpen())
    return file_.replaceAll(records);
  // Under the lock the resolved path is used, so that the rewritten file is the one that was
  // locked; without it there is only the name as given.
  return platform::rewriteFile(lock_.held() ? path_ : name_, recordSize_, records);
}

void RecordOperation::close() {
  file_.close();
}

void RecordOperation::closeOrEnd() {
  // Here the result of closing counts, unlike in close(), which drops it. The file has had its
  // close by then, so the error is raised directly and not through endWith.
  const platform::IoResult code = file_.close();
  if (code != platform::IO_OK)
    platform::runtimeError(code);
}

void RecordOperation::finish() {
  // The file is closed before the lock goes, so that no one else gets the lock while it is still
  // open here.
  file_.close();
  lock_.release();
}

void RecordOperation::endWith(platform::IoResult code) {
  // The result of this close is dropped, so that the first failure is the one reported. The
  // callers count on not coming back from here: readOrEnd would otherwise return a record that was
  // never read.
  file_.close();
  platform::runtimeError(code);
}

}  // namespace common
