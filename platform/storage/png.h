// Inside the platform layer: PNG files of the screen (snapshots, screenshots)
// and of the icons, compressed by zlib.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/internal/internal_only.h"

namespace platform {

// pixels: width * height pixels of `channels` bytes (3: red, green, blue; 4:
// and alpha), row-major.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& pixels,
                               int channels);

// values: width * height pixel values 0..3, row-major, shown in the colours of
// `palette` (0xRRGGBB): a 2-bit palette image, the smallest for the screen.
std::vector<uint8_t> encodePalettePng(int width, int height, const std::vector<uint8_t>& values,
                                      const std::array<uint32_t, 4>& palette);

// Writes the bytes of a PNG to path, through writeOutputFile.
bool writePngFile(const std::string& path, const std::vector<uint8_t>& png, std::string& error);

}  // namespace platform
