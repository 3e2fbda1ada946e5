// The options of a program's own logic (TIBREN's --review): each program
// hands its list to the platform's one option list when it starts
// (runProgram), with each option's line in --help and the check of its value;
// the platform parses them with its own and keeps what was taken on the
// machine, where the program reads it. Without them every screen is as it
// always was.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProgramOption {
  const char* name;   // "--retention"
  const char* value;  // the value's name in --help ("R"); nullptr: the option takes none
  const char* help;   // its text in --help; a line break continues it below
  // Takes the value into the program's own options (the std::any holds the
  // program's struct); false, with `error` set, when the value is refused.
  bool (*take)(std::any& own, const std::string& value, std::string& error);
};

struct ProgramOptionGroup {
  const char* heading;  // nullptr: the group has no heading
  std::vector<ProgramOption> options;
};

// What a program registers: its groups, which stand in --help after the
// platform's speech options, and its options' struct as it is when none of
// them is given.
struct ProgramOptions {
  std::vector<ProgramOptionGroup> groups;
  std::any defaults;
};

// A whole number as an option's value: the digits 0-9 alone (no sign, no
// blank), at most 4294967295; false for anything else.
bool parseWholeNumber(const std::string& text, uint32_t& value);

// What the command line gave the current machine's program: its own struct,
// as its options took it; nullptr when there is none of that type (no machine,
// or a machine started without the program's list, as the tests start one).
const std::any* currentProgramOptions();
template <class Own>
const Own* givenOptions() {
  const std::any* own = currentProgramOptions();
  return own ? std::any_cast<Own>(own) : nullptr;
}

}  // namespace platform
