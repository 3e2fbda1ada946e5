// Speech: spoken Mandarin, opt-in (--speak). The text is PinYin syllables with
// tone digits ("ni3 hao3"), said by the backend in the background while the
// program goes on: a call returns at once, and a new utterance stops the one
// before. Without --speak nothing is said and nothing is traced.
#pragma once

#include <string>

namespace platform {

// Whether the user asked for speech.
bool speechOn();

// Says `text`; traced as a speak event. An empty text says nothing but stops
// what was being said, and `note` tells in the trace why there is nothing to
// say (a sound the voice cannot read).
void speak(const std::string& text, const std::string& note = {});

}  // namespace platform
