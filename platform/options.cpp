// The key notation and the platform options of the command line.
#include <fstream>
#include <iterator>

#include "platform/headless.h"
#include "platform/machine.h"

namespace platform {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Takes decimal digits alone, so a sign or a space is refused, and seed stays untouched on
// failure. The limit of 10 characters counts leading zeros too and keeps value far below what 64
// bits hold.
bool parseSeed(const std::string& text, uint32_t& seed) {
  if (text.empty() || text.size() > 10)
    return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // Ten digits can still exceed 32 bits: 4294967295 passes, 4294967296 does not.
  if (value > 0xFFFFFFFFu)
    return false;
  seed = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

// Turns the notation into key bytes: A\x1B\r becomes 65, 27, 13. The bytes gather in result and
// are appended to keys only at the end, so a failure leaves keys as it was.
bool parseKeys(const std::string& notation, std::vector<uint8_t>& keys, std::string& error) {
  std::vector<uint8_t> result;
  for (size_t i = 0; i < notation.size(); ++i) {
    char c = notation[i];
    if (c != '\\') {
      result.push_back(static_cast<uint8_t>(c));
      continue;
    }
    if (i + 1 >= notation.size()) {
      error = "key notation: a backslash at the end";
      return false;
    }
    char escape = notation[++i];
    switch (escape) {
      case 'r':
        result.push_back(13);
        break;
      case 'b':
        result.push_back(8);
        break;
      case 'e':
        result.push_back(27);
        break;
      case 't':
        result.push_back(9);
        break;
      case '0':
        // The first byte of a special key; its scan code follows as the next key, so \0H gives 0
        // and 72.
        result.push_back(0);
        break;
      case '\\':
        result.push_back('\\');
        break;
      case 'x': {
        // A digit beyond the end counts as -1, like a character that is not hexadecimal, so a
        // notation cut short after \x takes the same error path.
        int high = i + 1 < notation.size() ? hexDigit(notation[i + 1]) : -1;
        int low = i + 2 < notation.size() ? hexDigit(notation[i + 2]) : -1;
        if (high < 0 || low < 0) {
          error = "key notation: \\x needs two hexadecimal digits";
          return false;
        }
        result.push_back(static_cast<uint8_t>(high * 16 + low));
        // Steps over the two digits; the loop's own increment then moves past the last of them.
        i += 2;
        break;
      }
      default:
        error = std::string("key notation: unknown escape \\") + escape;
        return false;
    }
  }
  keys.insert(keys.end(), result.begin(), result.end());
  return true;
}

// Reads the arguments from left to right and stops at the first error, leaving in options what
// earlier arguments had set. Repeated --keys and --keys-file pieces join in order, while for
// --seed, --trace and --snapshots the last one wins.
bool parseOptions(int argc, char** argv, MachineOptions& options, bool& headless,
                  std::string& error) {
  headless = false;
  // Receives the decoded keys of the check below; options.keys keeps the notation itself, not
  // these bytes.
  std::vector<uint8_t> ignored;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    bool takesValue = option == "--keys" || option == "--keys-file" || option == "--seed" ||
                      option == "--trace" || option == "--snapshots";
    if (option == "--headless") {
      headless = true;
    } else if (option == "--keys-stdin") {
      options.keysStdin = true;
    } else if (!takesValue) {
      error = "unknown option: " + option;
      return false;
    } else if (i + 1 >= argc) {
      error = option + " needs a value";
      return false;
    } else {
      // The next argument is taken whatever it looks like: --trace --headless names a trace file
      // called --headless.
      std::string value = argv[++i];
      if (option == "--keys" || option == "--keys-file") {
        std::string keys = value;
        if (option == "--keys-file") {
          std::ifstream file(value, std::ios::binary);
          if (!file) {
            error = "--keys-file: cannot read " + value;
            return false;
          }
          std::string text((std::istreambuf_iterator<char>(file)), {});
          keys.clear();
          for (char c : text) {
            // Line breaks only lay out the file and are dropped, so an Enter key has to be written
            // as \r in the notation.
            if (c != '\n' && c != '\r')
              keys += c;
          }
        }
        // Each piece must stand on its own: a backslash may not reach into the next.
        if (!parseKeys(keys, ignored, error)) {
          error = option + ": " + error;
          return false;
        }
        options.keys += keys;
      } else if (option == "--seed") {
        if (!parseSeed(value, options.seed)) {
          error = "--seed needs a whole number 0..4294967295: " + value;
          return false;
        }
        // Set apart from the number, since 0 is a valid seed too.
        options.seeded = true;
      } else if (option == "--trace") {
        options.traceFile = value;
      } else {
        options.snapshotDir = value;
      }
    }
  }
  return true;
}

}  // namespace platform
