// The data tool's command lines, read one way for every command: file
// operands, options with a value (-o FILE, --type KIND, or --name=VALUE) and
// flags; and the one way a command fails.
#pragma once

#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cardtool {

struct CommandLine {
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  // The option's value, or `otherwise` when it was not given.
  std::string value(const std::string& name, const std::string& otherwise = "") const;
};

// "--name=value" as the option "--name" with its value; false (and nothing
// changed) for any other argument.
bool splitLongOption(const std::string& arg, std::string& name, std::string& value);

// Reads args[1..] (args[0] is the command) against the options that take a
// value and the flags this command has. False with the message for an unknown
// option, a missing value, a value given to a flag, or an option given twice.
// After "--" every argument is an operand; "-" alone is one (standard input).
bool parseCommandLine(const std::vector<std::string>& args, const std::set<std::string>& valued,
                      const std::set<std::string>& flags, CommandLine& line, std::string& error);

// How a command fails: "cardtool: MESSAGE" on `err`, exit code EXIT_BAD_INPUT.
int fail(std::ostream& err, const std::string& message);
// The same for what could not be written: exit code EXIT_CANNOT_WRITE.
int failWrite(std::ostream& err, const std::string& message);

// What every command has: where its output and its messages go, and how it
// fails.
class ToolCommand {
 public:
  ToolCommand(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  int fail(const std::string& message);
  int failWrite(const std::string& message);

 protected:
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace cardtool
