/*
 * Runs one cardtool command: the first argument picks it, and the result is an exit code. Help and
 * version are answered at once, the import, merge and review-log verbs go to runners of their own
 * with all the arguments, and dump, pack, check, sort and export are done here by Command. Those
 * read their input whole, work in memory and write at the end through writeDataFile, writeText or,
 * for sort, a rewrite under the folder's lock. The outer call flushes the output before it trusts
 * the exit code.
 */
#include "tools/cardtool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <ostream>
#include <set>
#include <span>

#include "common/character_file.h"
#include "platform/platform.h"
#include "platform/storage/output_file.h"
#include "platform/storage/record_file.h"
#include "tools/character_table.h"
#include "tools/check.h"
#include "tools/command_line.h"
#include "tools/conflict_merge.h"
#include "tools/data_file.h"
#include "tools/import_commands.h"
#include "tools/lesson_export.h"
#include "tools/review_commands.h"
#include "tools/text_form.h"

namespace cardtool {

namespace {

// Each command's lines of the help, in the order the help lists them.
struct CommandHelp {
  // A verb may have more than one entry: check has two, and its help shows both.
  const char* verb;
  const char* usage;
};
// This table also decides which verbs exist, through isCommand. A new command done in this file
// needs an entry here, its options in runCommand and a branch in Command::run.
constexpr CommandHelp COMMANDS[] = {
    {"dump",
     "  dump FILE [--type KIND] [--hanzi TABLE] [-o TEXT]\n"
     "                                      the file in its readable form\n"},
    {"pack", "  pack SOURCE -o FILE                 the file from its readable form\n"},
    {"check", "  check FILE [--type KIND]            what the programs would not have written\n"},
    {"check", CHECK_LOG_USAGE},
    {"sort", "  sort FILE                           a character file in ascending order\n"},
    {"export",
     "  export LESSON [--characters FILE] [--hanzi TABLE] [-o TEXT]\n"
     "                                      the lesson as tab-separated flash cards\n"},
    {"import", IMPORT_USAGE},
    {"words", WORDS_USAGE},
    {"commonest", COMMONEST_USAGE},
    {"lookup", LOOKUP_USAGE},
    {"sheet", SHEET_USAGE},
    {"stats", STATS_USAGE},
    {"merge-log", MERGE_LOG_USAGE},
    {"merge", MERGE_USAGE},
    {"help",
     "  help [COMMAND], -h, --help          this text, or one command's (also COMMAND --help)\n"},
    {"--version", "  --version                           the version and the licence\n"},
};

constexpr const char* USAGE_NOTES =
    "Options that take a value may also be given as --name=VALUE; -- ends the options.\n"
    "A FILE, SOURCE, LESSON, LOG or LIST that is read may be -, standard input;\n"
    "-o - writes to standard output.\n"
    "KIND is settings, characters or lesson; without --type the name and size tell.\n"
    "TABLE is the character table: HANZI.TXT beside the file when not given;\n"
    "import and words write COMPONENTS.TXT beside it (with --data), which adds the\n"
    "characters' parts to export and dump.\n";

constexpr const char* EXIT_CODES =
    "Exit codes: 0 done, 1 check has findings, 2 bad input, 3 a file or the output\n"
    "could not be written.\n";

// help and --version have entries for the sake of the help text but are answered before the
// commands, so they do not count here. "help help" is therefore refused as no command to tell of.
bool isCommand(const std::string& verb) {
  return verb != "help" && verb != "--version" &&
         std::any_of(std::begin(COMMANDS), std::end(COMMANDS),
                     [&](const CommandHelp& c) { return verb == c.verb; });
}

// The whole help, or one command's (its lines and the notes).
std::string helpText(const std::string& verb = "") {
  std::string text = verb.empty() ? "usage: cardtool COMMAND ...\n" : "usage: cardtool\n";
  // The loop does not stop at the first match, since a verb's lines may be spread over several
  // entries.
  for (const CommandHelp& c : COMMANDS)
    if (verb.empty() || verb == c.verb)
      text += c.usage;
  if (verb.empty() || verb == "import" || verb == "words" || verb == "commonest" ||
      verb == "lookup")
    text += SOURCES_NOTE;
  return text + USAGE_NOTES + EXIT_CODES;
}

// Carries out the commands that have no runner of their own. A command returns its exit code; a
// helper that returns bool has already reported the trouble when it returns false, and leaves the
// exit code in code for the caller to return. Input faults go through fail, failed writes through
// failWrite.
class Command : public ToolCommand {
 public:
  using ToolCommand::ToolCommand;

