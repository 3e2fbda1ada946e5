/*
 * Turns key presses and typed text into the bytes that a PC program reads from the BIOS.
 * pcKeyBytes appends a plain byte or a 0 and a scan code, and its result tells the caller whether
 * the text of the same press should still go through pcTextBytes. That one decodes UTF-8 and looks
 * up what is not ASCII with cp437FromUnicode, while pcKeyFromName supplies the PcKey values.
 * Nothing is kept between calls, but the tables and range checks depend on the order of the PcKey
 * enumeration, so both must change together.
 */
#include "platform/backend/pc_keys.h"

#include <array>
#include <utility>

namespace platform {

namespace {

// PC scan codes of the special keys, as the BIOS gives them after a 0.
constexpr uint8_t SCAN_HOME = 71, SCAN_UP = 72, SCAN_PAGE_UP = 73, SCAN_LEFT = 75, SCAN_RIGHT = 77,
                  SCAN_END = 79, SCAN_DOWN = 80, SCAN_PAGE_DOWN = 81, SCAN_INSERT = 82,
                  SCAN_DELETE = 83, SCAN_F1 = 59, SCAN_SHIFT_F1 = 84, SCAN_CTRL_F1 = 94,
                  SCAN_ALT_F1 = 104, SCAN_SHIFT_TAB = 15;

int index(PcKey key) {
  return static_cast<int>(key);
}

// Both ends count. The values between letterA and letterZ, or digit1 and digit0, have no names of
// their own, so such keys can only be recognised by range.
bool within(PcKey key, PcKey first, PcKey last) {
  return index(key) >= index(first) && index(key) <= index(last);
}

// Ctrl with a navigation key: the codes the BIOS has for them, 0 where it has none.
uint8_t ctrlNavigation(uint8_t scan) {
  // Up, Down, Insert and Delete end in the default, and so does the 0 of keypad 5; the caller then
  // sends nothing.
  switch (scan) {
    case SCAN_LEFT:
      return 115;
    case SCAN_RIGHT:
      return 116;
    case SCAN_END:
      return 117;
    case SCAN_PAGE_DOWN:
      return 118;
    case SCAN_HOME:
      return 119;
    case SCAN_PAGE_UP:
      return 132;
    default:
      return 0;
  }
}

// up .. del in the order of the enumeration.
constexpr std::array<uint8_t, 10> NAVIGATION = {
    SCAN_UP,  SCAN_DOWN,    SCAN_LEFT,      SCAN_RIGHT,  SCAN_HOME,
    SCAN_END, SCAN_PAGE_UP, SCAN_PAGE_DOWN, SCAN_INSERT, SCAN_DELETE};
// The keypad's keys without NumLock are the navigation keys: keypad0 .. keypadPoint.
constexpr std::array<uint8_t, 11> KEYPAD_NAVIGATION = {
    SCAN_INSERT, SCAN_END,  SCAN_DOWN, SCAN_PAGE_DOWN, SCAN_LEFT,  0,
    SCAN_RIGHT,  SCAN_HOME, SCAN_UP,   SCAN_PAGE_UP,   SCAN_DELETE};

// Alt with a letter or digit: 0 and the scan code of the key's place on the
// keyboard (the BIOS reports the key, not the character).
uint8_t altScan(PcKey key) {
  // Indexed by letter, but the values follow the keyboard rows: Q, W, E, R, T, Y are 16 to 21.
  static constexpr std::array<uint8_t, 26> LETTERS = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,   // A..M
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};  // N..Z
  if (within(key, PcKey::letterA, PcKey::letterZ))
    return LETTERS[static_cast<size_t>(index(key) - index(PcKey::letterA))];
  // digit0 stands after digit 9 in the enumeration, so the codes run without a gap from 120 for
  // Alt+1 to 129 for Alt+0.
  if (within(key, PcKey::digit1, PcKey::digit0))
    return static_cast<uint8_t>(120 + (index(key) - index(PcKey::digit1)));  // Alt+1 .. Alt+0
  return 0;
}

}  // namespace

