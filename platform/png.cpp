/*
 * Builds a complete PNG image in memory from RGB bytes, storing the pixels without compressing
 * them. encodePng lays out the scanlines, wraps them in a zlib stream closed by an Adler-32, and
 * puts that stream between the header and end chunks. putChunk frames each chunk with its length
 * and a CRC-32. Both checksums take a running value, so data can be summed in pieces by passing
 * the last result back in.
 */
#include "platform/internal/png.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

const std::array<uint32_t, 256>& crcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> result{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      result[n] = c;
    }
    return result;
  }();
  return table;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  putBigEndian(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so its start is marked only after the
  // length is out.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putBigEndian(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

uint32_t crc32(const uint8_t* bytes, size_t length, uint32_t crc) {
  const auto& table = crcTable();
  crc = ~crc;
  for (size_t i = 0; i < length; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t adler32(const uint8_t* bytes, size_t length, uint32_t adler) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  for (size_t i = 0; i < length; ++i) {
    // Reducing at every byte keeps both sums below 65521, so neither can overflow and each fits
    // its 16-bit half of the result.
    a = (a + bytes[i]) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// `rgb` must hold height rows of width * 3 bytes with no padding between them.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgb) {
  // Raw scanlines: filter type 0, then the row's bytes.
  std::vector<uint8_t> raw;
  size_t rowBytes = static_cast<size_t>(width) * 3;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    auto row = rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<size_t>(y));
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }

  // zlib stream of stored blocks (at most 65535 bytes each).
  std::vector<uint8_t> zlib = {0x78, 0x01};
  size_t offset = 0;
  // The body runs at least once, so even empty input gets a final block. With 70000 raw bytes the
  // blocks are 65535 and 4465 long, and only the second is marked last.
  do {
    size_t length = std::min<size_t>(65535, raw.size() - offset);
    bool last = offset + length == raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(static_cast<uint8_t>(length));
    zlib.push_back(static_cast<uint8_t>(length >> 8));
    zlib.push_back(static_cast<uint8_t>(~length));
    zlib.push_back(static_cast<uint8_t>(~length >> 8));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
  } while (offset < raw.size());
  putBigEndian(zlib, adler32(raw.data(), raw.size()));

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, truecolour, deflate, no interlace
  putChunk(out, "IHDR", header);
  putChunk(out, "IDAT", zlib);
  putChunk(out, "IEND", {});
  return out;
}

}  // namespace platform