  // Reads a data file whole and tells its kind (from --type, or its name and size).
  bool readDataFile(const std::string& name, const std::string& type, FileKind& kind,
                    std::vector<uint8_t>& bytes, int& code) {
    // The file is read before its kind is settled, because the kind may have to be told from its
    // size.
    const platform::IoResult result = readWholeFile(name, bytes);
    if (result != platform::IO_OK) {
      code = fail(cannotRead(name, result));
      return false;
    }
    // A given --type is taken at its word: neither the name nor the size is asked, so a file with
    // an unusual name can still be read.
    if (!type.empty()) {
      if (!kindFromWord(type, kind)) {
        code = fail("--type must be settings, characters or lesson, not " + type);
        return false;
      }
      return true;
    }
    std::string why;
    if (!kindOfFile(name, static_cast<long>(bytes.size()), kind, why)) {
      code = fail(name + ": cannot tell what kind of file this is: " + why +
                  " (say it with --type settings, characters or lesson)");
      return false;
    }
    return true;
  }

  // Writes a data file (pack's): through the record files, under the folder's
  // lock; never over one of the inputs. "-" is standard output.
  int writeDataFile(const std::string& name, const std::vector<std::string>& inputs,
                    const std::vector<uint8_t>& bytes) {
    // This comes before the comparison with the inputs, so that "pack - -o -" works: there the two
    // dashes are different streams, not one file.
    if (name == "-") {
      out_.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      return EXIT_OK;
    }
    for (const std::string& input : inputs) {
      if (sameFile(name, input))
        return fail(name + ": is an input file; it is not written over");
    }
    const platform::IoResult result = writeWholeFile(name, bytes);
    if (result != platform::IO_OK) {
      const std::string why = cannotWrite(name, result);
      // A destination that is no file at all is a wrong argument, so it is reported as bad input;
      // other failures count as a failed write.
      return notAFile(name) ? fail(why) : failWrite(why);
    }
    return EXIT_OK;
  }

  // Writes a text (a dump, an export): standard output without -o or with
  // "-o -", else a whole new file, never over an input or through a link.
  int writeText(const std::string& output, const std::vector<std::string>& inputs,
                const std::string& text) {
    if (output.empty() || output == "-") {
      out_ << text;
      return EXIT_OK;
    }
    // An input under another spelling or letter case counts as the input.
    for (const std::string& input : inputs) {
      if (sameFile(output, input))
        return fail(output + ": is an input file; it is not written over");
    }
    // An empty answer means there is no objection; any other text is the complaint to show.
    if (const std::string why = platform::outputRefusal(output, inputs); !why.empty())
      return fail(why);
    std::string error;
    if (!platform::writeOutputFile(output, std::vector<uint8_t>(text.begin(), text.end()), error,
                                   inputs))
      return failWrite(error);
    return EXIT_OK;
  }

  // The one data file that a command takes; usage is the complaint when it is
  // given none or more.
  bool readOperandFile(const CommandLine& line, const std::string& usage, FileKind& kind,
                       std::vector<uint8_t>& bytes, int& code) {
    // Callers use operands[0] without a test of their own once this has returned true.
    if (line.operands.size() != 1) {
      code = fail(usage);
      return false;
    }
    return readDataFile(line.operands[0], line.value("--type"), kind, bytes, code);
  }

  // The character table for a file: --hanzi, else HANZI.TXT beside the file
  // where there is one. False with the code when a table cannot be read.
  bool tableFor(const CommandLine& line, const std::string& file, CharacterTable& table,
                bool& found, int& code) {
    std::string error;
    // A table named with --hanzi takes the place of the one beside the file; the two are never
    // combined.
    const std::string name =
        line.value("--hanzi").empty() ? characterTableBeside(file) : line.value("--hanzi");
    if (!readCharacterTable(name, table, found, error)) {
      code = fail(error);
      return false;
    }
    // A missing table is no error in itself: readCharacterTable then succeeds with found false.
    // When the user named the table, though, going on without it would hide a mistyped name, so
    // that is refused here.
    if (!found && !line.value("--hanzi").empty()) {
      code = fail(line.value("--hanzi") + ": cannot read it (" +
                  ioMessage(platform::IO_FILE_NOT_FOUND) + ")");
      return false;
    }
    return true;
  }

