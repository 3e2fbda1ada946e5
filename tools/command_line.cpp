/*
 * Sorts a command's arguments into operands, options with values and flags, and turns a failure
 * into a message and an exit code. The caller says which names are flags and which take a value;
 * parsing stops at the first argument that fits neither, and the line may then be partly filled.
 */
#include "tools/command_line.h"

#include <ostream>

#include "tools/exit_codes.h"

namespace cardtool {

std::string CommandLine::value(const std::string& name, const std::string& otherwise) const {
  const auto found = values.find(name);
  return found == values.end() ? otherwise : found->second;
}

bool splitLongOption(const std::string& arg, std::string& name, std::string& value) {
  const size_t equals = arg.find('=');
  if (arg.rfind("--", 0) != 0 || equals == std::string::npos)
    return false;
  name = arg.substr(0, equals);
  value = arg.substr(equals + 1);
  return true;
}

bool parseCommandLine(const std::vector<std::string>& args, const std::set<std::string>& valued,
                      const std::set<std::string>& flags, CommandLine& line, std::string& error) {
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    // A single "-" is too short to be an option, so it falls through to the operands.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.operands.push_back(arg);
      continue;
    }
    std::string value;
    // Passes args[i] and not arg, because splitLongOption writes the name into arg before it cuts
    // the value out of its input.
    const bool joined = splitLongOption(args[i], arg, value);
    if (flags.count(arg) && !joined) {
      line.flags.insert(arg);
      continue;
    }
    if (flags.count(arg)) {
      error = "option " + arg + " takes no value";
      return false;
    }
    if (!valued.count(arg)) {
      error = "unknown option " + arg + " for " + args[0];
      return false;
    }
    if (!joined && i + 1 >= args.size()) {
      error = "option " + arg + " needs a value";
      return false;
    }
    // An unjoined option takes the next argument whatever it looks like: "-o --x" stores "--x".
    // emplace fails on a name already stored, which shows the repeat.
    if (!line.values.emplace(arg, joined ? value : args[++i]).second) {
      error = "option " + arg + " is given twice";
      return false;
    }
  }
  return true;
}

int fail(std::ostream& err, const std::string& message) {
  err << "cardtool: " << message << "\n";
  return EXIT_BAD_INPUT;
}

int failWrite(std::ostream& err, const std::string& message) {
  // Prints through fail but drops its exit code, so both kinds of failure look alike on the stream
  // and differ only in the code.
  fail(err, message);
  return EXIT_CANNOT_WRITE;
}

int ToolCommand::fail(const std::string& message) {
  return cardtool::fail(err_, message);
}

int ToolCommand::failWrite(const std::string& message) {
  return cardtool::failWrite(err_, message);
}

}  // namespace cardtool
