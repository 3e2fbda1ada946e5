// The platform options of the command line, with the programs' own among them.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/backend/key_notation.h"
#include "platform/backend/machine.h"
#include "platform/backend/pointer_script.h"
#include "platform/platform.h"

namespace platform {

namespace {

// What the options are parsed into.
struct Parsed {
  // Both are references to the caller's variables, so what an option's take function stores is in
  // place at once. headless stands apart because it is not a member of MachineOptions.
  MachineOptions& options;
  bool& headless;
};

// One option of the command line: its names, its value and its line in --help.
// Each option is listed once, in OPTIONS below; the parser, the usage line and
// --help are all made from that list.
struct OptionEntry {
  const char* name;       // "--window"
  const char* shortName;  // "-h", or nullptr
  const char* value;      // the value's name in the help ("WxH"); nullptr: no value
  const char* help;       // its text in --help; a line break continues it below
  bool (*take)(Parsed& parsed, const std::string& value, std::string& error);
  const char* program = nullptr;  // only these programs ("TIBREN", "TIBREN MELDOR") take it
  // A program's own option (program_options.h) takes its value with this instead.
  bool (*takeOwn)(std::any& own, const std::string& value, std::string& error) = nullptr;
};

struct OptionGroup {
  const char* heading;  // nullptr: the group has no heading
  std::vector<OptionEntry> options;
};

// The limits in the message come from the constants, while the help text of --window spells them
// out; a change of the limits has to reach both.
bool takeWindowSize(Parsed& parsed, const std::string& value, std::string& error) {
  WindowChoice& choice = parsed.options.windowChoice;
  if (!parseWindowSize(value, choice.width, choice.height)) {
    error = "--window needs a size WIDTHxHEIGHT from " + std::to_string(MIN_WINDOW_WIDTH) + "x" +
            std::to_string(MIN_WINDOW_HEIGHT) + " to " + std::to_string(MAX_WINDOW_SIDE) + "x" +
            std::to_string(MAX_WINDOW_SIDE) + ": " + value;
    return false;
  }
  return true;
}

bool takeScaling(Parsed& parsed, const std::string& value, std::string& error) {
  // Parsed into a local first, so a bad word leaves the chosen scaling as it was.
  Scaling scaling = Scaling::sharp;
  if (!parseScaling(value, scaling)) {
    error = "--scaling needs sharp, integer or smooth: " + value;
    return false;
  }
  parsed.options.windowChoice.scaling = scaling;
  return true;
}

bool takeFolder(Parsed& parsed, const std::string& value, std::string& error) {
  // An empty folder is how the options say that --dir was not given, so an empty value would pass
  // unnoticed, also by the check against --user-data.
  if (value.empty()) {
    error = "--dir needs a folder";
    return false;
  }
  parsed.options.folder = value;
  return true;
}

bool takeSeed(Parsed& parsed, const std::string& value, std::string& error) {
  if (!parseWholeNumber(value, parsed.options.seed)) {
    error = "--seed needs a whole number from 0 to 4294967295: " + value;
    return false;
  }
  parsed.options.seeded = true;
  return true;
}

// Each piece of keys must stand on its own: a backslash may not reach into the next.
bool addKeys(Parsed& parsed, const std::string& option, const std::string& keys,
             std::string& error) {
  // Only the check matters here. The options keep the keys as notation, and installMachine parses
  // them again.
  std::vector<uint8_t> ignored;
  if (!parseKeys(keys, ignored, error)) {
    // Puts the option before parseKeys' message, as in "--keys: key notation: a backslash at the
    // end".
    error = option + ": " + error;
    return false;
  }
  // Appended, so several --keys and --keys-file add up in the order of the command line. Without
  // the check above, a piece ending in a backslash followed by one starting with r would join into
  // an Enter.
  parsed.options.keys += keys;
  return true;
}

bool addPointer(Parsed& parsed, const std::string& option, const std::string& script,
                std::string& error) {
  std::vector<PointerStep> ignored;
  if (!parsePointerScript(script, ignored, error)) {
    error = option + ": " + error;
    return false;
  }
  parsed.options.pointer += parsed.options.pointer.empty() ? script : " " + script;
  return true;
}

bool takePointerFile(Parsed& parsed, const std::string& value, std::string& error) {
  std::ifstream file(value, std::ios::binary);
  if (!file) {
    error = "--pointer-file: cannot read " + value;
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  return addPointer(parsed, "--pointer-file", text, error);
}

bool takeSpeechVolume(Parsed& parsed, const std::string& value, std::string& error) {
  uint32_t volume = 0;
  if (!parseWholeNumber(value, volume) || volume > 100) {
    error = "--speech-volume needs a whole number from 0 to 100: " + value;
    return false;
  }
  parsed.options.speechVolume = static_cast<int>(volume);
  return true;
}

bool takeSpeechRate(Parsed& parsed, const std::string& value, std::string& error) {
  uint32_t rate = 0;
  if (!parseWholeNumber(value, rate) || rate < 50 || rate > 150) {
    error = "--speech-rate needs a whole number from 50 to 150: " + value;
    return false;
  }
  parsed.options.speechRate = static_cast<int>(rate);
  return true;
}

bool takeKeysFile(Parsed& parsed, const std::string& value, std::string& error) {
  // Binary, so that the key bytes arrive unchanged.
  std::ifstream file(value, std::ios::binary);
  if (!file) {
    error = "--keys-file: cannot read " + value;
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(file)), {});
  std::string keys;
  for (char c : text) {
    // Line breaks only lay out the file and are no keys; an Enter has to be written as \r. They
    // are dropped before the check, so an escape may even run across two lines.
    if (c != '\n' && c != '\r')
      keys += c;
  }
  return addKeys(parsed, "--keys-file", keys, error);
}

// The platform's options before the program's own.
const std::vector<OptionGroup>& optionGroupsBefore() {
  static const std::vector<OptionGroup> groups = {
      {"The window (size, full screen and scaling are remembered for the next start):",
       {
           {"--fullscreen", nullptr, nullptr, "start in full screen",
            [](Parsed& p, const std::string&, std::string&) {
              p.options.windowChoice.fullScreen = true;
              return true;
            }},
           {"--window", nullptr, "WxH",
            "a window of W x H pixels (from 320x240 to 16384x16384;\n"
            "fitted to the screen when larger)",
            takeWindowSize},
           {"--scaling", nullptr, "MODE",
            "sharp: whole multiples with hard edges, the rest smooth\n"
            "(the default); integer: the largest whole multiple, with\n"
            "black bars; smooth: scaled smoothly all the way",
            takeScaling},
           {"--skip-title", nullptr, nullptr, "go straight past the title screen and its tune",
            [](Parsed& p, const std::string&, std::string&) {
              p.options.skipTitle = true;
              return true;
            }},
       }},
      {"Speech (spoken Mandarin, espeak-ng's PinYin voice):",
       {
           {"--speak", nullptr, nullptr,
            "say each word: TIBREN as study shows it and the right\n"
            "answer after each test answer, MELDOR a screen's word and\n"
            "each choice as it is entered (keys 1..4 and R say it again)",
            [](Parsed& p, const std::string&, std::string&) {
              p.options.speak = true;
              return true;
            },
            "TIBREN MELDOR"},
           {"--speech-volume", nullptr, "N", "the voice's volume, 0..100 (80); beeps keep theirs",
            takeSpeechVolume, "TIBREN MELDOR"},
           {"--speech-rate", nullptr, "N",
            "how fast the voice speaks, in percent of its normal\n"
            "rate, 50..150 (100); 70 is slower for learners",
            takeSpeechRate, "TIBREN MELDOR"},
       }},
  };
  return groups;
}

// The platform's options after the program's own.
const std::vector<OptionGroup>& optionGroupsAfter() {
  static const std::vector<OptionGroup> groups = {
      {"Folders:",
       {
           {"--dir", nullptr, "DIR", "run in DIR (made if missing), as if started there",
            takeFolder},
           {"--screenshots", nullptr, "DIR",
            "where Ctrl+F5 saves its pictures (made if missing); without\n"
            "it the pictures folder (XDG_PICTURES_DIR, else ~/Pictures)",
            [](Parsed& p, const std::string& value, std::string& error) {
              if (value.empty()) {
                error = "--screenshots needs a folder";
                return false;
              }
              p.options.screenshotDir = value;
              return true;
            }},
           {"--user-data", nullptr, nullptr,
            "run in the user's data folder (the menu's launchers do),\n"
            "given the starter files it lacks",
            [](Parsed& p, const std::string&, std::string&) {
              p.options.userFolder = true;
              return true;
            }},
           {"--course", nullptr, nullptr,
            "run in the user's copy of the ready course of the 1,000\n"
            "commonest words, given the course's files it lacks",
            [](Parsed& p, const std::string&, std::string&) {
              p.options.courseFolder = true;
              return true;
            }},
       }},
      {"Without a window (tests, automation, screenshots):",
       {
           {"--headless", nullptr, nullptr, "no window and no sound; pauses take no real time",
            [](Parsed& p, const std::string&, std::string&) {
              p.headless = true;
              return true;
            }},
           {"--keys", nullptr, "KEYS",
            "keys to take first: each character is a key; \\r Enter,\n"
            "\\b Backspace, \\e Escape, \\t Tab, \\0 the byte 0, \\\\ a\n"
            "backslash, \\xHH the byte HH",
            [](Parsed& p, const std::string& value, std::string& error) {
              return addKeys(p, "--keys", value, error);
            }},
           {"--keys-file", nullptr, "FILE", "the keys from a file, in the same notation",
            takeKeysFile},
           {"--keys-stdin", nullptr, nullptr, "headless: then raw key bytes from standard input",
            [](Parsed& p, const std::string&, std::string&) {
              p.options.keysStdin = true;
              return true;
            }},
           {"--pointer", nullptr, "SCRIPT",
            "the pointer after the keys: down:X,Y move:X,Y up:X,Y\n"
            "tap:X,Y drag:X,Y/X,Y/...@MS wait:MS keys:KEYS",
            [](Parsed& p, const std::string& value, std::string& error) {
              return addPointer(p, "--pointer", value, error);
            }},
           {"--pointer-file", nullptr, "FILE", "the pointer from a file, in the same notation",
            takePointerFile},
           {"--seed", nullptr, "N", "a fixed seed for the random order of a test", takeSeed},
           {"--trace", nullptr, "FILE", "every screen, key, pause and tone as JSON lines",
            [](Parsed& p, const std::string& value, std::string&) {
              p.options.traceFile = value;
              return true;
            }},
           {"--snapshots", nullptr, "DIR", "the screen as PNG at every key wait",
            [](Parsed& p, const std::string& value, std::string&) {
              p.options.snapshotDir = value;
              return true;
            }},
       }},
      {nullptr,
       {
           {"--help", "-h", nullptr, "this text, then end",
            [](Parsed& p, const std::string&, std::string&) {
              p.options.help = true;
              return true;
            }},
           {"--version", nullptr, nullptr, "the version and the licence, then end",
            [](Parsed& p, const std::string&, std::string&) {
              p.options.version = true;
              return true;
            }},
       }},
  };
  return groups;
}

// The one list: the platform's options with the program's own among them.
std::vector<OptionGroup> optionGroups(const ProgramOptions* own) {
  std::vector<OptionGroup> groups = optionGroupsBefore();
  if (own) {
    for (const ProgramOptionGroup& group : own->groups) {
      OptionGroup& added = groups.emplace_back(OptionGroup{group.heading, {}});
      for (const ProgramOption& option : group.options) {
        OptionEntry entry{option.name, nullptr, option.value, option.help, nullptr};
        entry.takeOwn = option.take;
        added.options.push_back(entry);
      }
    }
  }
  const std::vector<OptionGroup>& after = optionGroupsAfter();
  groups.insert(groups.end(), after.begin(), after.end());
  return groups;
}

// Tells whether a program takes an option. The same test serves the parser, the usage line and
// --help, so an option that is not listed is not accepted either.
bool offeredTo(const OptionEntry& entry, const std::string& programName) {
  if (entry.program == nullptr)
    return true;
  // The spaces around both sides make it a match of whole words: "TIBREN" is found in " TIBREN
  // MELDOR ", "TIB" is not. Case counts. A program without a name gets only the options open to
  // all.
  const std::string programs = std::string(" ") + entry.program + " ";
  return !programName.empty() && programs.find(" " + programName + " ") != std::string::npos;
}

std::optional<OptionEntry> findOption(const std::vector<OptionGroup>& groups,
                                      const std::string& name, const std::string& programName) {
  for (const OptionGroup& group : groups) {
    for (const OptionEntry& entry : group.options) {
      if ((name == entry.name || (entry.shortName && name == entry.shortName)) &&
          offeredTo(entry, programName))
        return entry;
    }
  }
  return std::nullopt;
}

}  // namespace

bool parseOptions(int argc, char** argv, MachineOptions& options, bool& headless,
                  std::string& error) {
  headless = false;
  Parsed parsed{options, headless};
  if (options.programOptions && !options.own.has_value())
    options.own = options.programOptions->defaults;
  const std::vector<OptionGroup> groups = optionGroups(options.programOptions);
  // Every argument is looked at before anything is done, so a bad one is
  // reported also beside --help or --version.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.size() < 2 || arg[0] != '-') {
      error = "unexpected argument: " + arg;
      return false;
    }
    // GNU long options: --name=value as well as --name value.
    const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const std::optional<OptionEntry> entry = findOption(groups, name, options.programName);
    if (!entry) {
      error = "unknown option: " + name;
      return false;
    }
    std::string value;
    if (entry->value == nullptr) {
      if (equals != std::string::npos) {
        error = name + " takes no value";
        return false;
      }
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      error = name + " needs a value (" + entry->value + ")";
      return false;
    }
    if (entry->takeOwn ? !entry->takeOwn(options.own, value, error)
                       : !entry->take(parsed, value, error))
      return false;
  }
  if (int(!options.folder.empty()) + int(options.userFolder) + int(options.courseFolder) > 1) {
    error = "--dir, --user-data and --course name three folders; give one";
    return false;
  }
  return true;
}