  // The components table beside the character table, where there is one.
  bool componentsFor(const CommandLine& line, const std::string& file, ComponentsTable& table,
                     bool& found, int& code) {
    std::string error;
    // The name is chosen as in tableFor, so with --hanzi the components are looked for beside the
    // named table, not beside the data file.
    const std::string tableName =
        line.value("--hanzi").empty() ? characterTableBeside(file) : line.value("--hanzi");
    // Unlike the character table, a missing components table is passed over even with --hanzi,
    // since the user did not name it; found then stays false.
    if (!readComponentsTable(componentsTableBeside(tableName), table, found, error)) {
      code = fail(error);
      return false;
    }
    return true;
  }

  int dump(const CommandLine& line) {
    FileKind kind;
    std::vector<uint8_t> bytes;
    int code = EXIT_OK;
    if (!readOperandFile(line, "dump takes one file", kind, bytes, code))
      return code;
    const std::string& name = line.operands[0];
    CharacterTable table;
    ComponentsTable components;
    bool found = false, componentsFound = false;
    // A settings file is dumped without looking for tables, so a bad HANZI.TXT beside it cannot
    // stop the dump. For the other kinds the first table that fails sets the code and the second
    // is not tried.
    if (kind != FileKind::settings &&
        (!tableFor(line, name, table, found, code) ||
         !componentsFor(line, name, components, componentsFound, code)))
      return code;
    // A table that was not found is passed as null, which tells dumpText apart from one that was
    // found but is empty.
    return writeText(line.value("-o"), {name},
                     dumpText(name, kind, bytes, found ? &table : nullptr,
                              componentsFound ? &components : nullptr));
  }

  int pack(const CommandLine& line) {
    if (line.operands.size() != 1)
      return fail("pack takes one source");
    // There is no default here, unlike dump: binary records go to standard output just when asked
    // for with "-o -".
    if (line.value("-o").empty())
      return fail("pack needs the file to write: -o FILE");
    const std::string& source = line.operands[0];
    std::vector<uint8_t> text;
    const platform::IoResult result = readWholeFile(source, text);
    if (result != platform::IO_OK)
      return fail(cannotRead(source, result));
    FileKind kind;
    std::vector<uint8_t> bytes;
    std::string error;
    // packText works out the kind from the source itself, which is why pack has no --type. Nothing
    // has been written yet when it fails.
    if (!packText(source, std::string(text.begin(), text.end()), kind, bytes, error)) {
      return fail(error);
    }
    return writeDataFile(line.value("-o"), {source}, bytes);
  }

  int check(const CommandLine& line) {
    FileKind kind;
    std::vector<uint8_t> bytes;
    int code = EXIT_OK;
    if (!readOperandFile(line, "check takes one file", kind, bytes, code))
      return code;
    const std::string& name = line.operands[0];
    const std::vector<std::string> findings = checkFile(kind, bytes);
    // Findings are the command's result, not an error message, so they go to the normal output,
    // each with the file's name in front.
    for (const std::string& finding : findings) out_ << name << ": " << finding << "\n";
    if (!findings.empty())
      return EXIT_FINDINGS;
    const size_t count = bytes.size() / static_cast<size_t>(recordSize(kind));
    out_ << name << ": " << kindTitle(kind) << " of " << count << " record"
         << (count == 1 ? "" : "s") << ", no findings\n";
    return EXIT_OK;
  }

