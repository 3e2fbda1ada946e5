// A character file drawn as the trainer draws it, for checking by eye: pages
// of the 320 x 200 screen as PNG files, one set of pages for each of the
// trainer's scales (1.15 the given word of a test, 1 study mode, 0.45 the
// four choices), the characters in the order asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cardtool {

// "1-100,230,7": numbers and ranges. False with a message.
bool parseNumberList(const std::string& text, std::vector<int>& numbers, std::string& error);

// What becomes of a page: its name and its PNG bytes. False with a message.
using PageWriter = std::function<bool(const std::string& name, const std::vector<uint8_t>& png,
                                      std::string& error)>;

// Draws the characters of the file with these numbers (every character when
// `numbers` is empty) onto pages PREFIX-115-01.png, PREFIX-100-01.png,
// PREFIX-045-01.png, ..., hands each to `write` in that order and names the
// pages written. A number that the file lacks shows the trainer's
// missing-character cross. False with a message.
bool drawSheets(const std::vector<uint8_t>& characterFile, const std::vector<int>& numbers,
                const std::string& prefix, const PageWriter& write, std::vector<std::string>& pages,
                std::string& error);

}  // namespace cardtool