namespace {

// Counted from 0: the text starts after 24 characters, and its continuation lines are padded to
// the same place.
constexpr size_t HELP_COLUMN = 24;  // where the option's text starts in --help
constexpr size_t LINE_WIDTH = 79;

// Gives "--window WxH", or the name alone for an option without a value; used in the usage line
// and in --help.
std::string optionWithValue(const OptionEntry& entry) {
  return std::string(entry.name) + (entry.value ? std::string(" ") + entry.value : "");
}

}  // namespace

std::string usageLine(const std::string& command, const std::string& programName,
                      const ProgramOptions* own) {
  const std::string indent(command.size() + 8, ' ');
  std::string text = "usage: " + command;
  size_t column = text.size();
  for (const OptionGroup& group : optionGroups(own)) {
    for (const OptionEntry& entry : group.options) {
      if (!offeredTo(entry, programName))
        continue;
      const std::string item = "[" + optionWithValue(entry) + "]";
      if (column + 1 + item.size() > LINE_WIDTH) {
        text += "\n" + indent.substr(1);
        column = indent.size() - 1;
      }
      text += " " + item;
      column += 1 + item.size();
    }
  }
  return text + "\n";
}

// The SUITE_ names have to be string literals, since they are joined to their neighbours when
// compiled.
std::string versionLine(const std::string& command) {
  return command + " (" SUITE_NAME ") " SUITE_VERSION "\n" +
         "Copyright (c) 2026 the authors of the flash-card suite\n"
         "License: MIT; see " SUITE_DOCDIR
         "/copyright\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string bugReportLine() {
  return "Report bugs: see \"Reporting problems\" in " SUITE_DOCDIR "/README.md\n";
}

