// Inside the platform layer: a small PNG writer for screen snapshots. The image
// data go into stored (uncompressed) deflate blocks, so no compression library
// is needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/internal/internal_only.h"

namespace platform {

// rgb holds width * height pixels of 3 bytes (red, green, blue), row-major.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb);

uint32_t crc32(const uint8_t* bytes, size_t length, uint32_t crc = 0);
uint32_t adler32(const uint8_t* bytes, size_t length, uint32_t adler = 1);

}  // namespace platform
