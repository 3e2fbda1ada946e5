// Keys named as the page names them (KeyboardEvent.code) give the PC codes;
// the window's own names are covered by the SDL backend's tests.
#include "platform/backend/pc_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct NamedCase {
  const char* name;
  char letter;
  bool shift, ctrl, alt, numLock;
  Bytes expected;
  bool accountsForText;
};

const NamedCase NAMED_CASES[] = {
    {"Enter", 0, false, false, false, false, {13}, true},
    {"NumpadEnter", 0, false, true, false, false, {10}, true},
    {"Backspace", 0, false, false, false, false, {8}, true},
    {"Escape", 0, false, false, false, false, {27}, true},
    {"Tab", 0, true, false, false, false, {0, 15}, true},
    {"ArrowUp", 0, false, false, false, false, {0, 72}, true},
    {"ArrowLeft", 0, false, true, false, false, {0, 115}, true},
    {"PageDown", 0, false, false, false, false, {0, 81}, true},
    {"Delete", 0, false, false, false, false, {0, 83}, true},
    {"F1", 0, false, false, false, false, {0, 59}, true},
    {"F10", 0, false, false, true, false, {0, 113}, true},
    {"F11", 0, false, false, false, false, {}, false},  // no code on this keyboard
    {"Numpad7", 0, false, false, false, false, {0, 71}, true},
    {"Numpad7", 0, false, false, false, true, {}, false},  // the digit comes as text
    {"NumpadDecimal", 0, false, false, false, false, {0, 83}, true},
    {"KeyC", 'c', false, true, false, false, {3}, true},
    {"KeyQ", 'a', false, true, false, false, {1}, true},      // Ctrl by the layout's letter
    {"KeyX", 'x', false, false, true, false, {0, 45}, true},  // Alt by the key's place
    {"Digit1", 0, false, false, true, false, {0, 120}, true},
    {"Digit0", 0, false, false, true, false, {0, 129}, true},
    {"KeyA", 'a', false, false, false, false, {}, false},  // typed: text gives it
    {"ShiftLeft", 0, true, false, false, false, {}, false},
};

TEST(PcKeys, NamedKeysGiveThePcCodes) {
  for (const NamedCase& c : NAMED_CASES) {
    SCOPED_TRACE(c.name);
    platform::KeyPress press;
    press.key = platform::pcKeyFromName(c.name);
    press.letter = c.letter;
    press.shift = c.shift;
    press.ctrl = c.ctrl;
    press.alt = c.alt;
    press.numLock = c.numLock;
    Bytes out;
    const bool accounts = platform::pcKeyBytes(press, out);
    EXPECT_EQ(out, c.expected) << c.name;
    EXPECT_EQ(accounts, c.accountsForText) << c.name;
  }
}

TEST(PcKeys, TextGivesCodePage437Bytes) {
  const std::pair<std::string, Bytes> cases[] = {
      {"a", {'a'}},         {"\xC3\xBC", {129}},  // u with diaeresis
      {"\xE2\x82\xAC", {}},                       // the euro sign has no code
      {"\xC3", {}},                               // cut short
      {"\x80z", {'z'}},                           // a stray continuation byte
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    Bytes out;
    platform::pcTextBytes(text, out);
    EXPECT_EQ(out, expected) << text;
  }
}

}  // namespace
