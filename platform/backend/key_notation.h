// The key notation of --keys and of the tests' scripted keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Parses the key notation: every character is one key, except the backslash:
// \r \b \e \t \0 \\ and \xHH. Appends the keys; returns false with a
// message on a bad escape, nothing appended.
bool parseKeys(const std::string& notation, std::vector<uint8_t>& keys, std::string& error);

}  // namespace platform