  int sort(const CommandLine& line) {
    if (line.operands.size() != 1)
      return fail("sort takes one character file");
    // The result replaces the file in its own place, and a stream has no such place.
    if (line.operands[0] == STANDARD_INPUT)
      return fail("sort puts a file in order where it is: - (standard input) is none");
    // The name is resolved once, so that the lock, the read and the rewrite all mean the same
    // file.
    const std::string name = platform::resolveFileName(line.operands[0]);
    // Read and rewritten under one lock, so that no program's save falls between.
    platform::FolderLock lock;
    // The lock comes before the first read. Taken later, a save by another program between the two
    // would be overwritten with the older records.
    const platform::IoResult locked = lock.take(name, platform::LockKind::exclusive);
    if (locked != platform::IO_OK)
      return failWrite(name + ": cannot sort it now (" + ioMessage(locked) + "); nothing sorted");
    FileKind kind;
    std::vector<uint8_t> bytes;
    int code = EXIT_OK;
    if (!readDataFile(name, "", kind, bytes, code))
      return code;
    // The kind is told from the name and size, as sort has no --type.
    if (kind != FileKind::characters)
      return fail(name + ": sort puts character files in order only");
    const size_t size = common::CHARACTER_RECORD_SIZE;
    // A sort must not lose bytes: a torn last record is left for the user to see.
    if (bytes.size() % size != 0) {
      return fail(name + ": not a whole number of " + std::to_string(size) +
                  "-byte records; nothing sorted (cardtool check tells more)");
    }
    std::vector<common::RecordBytes> records;
    // The test above guarantees whole records, so the last slice ends exactly at the end of the
    // file.
    for (size_t at = 0; at < bytes.size(); at += size) {
      records.emplace_back(bytes.begin() + static_cast<long>(at),
                           bytes.begin() + static_cast<long>(at + size));
    }
    // Record 0 is left out of the sorting below. If it held a real character, that one would stay
    // in front whatever its number, so such a file is refused.
    if (!records.empty() && common::characterNumber(records[0]) != 0) {
      return fail(name + ": record 0: not a header record (dictionaryNumber " +
                  std::to_string(common::characterNumber(records[0])) + "); nothing sorted");
    }
    // The header stays first; equal numbers keep their order.
    if (records.size() < 2 || common::isSortedByNumber(std::span(records).subspan(1))) {
      // An empty file and one with just a header end here too. The size is tested first because
      // subspan(1) may not be taken of an empty list. Nothing is rewritten.
      out_ << name << ": already in ascending order\n";
      return EXIT_OK;
    }
    // Records numbered 0, 30, 10, 20 become 0, 10, 20, 30. The span looks into records itself, so
    // the rewrite below gets the header and the sorted rest together.
    common::sortByNumber(std::span(records).subspan(1));
    const platform::IoResult result = platform::rewriteFile(name, static_cast<int>(size), records);
    if (result != platform::IO_OK) {
      return failWrite(name + ": cannot write the sorted file (" + ioMessage(result) +
                       "); the file is as it was");
    }
    // The header is not counted: the four records of that example are reported as 3 characters.
    out_ << name << ": sorted " << records.size() - 1 << " characters\n";
    return EXIT_OK;
  }

  int exportCards(const CommandLine& line) {
    if (line.operands.size() != 1)
      return fail("export takes one lesson file");
    const std::string& name = line.operands[0];
    FileKind kind;
    std::vector<uint8_t> bytes;
    int code = EXIT_OK;
    if (!readDataFile(name, "", kind, bytes, code))
      return code;
    if (kind != FileKind::lesson)
      return fail(name + ": export takes a lesson file");
    // Each data file read is added to this list, so that writeText refuses to write the cards over
    // the lesson or the character file.
    std::vector<std::string> inputs{name};
    std::vector<uint8_t> characters;
    if (!line.value("--characters").empty()) {
      FileKind characterKind;
      if (!readDataFile(line.value("--characters"), "", characterKind, characters, code))
        return code;
      // The kind is checked here because the bytes are handed on without it.
      if (characterKind != FileKind::characters) {
        return fail(line.value("--characters") + ": --characters takes a character file");
      }
      inputs.push_back(line.value("--characters"));
    }
    CharacterTable table;
    ComponentsTable components;
    bool found = false, componentsFound = false;
    // The tables are looked for beside the lesson, also when --characters names a file in another
    // folder.
    if (!tableFor(line, name, table, found, code) ||
        !componentsFor(line, name, components, componentsFound, code))
      return code;
    // Without --characters a null is passed, not the empty list, so that exportLesson can tell no
    // file from an empty one. The romanization is taken from the lesson file's name.
    return writeText(
        line.value("-o"), inputs,
        exportLesson(bytes, romanizationMethod(name),
                     line.value("--characters").empty() ? nullptr : &characters,
                     found ? &table : nullptr, componentsFound ? &components : nullptr));
  }

