// The PC keyboard as the programs see it: a key press (its place on the
// keyboard, the letter the layout gives it and the modifiers) becomes the bytes
// the BIOS gives, typed text becomes code page 437 bytes. Shared by every
// backend with a real keyboard, so that the window and the page give the same
// codes for the same keys.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// Keys by their place on a PC keyboard; the names after the standard key
// location codes (KeyboardEvent.code) in pcKeyFromName.
enum class PcKey : uint8_t {
  other,  // types text only, or nothing
  enter,
  keypadEnter,
  backspace,
  escape,
  tab,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  up,
  down,
  left,
  right,
  home,
  end,
  pageUp,
  pageDown,
  insert,
  del,
  keypad0,
  keypad1,
  keypad2,
  keypad3,
  keypad4,
  keypad5,
  keypad6,
  keypad7,
  keypad8,
  keypad9,
  keypadPoint,
  letterA,
  letterZ = letterA + 25,  // letterA + n
  digit1,
  digit0 = digit1 + 9,  // the top row, 1 .. 9 and then 0
};

struct KeyPress {
  PcKey key = PcKey::other;
  char letter = 0;  // the letter 'a'..'z' the layout puts on the key, else 0
  bool shift = false;
  bool ctrl = false;
  bool alt = false;  // the left Alt only: the right one is AltGr on many layouts
  bool numLock = false;
};

// Appends the bytes of a press. Returns true when the press accounts for
// itself, so that the text it may also type (a keypad key, a Ctrl or Alt
// combination) must not give a second key.
bool pcKeyBytes(const KeyPress& press, std::vector<uint8_t>& out);

// Typed text, UTF-8: printable ASCII as is, the characters of code page 437 as
// their codes, anything else dropped.
void pcTextBytes(std::string_view utf8, std::vector<uint8_t>& out);

// The code page 437 byte of a Unicode character, 0 when it has none.
uint8_t cp437FromUnicode(uint32_t codePoint);

// The key of a standard key location name ("KeyA", "Digit1", "ArrowUp",
// "Numpad7", "NumpadEnter", "F1", ...); PcKey::other for any other name.
PcKey pcKeyFromName(std::string_view name);

}  // namespace platform
