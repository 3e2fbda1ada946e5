// Whole files written at once, their folders made as needed: the icons and
// their data drawn at build time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// rgba: width * height pixels of 4 bytes (red, green, blue, alpha), row-major.
// False with a message when the file cannot be written.
bool writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                  std::string& error);
bool writeTextFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace platform
