#include "platform/backends/sdl/sdl_keys.h"

#include <array>

namespace platform::sdl {

namespace {

// PC scan codes of the special keys, as the BIOS gives them after a 0.
constexpr uint8_t SCAN_HOME = 71, SCAN_UP = 72, SCAN_PAGE_UP = 73, SCAN_LEFT = 75, SCAN_RIGHT = 77,
                  SCAN_END = 79, SCAN_DOWN = 80, SCAN_PAGE_DOWN = 81, SCAN_INSERT = 82,
                  SCAN_DELETE = 83, SCAN_F1 = 59, SCAN_SHIFT_F1 = 84, SCAN_CTRL_F1 = 94,
                  SCAN_ALT_F1 = 104, SCAN_SHIFT_TAB = 15;

// Ctrl with a navigation key: the codes the BIOS has for them, 0 where it has none.
uint8_t ctrlNavigation(uint8_t scan) {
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

uint8_t navigationScan(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_UP:
      return SCAN_UP;
    case SDLK_DOWN:
      return SCAN_DOWN;
    case SDLK_LEFT:
      return SCAN_LEFT;
    case SDLK_RIGHT:
      return SCAN_RIGHT;
    case SDLK_HOME:
      return SCAN_HOME;
    case SDLK_END:
      return SCAN_END;
    case SDLK_PAGEUP:
      return SCAN_PAGE_UP;
    case SDLK_PAGEDOWN:
      return SCAN_PAGE_DOWN;
    case SDLK_INSERT:
      return SCAN_INSERT;
    case SDLK_DELETE:
      return SCAN_DELETE;
    default:
      return 0;
  }
}

// The keypad's keys without NumLock are the navigation keys.
uint8_t keypadNavigationScan(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_KP_7:
      return SCAN_HOME;
    case SDL_SCANCODE_KP_8:
      return SCAN_UP;
    case SDL_SCANCODE_KP_9:
      return SCAN_PAGE_UP;
    case SDL_SCANCODE_KP_4:
      return SCAN_LEFT;
    case SDL_SCANCODE_KP_6:
      return SCAN_RIGHT;
    case SDL_SCANCODE_KP_1:
      return SCAN_END;
    case SDL_SCANCODE_KP_2:
      return SCAN_DOWN;
    case SDL_SCANCODE_KP_3:
      return SCAN_PAGE_DOWN;
    case SDL_SCANCODE_KP_0:
      return SCAN_INSERT;
    case SDL_SCANCODE_KP_PERIOD:
      return SCAN_DELETE;
    default:
      return 0;
  }
}

bool isKeypadDigitOrPoint(SDL_Scancode sc) {
  return (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0) || sc == SDL_SCANCODE_KP_PERIOD;
}

// Alt with a letter or digit: 0 and the scan code of the key's place on the
// keyboard (the BIOS reports the key, not the character).
uint8_t altScan(SDL_Scancode sc) {
  static constexpr std::array<uint8_t, 26> LETTERS = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,   // A..M
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};  // N..Z
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return LETTERS[sc - SDL_SCANCODE_A];
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    return static_cast<uint8_t>(120 + (sc - SDL_SCANCODE_1));  // Alt+1 .. Alt+0
  }
  return 0;
}

}  // namespace

void KeyTranslator::keyDown(const SDL_Keysym& keysym, std::vector<uint8_t>& out) {
  const SDL_Keycode sym = keysym.sym;
  const SDL_Scancode sc = keysym.scancode;
  const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
  // Only the left Alt: the right one is AltGr on many layouts and types text.
  const bool alt = (keysym.mod & KMOD_LALT) != 0;
  const bool numLock = (keysym.mod & KMOD_NUM) != 0;
  const size_t before = out.size();
  auto special = [&out](uint8_t scan) {
    out.push_back(0);
    out.push_back(scan);
  };

  if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
    out.push_back(ctrl ? 10 : 13);
  } else if (sym == SDLK_BACKSPACE) {
    out.push_back(ctrl ? 127 : 8);
  } else if (sym == SDLK_ESCAPE) {
    out.push_back(27);
  } else if (sym == SDLK_TAB) {
    if (shift) {
      special(SCAN_SHIFT_TAB);
    } else {
      out.push_back(9);
    }
  } else if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    uint8_t n = static_cast<uint8_t>(sym - SDLK_F1);
    special(alt     ? SCAN_ALT_F1 + n
            : ctrl  ? SCAN_CTRL_F1 + n
            : shift ? SCAN_SHIFT_F1 + n
                    : SCAN_F1 + n);
  } else if (isKeypadDigitOrPoint(sc)) {
    // With NumLock the digit comes as text, like the main keys'.
    if (!numLock) {
      uint8_t scan = keypadNavigationScan(sc);
      if (ctrl)
        scan = ctrlNavigation(scan);
      if (scan != 0)
        special(scan);
    }
  } else if (uint8_t scan = navigationScan(sym); scan != 0) {
    if (ctrl)
      scan = ctrlNavigation(scan);
    if (scan != 0)
      special(scan);
  } else if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) {
    out.push_back(static_cast<uint8_t>(sym - SDLK_a + 1));  // Ctrl+A = 1 .. Ctrl+Z = 26
  } else if (alt && !ctrl) {
    if (uint8_t scan = altScan(sc); scan != 0)
      special(scan);
  }
  pressGaveBytes_ = out.size() != before || (alt && !ctrl) || (ctrl && !alt);
}

void KeyTranslator::textInput(const char* utf8, std::vector<uint8_t>& out) {
  if (pressGaveBytes_) {
    pressGaveBytes_ = false;
    return;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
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
    for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) cp = (cp << 6) | (*p & 0x3F);
    if (extra > 0)
      continue;  // cut short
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

}  // namespace platform::sdl
