/*
 * Turns SDL key events into the bytes of a PC keyboard. A press is looked up twice, by its symbol
 * (what the layout makes of it) and by its scan code (where the key sits), and the key chosen goes
 * with its modifiers to pcKeyBytes. Typed text goes to pcTextBytes, unless the press before it
 * already gave bytes. pressGaveBytes_ carries that from one call to the next, so events must be
 * passed on in the order they arrive.
 */
#include "platform/backends/sdl/sdl_keys.h"

#include "platform/backend/pc_keys.h"

namespace platform::sdl {

namespace {

PcKey keyOfSym(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_RETURN:
      return PcKey::enter;
    case SDLK_KP_ENTER:
      return PcKey::keypadEnter;
    case SDLK_BACKSPACE:
      return PcKey::backspace;
    case SDLK_ESCAPE:
      return PcKey::escape;
    case SDLK_TAB:
      return PcKey::tab;
    case SDLK_UP:
      return PcKey::up;
    case SDLK_DOWN:
      return PcKey::down;
    case SDLK_LEFT:
      return PcKey::left;
    case SDLK_RIGHT:
      return PcKey::right;
    case SDLK_HOME:
      return PcKey::home;
    case SDLK_END:
      return PcKey::end;
    case SDLK_PAGEUP:
      return PcKey::pageUp;
    case SDLK_PAGEDOWN:
      return PcKey::pageDown;
    case SDLK_INSERT:
      return PcKey::insert;
    case SDLK_DELETE:
      return PcKey::del;
    default:
      break;
  }
  // Counts on PcKey holding f1 to f10 in a row, as SDL does: SDLK_F3 gives f1 + 2. F11 and F12 end
  // up as other.
  if (sym >= SDLK_F1 && sym <= SDLK_F10)
    return static_cast<PcKey>(static_cast<int>(PcKey::f1) + (sym - SDLK_F1));
  return PcKey::other;
}

// The key's place: the keypad, the letters and the top row by scan code.
PcKey keyOfScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
    return static_cast<PcKey>(static_cast<int>(PcKey::keypad1) + (sc - SDL_SCANCODE_KP_1));
  if (sc == SDL_SCANCODE_KP_0)
    return PcKey::keypad0;
  if (sc == SDL_SCANCODE_KP_PERIOD)
    return PcKey::keypadPoint;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<PcKey>(static_cast<int>(PcKey::letterA) + (sc - SDL_SCANCODE_A));
  // SDL's scan codes put 0 after 9, so the 0 key gives digit1 + 9.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0)
    return static_cast<PcKey>(static_cast<int>(PcKey::digit1) + (sc - SDL_SCANCODE_1));
  return PcKey::other;
}

}  // namespace

void KeyTranslator::keyDown(const SDL_Keysym& keysym, std::vector<uint8_t>& out) {
  KeyPress press;
  // The keypad by its place first: without NumLock some systems report its
  // keys as the navigation keys they stand for.
  const PcKey place = keyOfScancode(keysym.scancode);
  const PcKey named = keyOfSym(keysym.sym);
  const bool keypad = place >= PcKey::keypad0 && place <= PcKey::keypadPoint;
  // Keypad Enter is not among the places above, so it still goes by its symbol.
  press.key = named != PcKey::other && !keypad ? named : place;
  // The letter follows the layout, the place does not: on a French keyboard the key at the Q place
  // has the letter 'a'.
  if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z)
    press.letter = static_cast<char>('a' + (keysym.sym - SDLK_a));
  press.shift = (keysym.mod & KMOD_SHIFT) != 0;
  press.ctrl = (keysym.mod & KMOD_CTRL) != 0;
  // Left Alt only: on many layouts the right one is AltGr, which types characters.
  press.alt = (keysym.mod & KMOD_LALT) != 0;
  press.numLock = (keysym.mod & KMOD_NUM) != 0;
  pressGaveBytes_ = pcKeyBytes(press, out);
}

void KeyTranslator::textInput(const char* utf8, std::vector<uint8_t>& out) {
  if (pressGaveBytes_) {
    pressGaveBytes_ = false;
    return;
  }
  pcTextBytes(utf8, out);
}

}  // namespace platform::sdl
