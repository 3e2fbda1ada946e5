// The keys of the window as the bytes a PC keyboard gives (see pc_keys.h):
// typed characters as their codes, the special keys as 0 and their scan code.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace platform::sdl {

class KeyTranslator {
 public:
  // A key press (or its auto-repeat). Printable characters come with the text
  // event that follows; here only the keys that type no text give bytes.
  void keyDown(const SDL_Keysym& keysym, std::vector<uint8_t>& out);
  // Typed text, UTF-8: printable ASCII as is, the characters of the PC's code
  // page 437 as their codes, anything else is dropped.
  void textInput(const char* utf8, std::vector<uint8_t>& out);
  // Any other event between a press and its text.
  void otherEvent() { pressGaveBytes_ = false; }

 private:
  // The last press gave its bytes already, so a text event it also makes (a
  // keypad key, a Ctrl or Alt combination) must not give a second key.
  bool pressGaveBytes_ = false;
};

}  // namespace platform::sdl
