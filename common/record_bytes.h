// The records as their bytes on disk: little-endian 16-bit fields, and a whole
// record as a byte string, as the record files read and write it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace common {

using RecordBytes = std::vector<uint8_t>;

inline int16_t getInt16(const uint8_t* in) {
  return static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8)));
}

inline void putInt16(uint8_t* out, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  out[0] = static_cast<uint8_t>(bits & 0xFF);
  out[1] = static_cast<uint8_t>(bits >> 8);
}

template <size_t SIZE>
RecordBytes recordBytes(const std::array<uint8_t, SIZE>& bytes) {
  return RecordBytes(bytes.begin(), bytes.end());
}

}  // namespace common
