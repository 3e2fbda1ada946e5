/*
 * Turns window options given as text into values and scaling modes back into names.
 * parseWindowSize splits at the first x and leaves each side to parseBoundedNumber. The parsers
 * write their results only on success, so a caller's earlier values survive bad input.
 */
#include "platform/backend/window_choice.h"

namespace platform {

bool parseScaling(const std::string& text, Scaling& scaling) {
  // Compares with scalingName, so reading and writing share one spelling.
  for (Scaling s : {Scaling::sharp, Scaling::integer, Scaling::smooth}) {
    if (text == scalingName(s)) {
      scaling = s;
      return true;
    }
  }
  return false;
}

const char* scalingName(Scaling scaling) {
  switch (scaling) {
    case Scaling::integer:
      return "integer";
    case Scaling::smooth:
      return "smooth";
    case Scaling::sharp:
      break;
  }
  return "sharp";
}

bool parseWindowSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos)
    return false;
  // Parsed into locals first, so a good width is not stored when the height fails.
  int w = 0, h = 0;
  if (!parseBoundedNumber(text.substr(0, x), MIN_WINDOW_WIDTH, MAX_WINDOW_SIDE, w) ||
      !parseBoundedNumber(text.substr(x + 1), MIN_WINDOW_HEIGHT, MAX_WINDOW_SIDE, h) || text[0] == '-' ||
      text[x + 1] == '-')
    return false;
  width = w;
  height = h;
  return true;
}

bool parseBoundedNumber(const std::string& text, int low, int high, int& value) {
  // Seven digits give at most 9999999, so the sum below cannot overflow.
  if (text.empty() || text.size() > 7)
    return false;
  size_t i = text[0] == '-' ? 1 : 0;
  // A minus sign alone is no number.
  if (i == text.size())
    return false;
  long result = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9')
      return false;
    result = result * 10 + (text[i] - '0');
  }
  if (text[0] == '-')
    result = -result;
  if (result < low || result > high)
    return false;
  value = static_cast<int>(result);
  return true;
}

}  // namespace platform
