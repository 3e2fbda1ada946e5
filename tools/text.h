// Text helpers of the data tool: trimming, splitting, the lines of a file and
// the characters of UTF-8 text.
#pragma once

#include <string>
#include <vector>

namespace cardtool {

// A text without the blanks, tabs and carriage returns around it.
std::string trimmed(const std::string& text);
// The pieces of a text between its separators (one piece more than separators).
std::vector<std::string> splitOn(const std::string& text, char separator);
// The lines of a text without their line feeds; a line feed at the end ends
// the last line (no empty line after it), and an empty text has none.
std::vector<std::string> linesOf(const std::string& text);
// The characters (code points) of a UTF-8 text, each as its bytes.
std::vector<std::string> utf8Characters(const std::string& text);

}  // namespace cardtool
