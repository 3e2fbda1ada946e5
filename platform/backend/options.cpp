// The key notation and the platform options of the command line.
#include <fstream>
#include <iterator>

#include "platform/backend/machine.h"
#include "platform/backends/headless/headless.h"
#include "platform/platform.h"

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

bool parseSeed(const std::string& text, uint32_t& seed) {
  if (text.empty() || text.size() > 10)
    return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu)
    return false;
  seed = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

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
        result.push_back(0);
        break;
      case '\\':
        result.push_back('\\');
        break;
      case 'x': {
        int high = i + 1 < notation.size() ? hexDigit(notation[i + 1]) : -1;
        int low = i + 2 < notation.size() ? hexDigit(notation[i + 2]) : -1;
        if (high < 0 || low < 0) {
          error = "key notation: \\x needs two hexadecimal digits";
          return false;
        }
        result.push_back(static_cast<uint8_t>(high * 16 + low));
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

namespace {

// Options that take no value; true when `option` is one of them.
bool takeFlag(const std::string& option, MachineOptions& options, bool& headless) {
  if (option == "--headless")
    headless = true;
  else if (option == "--keys-stdin")
    options.keysStdin = true;
  else if (option == "--skip-title")
    options.skipTitle = true;
  else if (option == "--fullscreen")
    options.windowChoice.fullScreen = true;
  else if (option == "--user-data")
    options.userFolder = true;
  else if (option == "--help" || option == "-h")
    options.help = true;
  else if (option == "--version")
    options.version = true;
  else
    return false;
  return true;
}

bool takeKeys(const std::string& option, const std::string& value, MachineOptions& options,
              std::string& error) {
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
      if (c != '\n' && c != '\r')
        keys += c;
    }
  }
  // Each piece must stand on its own: a backslash may not reach into the next.
  std::vector<uint8_t> ignored;
  if (!parseKeys(keys, ignored, error)) {
    error = option + ": " + error;
    return false;
  }
  options.keys += keys;
  return true;
}

// An option with a value; false with a message when the value is bad.
bool takeValue(const std::string& option, const std::string& value, MachineOptions& options,
               std::string& error) {
  if (option == "--keys" || option == "--keys-file")
    return takeKeys(option, value, options, error);
  if (option == "--seed") {
    if (!parseSeed(value, options.seed)) {
      error = "--seed needs a whole number 0..4294967295: " + value;
      return false;
    }
    options.seeded = true;
  } else if (option == "--trace") {
    options.traceFile = value;
  } else if (option == "--snapshots") {
    options.snapshotDir = value;
  } else if (option == "--dir") {
    if (value.empty()) {
      error = "--dir needs a folder";
      return false;
    }
    options.folder = value;
  } else if (option == "--window") {
    if (!parseWindowSize(value, options.windowChoice.width, options.windowChoice.height)) {
      error = "--window needs a size WIDTHxHEIGHT, at least 320x240: " + value;
      return false;
    }
  } else {
    Scaling scaling = Scaling::sharp;
    if (!parseScaling(value, scaling)) {
      error = "--scaling needs sharp, integer or smooth: " + value;
      return false;
    }
    options.windowChoice.scaling = scaling;
  }
  return true;
}

}  // namespace

bool parseOptions(int argc, char** argv, MachineOptions& options, bool& headless,
                  std::string& error) {
  headless = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (takeFlag(option, options, headless))
      continue;
    const bool takesValue = option == "--keys" || option == "--keys-file" || option == "--seed" ||
                            option == "--trace" || option == "--snapshots" || option == "--dir" ||
                            option == "--window" || option == "--scaling";
    if (!takesValue) {
      error = "unknown option: " + option;
      return false;
    }
    if (i + 1 >= argc) {
      error = option + " needs a value";
      return false;
    }
    if (!takeValue(option, argv[++i], options, error))
      return false;
  }
  if (!options.folder.empty() && options.userFolder) {
    error = "--dir and --user-data name two folders; give one";
    return false;
  }
  return true;
}

}  // namespace platform

namespace platform {

std::string usageLine(const std::string& command) {
  const std::string indent(command.size() + 8, ' ');
  return "usage: " + command + " [--fullscreen] [--window WxH] [--scaling sharp|integer|smooth]\n" +
         indent + "[--skip-title] [--dir DIR | --user-data] [--headless] [--keys KEYS]\n" + indent +
         "[--keys-file FILE] [--keys-stdin] [--seed N] [--trace FILE] [--snapshots DIR]\n" +
         indent + "[--help] [--version]\n";
}

std::string versionLine(const std::string& command) {
  return command + " " SUITE_VERSION "\n";
}

std::string helpText(const std::string& command, const std::string& about) {
  std::string text = about.empty() ? std::string() : about + "\n\n";
  text += usageLine(command);
  text += R"(
The window (each choice is remembered for the next start):
  --fullscreen          start in full screen
  --window WxH          a window of W x H pixels (at least 320x240)
  --scaling MODE        sharp: whole multiples with hard edges, the rest smooth
                        (the default); integer: the largest whole multiple, with
                        black bars; smooth: scaled smoothly all the way
  --skip-title          go straight past the title screen and its tune

Folders:
  --dir DIR             run in DIR (made if missing), as if started there
  --user-data           run in the user's data folder (the menu's launchers do),
                        given the starter data on its first start

Without a window (tests, automation, screenshots):
  --headless            no window and no sound; pauses take no real time
  --keys KEYS           keys to take first: each character is a key; \r Enter,
                        \b Backspace, \e Escape, \t Tab, \0 the byte 0, \\ a
                        backslash, \xHH the byte HH
  --keys-file FILE      the keys from a file, in the same notation
  --keys-stdin          headless: then raw key bytes from standard input
  --seed N              a fixed seed for the random order of a test
  --trace FILE          every screen, key, pause and tone as JSON lines
  --snapshots DIR       the screen as PNG at every key wait

  --help                this text
  --version             the version

Keys in the window:
  Alt+Enter             full screen on and off
  Ctrl+F5               save the screen as PROGRAM-NNNN.png in the current folder

Files: the settings ZUZO.SHU, the characters SHORT.FRM and LONG.FRM and the lesson
files live in the folder the program runs in; from the menu's launchers that is
$XDG_DATA_HOME/flashcards (~/.local/share/flashcards). The window's size, place,
full screen and scaling are kept in $XDG_CONFIG_HOME/flashcards/window.conf
(~/.config/flashcards/window.conf). See the manual page for more.
)";
  return text;
}

}  // namespace platform