std::string helpText(const std::string& command, const std::string& programName,
                     const std::string& about, const ProgramOptions* own) {
  std::string text = about.empty() ? std::string() : about + "\n\n";
  text += usageLine(command, programName, own);
  for (const OptionGroup& group : optionGroups(own)) {
    if (std::none_of(group.options.begin(), group.options.end(),
                     [&](const OptionEntry& entry) { return offeredTo(entry, programName); }))
      continue;  // a group of another program's options
    text += "\n";
    if (group.heading)
      text += std::string(group.heading) + "\n";
    for (const OptionEntry& entry : group.options) {
      if (!offeredTo(entry, programName))
        continue;
      std::string names = entry.shortName ? std::string(entry.shortName) + ", " : "";
      names = "  " + names + optionWithValue(entry);
      const std::string pad(HELP_COLUMN, ' ');
      if (names.size() + 2 > HELP_COLUMN)
        names += "\n" + pad;
      else
        names += std::string(HELP_COLUMN - names.size(), ' ');
      std::string help = entry.help;
      for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
        help.insert(at + 1, pad);
      text += names + help + "\n";
    }
  }
  std::string conf = programName.empty() ? "PROGRAM" : programName;
  std::transform(conf.begin(), conf.end(), conf.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  text += R"(
Keys in the window:
  Alt+Enter             full screen on and off
  Ctrl+F5               save the screen as @NAME@-NNNN.png in the pictures folder

Files: the settings ZUZO.SHU, the characters SHORT.FRM and LONG.FRM and the lesson
files live in the folder the program runs in; from the menu's launchers that is
$XDG_DATA_HOME/flashcards (~/.local/share/flashcards). The window's size, place,
maximized and full-screen state and scaling are kept in
$XDG_CONFIG_HOME/flashcards/@FILE@ (~/.config/flashcards/@FILE@).
See the manual page for more.

)";
  for (size_t at = text.find("@NAME@"); at != std::string::npos; at = text.find("@NAME@", at))
    text.replace(at, 6, conf == "PROGRAM" ? "program" : conf);
  // For TIBREN this gives tibren.conf, put in at both places where the text names the file.
  const std::string file = conf + ".conf";
  for (size_t at = text.find("@FILE@"); at != std::string::npos; at = text.find("@FILE@", at))
    text.replace(at, 6, file);
  return text + bugReportLine();
}

}  // namespace platform
