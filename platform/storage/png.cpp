/*
 * Turns pixels held in memory into the bytes of a PNG file and puts finished bytes on disk. Both
 * encoders first lay the picture out as scanlines, then share one path that compresses them and
 * wraps the result in checksummed chunks. The compressor and the checksum are chosen at build
 * time, with zlib or by hand, and the rest of the code relies only on their common signatures.
 * Encoding touches no disk, and writing does not look at what the bytes mean, so text takes the
 * same way out.
 */
#include "platform/storage/png.h"

#if PNG_WITH_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/output_files.h"
#include "platform/storage/output_file.h"

namespace platform {

namespace {

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

#if PNG_WITH_ZLIB
uint32_t chunkCrc(const uint8_t* bytes, size_t length) {
  return static_cast<uint32_t>(crc32(0L, bytes, static_cast<uInt>(length)));
}

// `packedSize` goes in as the room available and comes back as the bytes used, hence the
// worst-case size first and the trim after. A zlib failure is thrown, so writeRgbaPng can throw as
// well as return false.
std::vector<uint8_t> zlibStream(const std::vector<uint8_t>& raw) {
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    throw std::runtime_error("PNG: zlib failed");
  packed.resize(packedSize);
  return packed;
}
#else
// The browser edition has no zlib (Debian's emscripten brings none): there the
// stream is made of stored blocks, which a 2-bit screen (16 KB) can afford.
uint32_t chunkCrc(const uint8_t* bytes, size_t length) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    c ^= bytes[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

// A stored block's length has 16 bits, so longer data is split: 70000 bytes give a block of 65535
// marked 0, then one of 4465 marked 1 as the last.
std::vector<uint8_t> zlibStream(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out = {0x78, 0x01};
  size_t offset = 0;
  // The test comes at the end so that empty input still gets its one final block, without which
  // the stream would be incomplete.
  do {
    const size_t length = std::min<size_t>(65535, raw.size() - offset);
    out.push_back(offset + length == raw.size() ? 1 : 0);
    // Length and its complement go low byte first, unlike PNG's own numbers: 4465 (0x1171) is
    // written 71 11 8E EE.
    out.insert(out.end(), {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(~length), static_cast<uint8_t>(~length >> 8)});
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
               raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
  } while (offset < raw.size());
  // Adler-32 of the unpacked bytes; both sums stay below 65521, so each fits its half of the
  // closing number.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  putBigEndian(out, b << 16 | a);
  return out;
}
#endif

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  putBigEndian(out, static_cast<uint32_t>(data.size()));
  // An index, not a pointer, because the inserts may move the buffer. The checksum covers type and
  // data but not the length before them.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putBigEndian(out, chunkCrc(out.data() + start, out.size() - start));
}

// The file around the scanlines (each a filter byte, then the row's bytes).
std::vector<uint8_t> pngFile(int width, int height, uint8_t bitDepth, uint8_t colourType,
                             const std::vector<uint8_t>& palette,
                             const std::vector<uint8_t>& scanlines) {
  const std::vector<uint8_t> packed = zlibStream(scanlines);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});  // deflate, no interlace
  putChunk(out, "IHDR", header);
  // The palette must come before the picture data; pictures with direct colours pass none.
  if (!palette.empty())
    putChunk(out, "PLTE", palette);
  putChunk(out, "IDAT", packed);
  putChunk(out, "IEND", {});
  return out;
}

}  // namespace

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& pixels,
                               int channels) {
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
  std::vector<uint8_t> scanlines;
  scanlines.reserve((rowBytes + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Filter 0: the row's bytes stand as they are.
    scanlines.push_back(0);
    auto row = pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(y));
    scanlines.insert(scanlines.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }
  // Anything but 4 channels is labelled RGB, so `channels` has to be 3 or 4, and `pixels` must
  // hold all the rows in full.
  return pngFile(width, height, 8, channels == 4 ? 6 : 2, {}, scanlines);
}

std::vector<uint8_t> encodePalettePng(int width, int height, const std::vector<uint8_t>& values,
                                      const std::array<uint32_t, 4>& palette) {
  // Four pixels a byte, the leftmost in the high bits.
  const size_t rowBytes = (static_cast<size_t>(width) + 3) / 4;
  // Zeroed because pixels are OR-ed in below; it also sets each row's filter byte to 0 and the
  // unused bits of its last byte.
  std::vector<uint8_t> scanlines((rowBytes + 1) * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &scanlines[(rowBytes + 1) * static_cast<size_t>(y) + 1];
    for (int x = 0; x < width; ++x) {
      const uint8_t value =
          values[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 3;
      // With x = 5 and value 2, the pixel lands in row[1] shifted by 4, as 0x20. The mask above
      // keeps a larger value out of its neighbours.
      row[x / 4] = static_cast<uint8_t>(row[x / 4] | value << (6 - 2 * (x % 4)));
    }
  }
  std::vector<uint8_t> colours;
  // Entries are 0xRRGGBB, their top byte ignored; a pixel's value is its position here.
  for (uint32_t c : palette) {
    colours.push_back(static_cast<uint8_t>(c >> 16));
    colours.push_back(static_cast<uint8_t>(c >> 8));
    colours.push_back(static_cast<uint8_t>(c));
  }
  return pngFile(width, height, 2, 3, colours, scanlines);
}

bool writePngFile(const std::string& path, const std::vector<uint8_t>& png, std::string& error) {
  return writeOutputFile(path, png, error);
}

namespace {

bool writeWithFolders(const std::string& path, const std::vector<uint8_t>& bytes,
                      std::string& error) {
  // Taken so that a folder that cannot be made does not throw; the write that follows then fails
  // and fills `error`.
  std::error_code failed;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty())
    std::filesystem::create_directories(folder, failed);
  return writePngFile(path, bytes, error);
}

}  // namespace

bool writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                  std::string& error) {
  return writeWithFolders(path, encodePng(width, height, rgba, 4), error);
}

bool writeTextFile(const std::string& path, const std::string& text, std::string& error) {
  return writeWithFolders(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace platform
