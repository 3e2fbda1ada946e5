// Keyboard entry fields with block cursor, echo, backspace and back-out, and the
// one-key menu pattern.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/screens_only.h"
#include "common/session.h"
#include "platform/pointer.h"

namespace common {

// Text field: x in/out, y in, position out (1 + characters taken), text out
// (always 25 characters: those taken, then blanks), backedOut out.
void textField(Session& session, int& x, int y, int& position, std::string& text, bool& backedOut,
               int maxLength, bool upperCase);

// Number field: value out (0 when nothing was typed or on backing out).
void numberField(Session& session, int x, int y, int& value, bool& backedOut, int maxValue,
                 int maxDigits);

// One key in a field whose cursor stands at x, on position p (1-based) of
// buffer: backspace takes the last character back (erased, the cursor moved
// over it) or, at position 1, backs out; Enter is left to the caller; any
// other key is shown and taken.
void takeFieldKey(const Session& session, int key, int& x, int y, int& p, std::string& buffer,
                  bool& backedOut);

// One-key menus and questions: reads keys until one of `accepted` comes (letters
// upper-cased first when upperCase), answering any other key with `complaint`
// through showMessage. Returns the accepted key.
char readMenuKey(Session& session, std::string_view accepted, const std::string& complaint,
                 bool upperCase = true);
// The same, where a tap on one of `taps` (see tap_areas.h) gives its key.
char readMenuKey(Session& session, std::string_view accepted, const std::string& complaint,
                 std::span<const platform::TapArea> taps, bool upperCase = true);

// "Press any key": reads one key and ignores it.
void pressAnyKey();

// The keys a text field takes: the characters it writes (isFieldTextCharacter),
// backspace and Enter.
bool isTextFieldKey(int key);

// Letters a..z become A..Z; every other key is left as it is.
char upperCaseKey(int key);

}  // namespace common
