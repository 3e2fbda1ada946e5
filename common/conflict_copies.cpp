#include "common/conflict_copies.h"

#include <cctype>
#include <string>

namespace common {

namespace {

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

}  // namespace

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

}  // namespace common
