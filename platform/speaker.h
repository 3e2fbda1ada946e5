#pragma once

namespace platform {

void sound(int frequency_hz);  // start a square-wave tone
void noSound();                // stop it

}  // namespace platform