  int run(const std::string& verb, const CommandLine& line) {
    if (verb == "dump")
      return dump(line);
    if (verb == "pack")
      return pack(line);
    if (verb == "check")
      return check(line);
    if (verb == "sort")
      return sort(line);
    // What is left is export: runCommand has refused unknown verbs and sent the others to their
    // runners. A verb listed in COMMANDS but given no branch above would be run as an export.
    return exportCards(line);
  }
};

}  // namespace

namespace {

// The order of the steps matters: help and version first, then unknown verbs, then --help among
// the options, then the count of standard inputs, which covers the runners' commands too, and last
// the parsing for the commands done here.
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Command command(out, err);
  if (args.empty()) {
    // Called with nothing, the help is an error message and goes to err; when asked for, it goes
    // to out with code 0.
    err << helpText();
    return EXIT_BAD_INPUT;
  }
  const std::string& verb = args[0];
  const bool help = verb == "help" || verb == "--help" || verb == "-h";
  // This must stand before the test for extra arguments, which would refuse the command's name.
  if (help && args.size() == 2 && isCommand(args[1])) {
    out << helpText(args[1]);
    return EXIT_OK;
  }
  // As in the programs: anything after --help or --version is an error, not ignored.
  if ((help || verb == "--version") && args.size() > 1) {
    const std::string& extra = args[1];
    // "--version -x" gives an unknown option, "help foo" no command to tell of, "--version foo" an
    // unexpected argument. A lone "-" is not taken for an option, hence the test of the length.
    return command.fail(extra.size() > 1 && extra[0] == '-'
                            ? "unknown option " + extra + " for " + verb
                        : help ? "no command " + extra + " to tell of"
                               : "unexpected argument " + extra + " after " + verb);
  }
  if (help) {
    out << helpText() << platform::bugReportLine();
    return EXIT_OK;
  }
  if (verb == "--version") {
    out << platform::versionLine("cardtool");
    return EXIT_OK;
  }
  if (!isCommand(verb)) {
    err << "cardtool: unknown command " << verb << "\n" << helpText();
    return EXIT_BAD_INPUT;
  }
  // COMMAND --help (or -h) among its options: that command's help, nothing done.
  for (size_t k = 1; k < args.size() && args[k] != "--"; ++k) {
    // Words after "--" are operands, so the search stops there and a file called --help can still
    // be named.
    if (args[k] == "--help" || args[k] == "-h") {
      out << helpText(verb);
      return EXIT_OK;
    }
  }
  // Standard input is read once: a second "-" would be read as empty.
  int fromInput = 0;
  for (size_t k = 1; k < args.size(); ++k) {
    const std::string& arg = args[k];
    // A "-" right after -o is the output and is not counted; the --name=- form is. So "pack - -o
    // -" counts 1 and passes, while "export - --characters=-" counts 2 and is refused. Starting k
    // at 1 keeps args[k - 1] in range.
    if ((arg == STANDARD_INPUT && args[k - 1] != "-o") ||
        (arg.rfind("--", 0) == 0 && arg.size() > 3 && arg.compare(arg.size() - 2, 2, "=-") == 0))
      ++fromInput;
  }
  if (fromInput > 1)
    return command.fail("- (standard input) can stand for one file only");
  // The runners get the arguments unparsed, verb included, and must be called before the option
  // sets below, which do not know their options.
  if (isImportCommand(verb))
    return runImportCommand(args, out, err);
  if (isMergeCommand(verb))
    return runMergeCommand(args, out, err);
  // The trainer's review logs are text: their own commands, and their own check.
  const size_t first = args.size() > 1 && args[1] == "--" ? 2 : 1;
  // For check just the argument right after the verb, or after "check --", is looked at. A check
  // that begins with an option such as --type is handled as a data file.
  if (isReviewCommand(verb) ||
      (verb == "check" && args.size() > first && isReviewLogName(args[first])))
    return runReviewCommand(args, out, err);
  // sort has no branch below, so its set stays empty: it takes no options.
  std::set<std::string> options;
  if (verb == "dump")
    options = {"--type", "-o", "--hanzi"};
  if (verb == "pack")
    options = {"-o"};
  if (verb == "check")
    options = {"--type"};
  if (verb == "export")
    options = {"--characters", "-o", "--hanzi"};
  CommandLine line;
  std::string error;
  if (!parseCommandLine(args, options, {}, line, error))
    return command.fail(error);
  // Every command writes only at its end, so running out of memory on the way
  // leaves every file as it was.
  try {
    return command.run(verb, line);
  } catch (const std::bad_alloc&) {
    return command.fail(verb + ": the file is too large to hold in memory; nothing written");
  }
}

}  // namespace

int runCardtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const int code = runCommand(args, out, err);
  // What was printed must have reached its place: a full disk or a closed
  // pipe behind standard output is a failure, never a quiet 0.
  errno = 0;
  // A write that failed earlier leaves the stream in a failed state, so it is noticed here as
  // well. The failure then replaces whatever code the command returned, even that of a check with
  // findings.
  if (!out.flush()) {
    // errno is copied at once, since building the message could change it. When it is still 0 no
    // reason is known, and the brackets are left out.
    const int why = errno;
    return failWrite(err, std::string("cannot write to standard output") +
                              (why != 0 ? std::string(" (") + std::strerror(why) + ")" : ""));
  }
  return code;
}

}  // namespace cardtool
