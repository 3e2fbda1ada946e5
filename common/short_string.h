// A length-prefixed string of fixed capacity, as the records store it: one
// length byte, then CAPACITY character bytes. The bytes past the length are kept
// as read, so that a record decodes and encodes back to the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

template <int CAPACITY>
struct ShortString {
  uint8_t length = 0;
  std::array<char, CAPACITY> chars{};
  // A length byte read above the capacity, kept so that a field the program
  // only carries goes back to its file as it came; 0 for any other.
  uint8_t lengthAsRead = 0;

  // The significant characters (the first `length`).
  std::string str() const { return std::string(chars.data(), length); }
  // Sets the text (cut to CAPACITY); the bytes after it become blanks.
  void assign(std::string_view text) {
    lengthAsRead = 0;
    length = static_cast<uint8_t>(text.size() < CAPACITY ? text.size() : CAPACITY);
    for (int i = 0; i < CAPACITY; ++i) chars[i] = i < length ? text[i] : ' ';
  }
  // Character at 1-based position p (1..CAPACITY).
  char& at(int p) { return chars[p - 1]; }
  char at(int p) const { return chars[p - 1]; }

  void encode(uint8_t* out) const {
    out[0] = lengthAsRead != 0 && length == CAPACITY ? lengthAsRead : length;
    for (int i = 0; i < CAPACITY; ++i) out[1 + i] = static_cast<uint8_t>(chars[i]);
  }
  // A length byte above the capacity is clamped to the capacity.
  void decode(const uint8_t* in) {
    length = in[0] > CAPACITY ? CAPACITY : in[0];
    lengthAsRead = in[0] > CAPACITY ? in[0] : 0;
    for (int i = 0; i < CAPACITY; ++i) chars[i] = static_cast<char>(in[1 + i]);
  }
  bool operator==(const ShortString&) const = default;
};

}  // namespace common
