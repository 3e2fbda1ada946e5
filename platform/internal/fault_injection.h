// Faults made on purpose in the record files, so that the tests can show what
// a full disk, a read-only folder or a failing device does to every save and
// load: the Nth open, create, write, flush, rename or close, or the Nth record read,
// fails, once or from then on, with the error that the real condition gives.
// Reads count records, not system calls, so that how many records the
// read-ahead takes at once does not change what a test means. Inert until a
// test arms it: the wrappers then pay one test of a flag per call.
#pragma once

#include <string>

#include "platform/internal/internal_only.h"

namespace platform::faults {

// read: one record read from a record file, however it reaches the disk.
enum class Call { create, write, flush, rename, close, read, open };
constexpr int CALL_KINDS = 7;
const char* callName(Call call);

enum class Repeat { once, fromThenOn };

struct Plan {
  Call call = Call::write;
  long nth = 1;  // 1-based, counted from the arming
  Repeat repeat = Repeat::once;
  int error = 0;  // errno of the failing call
  // A write that hits a full disk first writes what fits: the Nth write puts
  // half of its bytes and the write after it fails (both count as one fault).
  bool partialWrite = false;
};

// Fails calls by the plan from now on; the counts start again from zero.
void arm(const Plan& plan);
// Counts the calls of every kind from now on and fails none.
void countOnly();
// Counts as countOnly does, and runs `action` once, right after the Nth open
// from now on of a file of this name (in whatever folder): as a sync tool
// renaming another version over the name between a program's open and its
// write would.
void afterOpen(const std::string& name, long nth, void (*action)());
// Back to the plain system calls; the counts stay readable.
void disarm();

// Calls of this kind seen since the last arm or countOnly.
long calls(Call call);
// Faults injected since the last arm.
long injected();

namespace detail {
extern bool active;
bool shouldFail(Call call, int& error, bool& partial);
void opened(const std::string& path);
}  // namespace detail

// For the system-call wrappers: a file was opened.
inline void opened(const std::string& path) {
  if (detail::active)
    detail::opened(path);
}

// For the system-call wrappers: true when this call is to fail with `error`,
// or (writes only, `partial` set) to write half of its bytes.
inline bool shouldFail(Call call, int& error, bool& partial) {
  return detail::active && detail::shouldFail(call, error, partial);
}

// For the record files: true when this record read is to fail.
inline bool readFails() {
  int error = 0;
  bool partial = false;
  return shouldFail(Call::read, error, partial);
}

}  // namespace platform::faults