// The first matching branch wins, so a named key with Ctrl or Alt never reaches the letter
// branches at the end.
bool pcKeyBytes(const KeyPress& press, std::vector<uint8_t>& out) {
  const PcKey key = press.key;
  const bool shift = press.shift, ctrl = press.ctrl, alt = press.alt;
  // The buffer may still hold bytes of earlier presses, so growth, not being non-empty, shows that
  // this press gave something.
  const size_t before = out.size();
  auto special = [&out](uint8_t scan) {
    out.push_back(0);
    out.push_back(scan);
  };

  if (key == PcKey::enter || key == PcKey::keypadEnter) {
    out.push_back(ctrl ? 10 : 13);
  } else if (key == PcKey::backspace) {
    out.push_back(ctrl ? 127 : 8);
  } else if (key == PcKey::escape) {
    out.push_back(27);
  } else if (key == PcKey::tab) {
    if (shift) {
      special(SCAN_SHIFT_TAB);
    } else {
      out.push_back(9);
    }
  } else if (within(key, PcKey::f1, PcKey::f10)) {
    // Alt goes before Ctrl and Ctrl before Shift. Ctrl+Shift+F3 has n = 2 and gives 0, 96.
    const int n = index(key) - index(PcKey::f1);
    special(static_cast<uint8_t>(alt     ? SCAN_ALT_F1 + n
                                 : ctrl  ? SCAN_CTRL_F1 + n
                                 : shift ? SCAN_SHIFT_F1 + n
                                         : SCAN_F1 + n));
  } else if (within(key, PcKey::keypad0, PcKey::keypadPoint)) {
    // With NumLock the digit comes as text, like the main keys'.
    if (!press.numLock) {
      // Keypad 5 has 0 in the table and so gives no bytes here.
      uint8_t scan = KEYPAD_NAVIGATION[static_cast<size_t>(index(key) - index(PcKey::keypad0))];
      // The Ctrl code replaces the plain one before the test for 0, so a key without a Ctrl code
      // sends nothing instead of its plain code.
      if (ctrl)
        scan = ctrlNavigation(scan);
      if (scan != 0)
        special(scan);
    }
  } else if (within(key, PcKey::up, PcKey::del)) {
    // Left gives 0, 75 and Ctrl+Left gives 0, 115.
    uint8_t scan = NAVIGATION[static_cast<size_t>(index(key) - index(PcKey::up))];
    if (ctrl)
      scan = ctrlNavigation(scan);
    if (scan != 0)
      special(scan);
  } else if (ctrl && !alt && press.letter >= 'a' && press.letter <= 'z') {
    // Uses the letter of the layout, not the place of the key. With Ctrl and Alt both held,
    // neither this branch nor the next applies, and the text of the press may still come.
    out.push_back(static_cast<uint8_t>(press.letter - 'a' + 1));  // Ctrl+A = 1 .. Ctrl+Z = 26
  } else if (alt && !ctrl) {
    // Here the place counts: where the layout puts 'a' on the letterQ key, Alt gives 0, 16 but
    // Ctrl gives 1.
    if (uint8_t scan = altScan(key); scan != 0)
      special(scan);
  }
  // Exactly one of Ctrl and Alt claims the press even when it gave no bytes, so its text is not
  // taken for a key. A plain letter returns false and arrives as text.
  return out.size() != before || (alt && !ctrl) || (ctrl && !alt);
}

