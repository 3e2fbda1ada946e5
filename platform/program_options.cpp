/*
 * Turns an option's decimal text into a 32-bit number; `value` is left untouched when the text is
 * refused.
 */
#include "platform/program_options.h"

namespace platform {

bool parseWholeNumber(const std::string& text, uint32_t& value) {
  // Ten digits at most, so the 64-bit sum cannot overflow.
  if (text.empty() || text.size() > 10)
    return false;
  uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  if (number > 0xFFFFFFFFu)
    return false;
  value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace platform
