#include "platform/backend/key_notation.h"

namespace platform {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

bool parseKeys(const std::string& notation, std::vector<uint8_t>& keys, std::string& error) {
  std::vector<uint8_t> result;
  for (size_t i = 0; i < notation.size(); ++i) {
    char c = notation[i];
    if (c != '\\') {
      result.push_back(static_cast<uint8_t>(c));
      continue;
    }
    if (i + 1 >= notation.size()) {
      error = "key notation: a backslash at the end";
      return false;
    }
    char escape = notation[++i];
    switch (escape) {
      case 'r':
        result.push_back(13);
        break;
      case 'b':
        result.push_back(8);
        break;
      case 'e':
        result.push_back(27);
        break;
      case 't':
        result.push_back(9);
        break;
      case '0':
        result.push_back(0);
        break;
      case '\\':
        result.push_back('\\');
        break;
      case 'x': {
        int high = i + 1 < notation.size() ? hexDigit(notation[i + 1]) : -1;
        int low = i + 2 < notation.size() ? hexDigit(notation[i + 2]) : -1;
        if (high < 0 || low < 0) {
          error = "key notation: \\x needs two hexadecimal digits";
          return false;
        }
        result.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
        break;
      }
      default:
        error = std::string("key notation: unknown escape \\") + escape;
        return false;
    }
  }
  keys.insert(keys.end(), result.begin(), result.end());
  return true;
}

}  // namespace platform
