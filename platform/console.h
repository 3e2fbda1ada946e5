#pragma once

#include <string>

namespace platform {

// One line of plain text on the console (standard output).
void consoleLine(const std::string& text);

}  // namespace platform