// The lead byte tells how many continuation bytes follow, and each adds six bits. For C3 A9, 0x03
// shifted by six plus 0x29 is 0xE9, which becomes byte 130.
void pcTextBytes(std::string_view utf8, std::vector<uint8_t>& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    uint32_t cp = *p;
    int extra = 0;
    if (cp >= 0xF0) {
      cp &= 0x07;
      extra = 3;
    } else if (cp >= 0xE0) {
      cp &= 0x0F;
      extra = 2;
    } else if (cp >= 0xC0) {
      cp &= 0x1F;
      extra = 1;
    } else if (cp >= 0x80) {
      ++p;  // a stray continuation byte
      continue;
    }
    ++p;
    // Stops at the first byte that is no continuation and leaves p on it, so in C3 41 the broken
    // start is dropped but the A is kept.
    for (; extra > 0 && p < end && (*p & 0xC0) == 0x80; --extra, ++p) cp = (cp << 6) | (*p & 0x3F);
    if (extra > 0)
      continue;  // cut short
    // Control characters and 127 have no entry in cp437FromUnicode either, so a line feed in the
    // text gives no byte.
    if (cp >= 32 && cp < 127) {
      out.push_back(static_cast<uint8_t>(cp));
    } else if (uint8_t b = cp437FromUnicode(cp); b != 0) {
      out.push_back(b);
    }
  }
}

uint8_t cp437FromUnicode(uint32_t codePoint) {
  // The characters a keyboard can type, of the upper half of code page 437.
  static constexpr std::array<uint16_t, 48> FROM_128 = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB,
      0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4,
      0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5,
      0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
      0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB};
  // The position gives the byte: 0x00E9 at index 2 is 130. ASCII is not in the table and returns
  // 0, so callers must handle it first.
  for (size_t i = 0; i < FROM_128.size(); ++i) {
    if (FROM_128[i] == codePoint)
      return static_cast<uint8_t>(128 + i);
  }
  switch (codePoint) {
    case 0x00DF:
      return 225;  // sharp s
    case 0x00B5:
      return 230;  // micro
    case 0x00B1:
      return 241;
    case 0x00F7:
      return 246;
    case 0x00B0:
      return 248;
    case 0x00B7:
      return 250;
    case 0x00B2:
      return 253;
    default:
      return 0;
  }
}

PcKey pcKeyFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, PcKey> NAMED[] = {
      {"Enter", PcKey::enter},
      {"NumpadEnter", PcKey::keypadEnter},
      {"Backspace", PcKey::backspace},
      {"Escape", PcKey::escape},
      {"Tab", PcKey::tab},
      {"ArrowUp", PcKey::up},
      {"ArrowDown", PcKey::down},
      {"ArrowLeft", PcKey::left},
      {"ArrowRight", PcKey::right},
      {"Home", PcKey::home},
      {"End", PcKey::end},
      {"PageUp", PcKey::pageUp},
      {"PageDown", PcKey::pageDown},
      {"Insert", PcKey::insert},
      {"Delete", PcKey::del},
      {"NumpadDecimal", PcKey::keypadPoint},
  };
  for (const auto& [text, key] : NAMED) {
    if (name == text)
      return key;
  }
  // Accepts the prefix followed by one or more digits and nothing else. n is meaningful only when
  // the result is true.
  auto numbered = [&name](std::string_view prefix, int& n) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
      return false;
    n = 0;
    for (char c : name.substr(prefix.size())) {
      if (c < '0' || c > '9')
        return false;
      n = n * 10 + (c - '0');
    }
    return true;
  };
  int n = 0;
  // The length is tested first, so that name[3] exists.
  if (name.size() == 4 && name.substr(0, 3) == "Key" && name[3] >= 'A' && name[3] <= 'Z')
    return static_cast<PcKey>(index(PcKey::letterA) + (name[3] - 'A'));
  // Moves 0 behind 9 to match the enumeration: Digit1 gives offset 0 and Digit0 gives 9.
  if (numbered("Digit", n) && n <= 9)
    return static_cast<PcKey>(index(PcKey::digit1) + (n + 9) % 10);
  // The keypad starts at 0 in the enumeration, so the digit is the offset itself.
  if (numbered("Numpad", n) && n <= 9)
    return static_cast<PcKey>(index(PcKey::keypad0) + n);
  // F11 and above have no PcKey and become other.
  if (numbered("F", n) && n >= 1 && n <= 10)
    return static_cast<PcKey>(index(PcKey::f1) + n - 1);
  return PcKey::other;
}

}  // namespace platform
