#include "tools/import_commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>

#include "common/character_file.h"
#include "common/conflict_copies.h"
#include "common/settings.h"
#include "platform/storage/output_file.h"
#include "platform/storage/record_file.h"
#include "tools/character_import.h"
#include "tools/character_sheet.h"
#include "tools/character_table.h"
#include "tools/command_line.h"
#include "tools/components.h"
#include "tools/data_file.h"
#include "tools/exit_codes.h"
#include "tools/lookup.h"
#include "tools/word_lessons.h"

namespace cardtool {

namespace {

const std::set<std::string> SOURCE_OPTIONS = {"--data", "--strokes", "--dictionary", "--frequency",
                                              "--word-frequency"};

// --data fills in the sources from one folder and the single options then override it, so --data D
// --strokes S takes the strokes from S and the rest from D. In the reverse order sourcesUnder
// would overwrite the single options.
bool sourcesOf(const CommandLine& options, ImportSources& sources, std::string& error) {
  if (options.values.count("--data")) {
    sources = sourcesUnder(options.values.at("--data"));
  }
  for (const auto& [name, field] : {std::pair{"--strokes", &sources.strokeFolder},
                                    {"--dictionary", &sources.dictionaryFile},
                                    {"--frequency", &sources.frequencyFile},
                                    {"--word-frequency", &sources.wordFrequencyFile}}) {
    if (options.values.count(name))
      *field = options.values.at(name);
  }
  // The word frequency file is not asked for here, so a run without one goes on.
  if (sources.strokeFolder.empty() || sources.dictionaryFile.empty() ||
      sources.frequencyFile.empty()) {
    error = "the data are needed: --data FOLDER, or --strokes, --dictionary and --frequency";
    return false;
  }
  return true;
}

std::string fixed(double value, int decimals) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string mergeLine(const std::string& name, const MergeCounts& counts) {
  return name + ": " + std::to_string(counts.added) + " characters added, " +
         std::to_string(counts.replaced) + " replaced, " + std::to_string(counts.kept) +
         " already there and kept\n";
}

// The characters' parts, where the sources have the decomposition data (as
// --data does): read before anything is written, so that a damaged file
// leaves every file as it was. `have` false without them.
bool partsOfSources(const ImportSources& sources, PartsTable& parts, bool& have,
                    std::string& error) {
  have = false;
  for (const std::string* file : {&sources.decompositionFile, &sources.radicalFile}) {
    std::error_code failed;
    if (file->empty() || !std::filesystem::exists(*file, failed))
      return true;
  }
  have = readPartsTable(sources.decompositionFile, sources.radicalFile, parts, error);
  return have;
}

// An empty folder, or one that is not the stroke data's, would make files of
// headers alone.
bool hasStrokeFiles(const CharacterData& data, std::string& error) {
  if (!data.withStrokes.empty())
    return true;
  error = data.strokeFolder +
          ": no stroke files in it (one CHARACTER.json a character, as hanzi-writer-data has "
          "them); nothing written";
  return false;
}

// What an import tells: how far the drawings lie from the medians, and which
// characters did not come out well or not at all.
class ImportReport {
 public:
  // When the short and the long form are the same character they count as one drawing, so the long
  // one is measured only when it differs. A missing long form is listed in missingLong_, and when
  // its file is at fault also in badLongFiles_ with the reason.
  void add(const ImportedCharacter& c) {
    note(c.number, c.shortForm, c.shortFit);
    if (c.hasLong && c.longForm != c.shortForm)
      note(c.number, c.longForm, c.longFit);
    if (!c.hasLong)
      missingLong_.push_back(std::to_string(c.number) + " " + c.longForm);
    if (!c.hasLong && isFileFault(c.longWhy))
      badLongFiles_.push_back(std::to_string(c.number) + " " + c.longForm + ": " + c.longWhy);
    if (!c.hasReading)
      noReading_.push_back(std::to_string(c.number) + " " + c.shortForm);
  }
  // A number without a drawing: counted by its reason, or listed when its
  // stroke file is at fault.
  void notImported(int number, const std::string& character, const std::string& why) {
    if (isFileFault(why))
      badFiles_.push_back(std::to_string(number) + " " + character + ": " + why);
    else
      ++notImported_[why];
  }
  size_t badFiles() const { return badFiles_.size(); }
  std::string summary() const {
    std::ostringstream out;
    out << "drawings: " << drawings_ << " (short forms and the long forms that differ)\n";
    out << "distance of the drawings from their medians, both ways, in grid units:";
    const char* labels[] = {"<= 0.5", "0.5-0.75", "0.75-1", "1-1.5", "> 1.5"};
    for (int k = 0; k < 5; ++k) out << "  " << labels[k] << ": " << buckets_[k];
    out << "\n";
    // The first three buckets end at 0.5, 0.75 and 1, so their sum counts the distances up to 1;
    // the drawings in the other two are the ones listed as far.
    const int within = buckets_[0] + buckets_[1] + buckets_[2];
    // With no drawings the share is given as 100, to avoid dividing by zero; 3 of 4 gives 75.00.
    out << "within 1 grid unit: " << within << " of " << drawings_ << " ("
        << fixed(drawings_ == 0 ? 100.0 : 100.0 * within / drawings_, 2) << " %); farthest "
        << fixed(farthest_, 2) << ", median to lines at most " << fixed(medianToLines_, 2)
        << ", lines to median at most " << fixed(linesToMedian_, 2) << "\n";
    out << "stroke ends at most " << fixed(endGap_, 2) << " from the ends of their medians\n";
    out << "simplified to fit in 40 lines: " << simplified_ << "\n";
    out << "farther than 1 grid unit (kept with their best 40-line drawing): " << farOnes_.size()
        << "\n";
    for (const std::string& line : farOnes_) out << "  " << line << "\n";
    out << "without all their strokes (more strokes than lines): " << cut_.size() << "\n";
    for (const std::string& line : cut_) out << "  " << line << "\n";
    out << "long form without stroke data (not in LONG.FRM): " << missingLong_.size() << "\n";
    out << "left out, their stroke files unreadable or not stroke files: " << badFiles_.size()
        << "\n";
    for (const std::string& line : badFiles_) out << "  " << line << "\n";
    out << "long forms left out of LONG.FRM, their stroke files unreadable or not stroke "
           "files: "
        << badLongFiles_.size() << "\n";
    for (const std::string& line : badLongFiles_) out << "  " << line << "\n";
    out << "no reading in the dictionary (romanization left blank): " << noReading_.size() << "\n";
    for (const auto& [why, count] : notImported_)
      out << "numbers not imported, " << why << ": " << count << "\n";
    return out.str();
  }
  const std::string& details() const { return details_; }

 private:
  // Takes one drawing into the totals: its bucket, the largest value so far of each measure, and a
  // line of text. The line goes into the details, and for a far or a cut drawing also into the
  // list that the summary repeats.
  void note(int number, const std::string& character, const LineFit& fit) {
    ++drawings_;
    const double d = fit.largestDistance;
    // An upper bound belongs to its bucket: 0.75 falls in the second, 0.8 in the third and 1.6 in
    // the last. The bounds must stay in step with the labels in summary.
    ++buckets_[d <= 0.5 ? 0 : d <= 0.75 ? 1 : d <= 1 ? 2 : d <= 1.5 ? 3 : 4];
    farthest_ = std::max(farthest_, d);
    medianToLines_ = std::max(medianToLines_, fit.medianToLines);
    linesToMedian_ = std::max(linesToMedian_, fit.linesToMedian);
    endGap_ = std::max(endGap_, fit.endGap);
    if (fit.linesWanted > common::STROKE_LINE_COUNT)
      ++simplified_;
    const std::string line =
        std::to_string(number) + " " + character + " distance " + fixed(d, 2) +
        " (median to lines " + fixed(fit.medianToLines, 2) + ", lines to median " +
        fixed(fit.linesToMedian, 2) + ") lines " + std::to_string(fit.lineCount) + " of " +
        std::to_string(fit.linesWanted) + " tolerance " + fixed(fit.tolerance, 3);
    // The same bound as the third bucket, so this list and the count within 1 grid unit add up to
    // all the drawings.
    if (d > 1)
      farOnes_.push_back(line);
    if (!fit.allStrokes)
      cut_.push_back(line);
    details_ += line + "\n";
  }

  int drawings_ = 0;
  int buckets_[5] = {};
  double farthest_ = 0, medianToLines_ = 0, linesToMedian_ = 0, endGap_ = 0;
  int simplified_ = 0;
  // The reasons that name no file: the data have no drawing for the number.
  static bool isFileFault(const std::string& why) {
    // The reasons are told apart by their exact wording: if the text of either changed where it is
    // made, those numbers would be listed as faulty files rather than counted. An empty reason is
    // no fault.
    return !why.empty() && why != "no stroke data" && why != "no character has this number";
  }

  std::vector<std::string> farOnes_, cut_, missingLong_, noReading_, badFiles_, badLongFiles_;
  std::map<std::string, int> notImported_;
  std::string details_;
};

// The locks of the folders of the files a command reads and then writes, held
// from its first reading of them to its last write, so that no program's save
// falls between (a character FENDU saved meanwhile was lost by the rewrite, a
// lesson MELDOR made meanwhile replaced).
using FolderLocks = std::vector<std::unique_ptr<platform::FolderLock>>;

// --device NAME, when given, names a device; false with the message if not.
bool deviceIsName(const CommandLine& options, std::string& error) {
  std::string device;
  return !options.values.count("--device") ||
         common::takeDeviceName(options.values.at("--device"), device, error);
}

// Takes a lock for each file name in turn and stops at the first refusal. The locks go into the
// caller's vector, which must therefore live until the last write; those taken before a refusal
// stay in it until the caller lets it go.
bool lockFolders(const std::vector<std::string>& names, FolderLocks& locks, std::string& error) {
  for (const std::string& name : names) {
    locks.push_back(std::make_unique<platform::FolderLock>());
    const platform::IoResult locked = locks.back()->take(name, platform::LockKind::exclusive);
    if (locked != platform::IO_OK) {
      error = name + ": cannot write it now (" + ioMessage(locked) + "); nothing written";
      return false;
    }
  }
  return true;
}

class ImportCommand : public ToolCommand {
 public:
  using ToolCommand::ToolCommand;

  int importAll(const std::vector<std::string>& args) {
    CommandLine options;
    std::string error;
    std::set<std::string> valued = SOURCE_OPTIONS;
    valued.insert({"--short", "--long", "--report", "--hanzi", "--device"});
    if (!parseCommandLine(args, valued, {"--replace"}, options, error) ||
        !deviceIsName(options, error))
      return fail(error);
    if (!options.operands.empty())
      return fail("import takes no file operands (the sources are options)");
    ImportSources sources;
    CharacterData data;
    PartsTable parts;
    bool haveParts = false;
    if (!sourcesOf(options, sources, error) || !loadCharacterData(sources, data, error) ||
        !hasStrokeFiles(data, error) || !partsOfSources(sources, parts, haveParts, error))
      return fail(error);
    std::vector<int> numbers;
    for (int number = 1; number <= LAST_IMPORTED_NUMBER; ++number)
      if (pairOf(data, number) != nullptr)
        numbers.push_back(number);
    std::vector<ImportedCharacter> characters;
    std::vector<std::string> why;
    importCharacters(data, numbers, characters, why);
    ImportReport report;
    std::vector<common::CharacterRecord> shortRecords, longRecords;
    for (size_t i = 0; i < numbers.size(); ++i) {
      if (!why[i].empty()) {
        report.notImported(numbers[i], characters[i].shortForm, why[i]);
        continue;
      }
      report.add(characters[i]);
      shortRecords.push_back(characters[i].shortRecord);
      if (characters[i].hasLong)
        longRecords.push_back(characters[i].longRecord);
    }
    if (shortRecords.empty()) {
      out_ << report.summary();
      return fail(data.strokeFolder +
                  ": no character could be drawn from its stroke files; nothing written");
    }
    FolderLocks locks;
    if (!lockFolders({options.value("--short", "SHORT.FRM"), options.value("--long", "LONG.FRM")},
                     locks, error))
      return failWrite(error);
    std::vector<MergedFile> files;
    if (!prepareFiles(options, shortRecords, longRecords, options.flags.count("--replace") != 0,
                      files, error))
      return fail(error);
    return writeFiles(options, data, shortRecords, files, report, haveParts ? &parts : nullptr);
  }

  // The characters that a word list's lessons use, both forms of each.
  struct LessonCharacters {
    std::vector<common::CharacterRecord> shortRecords, longRecords;
    ImportReport report;
  };

  // The plan of the lessons from --name and --seed; a message when one is wrong.
  static std::string lessonPlanOf(const CommandLine& options, LessonPlan& plan) {
    plan.name = options.value("--name", "");
    const std::string seed = options.value("--seed", "1");
    if (seed.empty() || seed.size() > 9 ||
        !std::all_of(seed.begin(), seed.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return "--seed takes a whole number, not " + seed;
    plan.seed = std::stoul(seed);
    if (!validLessonName(plan.name))
      return "--name takes five letters of the author's name and the series letter "
             "(for example FOREIB), not \"" +
             plan.name + "\"";
    return {};
  }

  // The lesson files of the set that are there already, as one list of names.
  static std::string lessonFilesThere(const LessonSet& lessons, size_t& count) {
    std::string names;
    count = 0;
    for (const LessonFile& lesson : lessons.files) {
      std::vector<uint8_t> bytes;
      if (readWholeFile(lesson.fileName, bytes) != platform::IO_FILE_NOT_FOUND) {
        names += (names.empty() ? "" : ", ") + lesson.fileName;
        ++count;
      }
    }
    return names;
  }

  // Every character of the lessons drawn, both forms; false with the message
  // of the first that cannot be.
  static bool charactersOfLessons(const CharacterData& data, const LessonSet& lessons,
                                  LessonCharacters& found, std::string& error) {
    std::vector<ImportedCharacter> characters;
    std::vector<std::string> why;
    importCharacters(data, lessons.characterNumbers, characters, why);
    for (size_t i = 0; i < characters.size(); ++i) {
      if (!why[i].empty() || !characters[i].hasLong) {
        error = "character " + std::to_string(lessons.characterNumbers[i]) + ": " +
                (why[i].empty() ? "no long form" : why[i]);
        return false;
      }
      found.report.add(characters[i]);
      found.shortRecords.push_back(characters[i].shortRecord);
      found.longRecords.push_back(characters[i].longRecord);
    }
    return true;
  }

  // Each lesson file whole, behind its header record, with a line saying it.
  int writeLessonFiles(const LessonSet& lessons) {
    for (const LessonFile& lesson : lessons.files) {
      std::vector<std::vector<uint8_t>> records;
      const auto header = common::encodeLessonScreen(common::headerLessonScreen());
      records.emplace_back(header.begin(), header.end());
      for (const common::LessonScreen& screen : lesson.screens) {
        const auto bytes = common::encodeLessonScreen(screen);
        records.emplace_back(bytes.begin(), bytes.end());
      }
      const platform::IoResult written =
          platform::rewriteFile(lesson.fileName, common::LESSON_SCREEN_SIZE, records);
      if (written != platform::IO_OK)
        return failWrite(cannotWrite(lesson.fileName, written));
      out_ << lesson.fileName << ": " << lesson.screens.size() << " screens, "
           << lesson.characterCount << " characters, " << lesson.screensOfOneLength
           << " with alternatives of the word's length";
      if (lesson.screensLeftOut > 0)
        out_ << " (" << lesson.screensLeftOut << (lesson.screensLeftOut == 1 ? " word" : " words")
             << " left out: a sound this method cannot spell or longer than 15 letters)";
      out_ << "\n";
    }
    return EXIT_OK;
  }

  int words(const std::vector<std::string>& args) {
    CommandLine options;
    std::string error;
    std::set<std::string> valued = SOURCE_OPTIONS;
    valued.insert({"--short", "--long", "--name", "--seed", "--hanzi", "--device"});
    if (!parseCommandLine(args, valued, {"--replace", "--ready"}, options, error) ||
        !deviceIsName(options, error))
      return fail(error);
    if (options.operands.size() != 1)
      return fail("words takes one word list");
    LessonPlan plan;
    if (const std::string wrong = lessonPlanOf(options, plan); !wrong.empty())
      return fail(wrong);
    const std::string& listName = options.operands[0];
    // Only a regular file (a pipe would hold the command up for ever), or
    // standard input; by the name as it is on disk, letter case matched as
    // for the data files.
    std::string list;
    const platform::IoResult read = readWholeText(listName, list);
    if (read != platform::IO_OK)
      return fail(cannotRead(listName, read));
    ImportSources sources;
    CharacterData data;
    PartsTable parts;
    bool haveParts = false;
    if (!sourcesOf(options, sources, error) || !loadCharacterData(sources, data, error) ||
        !hasStrokeFiles(data, error) || !partsOfSources(sources, parts, haveParts, error))
      return fail(error);
    indexWords(data.dictionary);
    LessonSet lessons;
    if (!makeLessons(list, data, plan, lessons, error))
      return fail(listName + ": " + error);
    std::vector<std::string> toWrite = {options.value("--short", "SHORT.FRM"),
                                        options.value("--long", "LONG.FRM")};
    for (const LessonFile& lesson : lessons.files) toWrite.push_back(lesson.fileName);
    FolderLocks locks;
    if (!lockFolders(toWrite, locks, error))
      return failWrite(error);
    // A lesson file that is there may hold the user's own edits: replaced only
    // when asked to, and then nothing is written before every name is checked.
    if (!options.flags.count("--replace")) {
      size_t count = 0;
      const std::string there = lessonFilesThere(lessons, count);
      if (count > 0)
        return fail(there + (count == 1 ? " is" : " are") +
                    " there already; nothing written (--replace writes over lesson files)");
    }
    for (const LeftOut& word : lessons.leftOut)
      out_ << listName << ": line " << word.line << ": " << word.word
           << " left out: " << word.reason << "\n";
    LessonCharacters found;
    if (!charactersOfLessons(data, lessons, found, error))
      return fail(error);
    // The character files are checked before any lesson is written, so that
    // a damaged one leaves no lessons without their characters. Here
    // --replace is about the lesson files: the records that are there are kept.
    std::vector<MergedFile> files;
    if (!prepareFiles(options, found.shortRecords, found.longRecords, false, files, error))
      return fail(error);
    if (const int code = writeLessonFiles(lessons); code != EXIT_OK)
      return code;
    const int written = writeFiles(options, data, found.shortRecords, files, found.report,
                                   haveParts ? &parts : nullptr);
    if (written != EXIT_OK || !options.flags.count("--ready"))
      return written;
    return makeReady(lessons.files.front().fileName);
  }

  // The commonest words of the data as a word list for words, in frequency order.
  int commonest(const std::vector<std::string>& args) {
    CommandLine options;
    std::string error;
    std::set<std::string> valued = SOURCE_OPTIONS;
    valued.insert("-o");
    if (!parseCommandLine(args, valued, {}, options, error))
      return fail(error);
    if (options.operands.size() != 1)
      return fail("commonest takes the number of words");
    const std::string& given = options.operands[0];
    if (given.empty() || given.size() > 5 ||
        !std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoul(given) == 0)
      return fail("commonest takes a number of words from 1 to 99999, not " + given);
    ImportSources sources;
    CharacterData data;
    if (!sourcesOf(options, sources, error))
      return fail(error);
    if (sources.wordFrequencyFile.empty())
      return fail("commonest needs the word frequencies: --data FOLDER or --word-frequency FILE");
    if (!loadCharacterData(sources, data, error) || !hasStrokeFiles(data, error))
      return fail(error);
    indexWords(data.dictionary);
    const std::vector<std::string> words = commonestWords(data, std::stoul(given));
    std::string text;
    for (const std::string& word : words) text += word + "\n";
    const std::string output = options.value("-o", "-");
    if (output == "-") {
      out_ << text;
      return EXIT_OK;
    }
    if (!platform::writeOutputFile(output, std::vector<uint8_t>(text.begin(), text.end()), error))
      return failWrite(error);
    out_ << output << ": " << words.size() << " words\n";
    return EXIT_OK;
  }

  // Words looked up in the dictionary through its index (made when missing,
  // damaged or from other data), each operand a query; --add appends the best
  // entry of each to a word list, or with --pick the entries of one query
  // chosen by their places in the output.
  int lookup(const std::vector<std::string>& args) {
    CommandLine options;
    std::string error;
    std::set<std::string> valued = SOURCE_OPTIONS;
    valued.insert({"--index", "--add", "--most", "--pick"});
    if (!parseCommandLine(args, valued, {}, options, error))
      return fail(error);
    if (options.operands.empty())
      return fail("lookup takes the words to look up (characters, PinYin or English)");
    std::vector<int> picked;
    if (options.values.count("--pick")) {
      if (!options.values.count("--add") || options.operands.size() != 1)
        return fail("--pick chooses entries of one TEXT for --add LIST");
      if (!parseNumberList(options.values.at("--pick"), picked, error))
        return fail("--pick: " + error);
    }
    const std::string mostText = options.value("--most", "10");
    if (mostText.empty() || mostText.size() > 3 ||
        !std::all_of(mostText.begin(), mostText.end(),
                     [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(mostText) == 0)
      return fail("--most takes a number of entries from 1 to 999, not " + mostText);
    ImportSources sources;
    if (!sourcesOf(options, sources, error))
      return fail(error);
    if (sources.wordFrequencyFile.empty() || sources.decompositionFile.empty() ||
        sources.radicalFile.empty())
      return fail(
          "lookup needs the hanzi package's word frequencies and decompositions: --data FOLDER");
    const std::string indexName = options.value("--index", defaultLookupIndex());
    if (indexName.empty())
      return fail("no cache folder for the lookup index (set HOME, or give --index FILE)");
    const std::string stamp = dataStamp(sources);
    LookupIndex index;
    std::string why;
    const IndexState state = readLookupIndex(indexName, stamp, index, why);
    if (state != IndexState::fine) {
      if (const int made = makeLookupIndex(sources, indexName, stamp, why, index); made != EXIT_OK)
        return made;
    }
    const size_t most = std::stoul(mostText);
    bool allFound = true;
    std::vector<LookupEntry> chosen;
    for (const std::string& query : options.operands) {
      LookupResult result = lookUp(index, query, most);
      if (result.damaged) {
        // A damaged line: the index made again, and the query asked again.
        if (const int made =
                makeLookupIndex(sources, indexName, stamp, "a line of it is damaged", index);
            made != EXIT_OK)
          return made;
        result = lookUp(index, query, most);
      }
      if (options.operands.size() > 1)
        out_ << query << ":\n";
      for (const LookupEntry& entry : result.entries)
        out_ << (options.operands.size() > 1 ? "  " : "") << entryLine(entry) << "\n";
      if (result.entries.empty()) {
        err_ << "cardtool: " << result.why << "\n";
        allFound = false;
      } else if (picked.empty()) {
        chosen.push_back(result.entries.front());
      }
      for (int place : picked) {
        if (place < 1 || static_cast<size_t>(place) > result.entries.size())
          return fail("--pick " + std::to_string(place) + ": the lookup of " + query + " gave " +
                      std::to_string(result.entries.size()) + " entries; nothing added");
        chosen.push_back(result.entries[static_cast<size_t>(place) - 1]);
      }
    }
    if (options.values.count("--add")) {
      const int added = addToList(options.values.at("--add"), chosen);
      if (added != EXIT_OK)
        return added;
    }
    return allFound ? EXIT_OK : EXIT_BAD_INPUT;
  }

  int sheet(const std::vector<std::string>& args) {
    CommandLine options;
    std::string error;
    if (!parseCommandLine(args, {"-o", "--numbers"}, {}, options, error))
      return fail(error);
    if (options.operands.size() != 1)
      return fail("sheet takes one character file");
    if (!options.values.count("-o"))
      return fail("sheet needs the start of the page names: -o PREFIX");
    std::vector<uint8_t> bytes;
    const std::string& name = options.operands[0];
    const platform::IoResult result = readWholeFile(name, bytes);
    if (result != platform::IO_OK)
      return fail(cannotRead(name, result));
    std::vector<int> numbers;
    if (options.values.count("--numbers") &&
        !parseNumberList(options.values.at("--numbers"), numbers, error))
      return fail("--numbers: " + error);
    // A number that the file lacks would only be drawn as the missing-character cross.
    std::set<int> inFile;
    const size_t size = common::CHARACTER_RECORD_SIZE;
    for (size_t at = size; at + size <= bytes.size(); at += size)
      inFile.insert(common::characterNumber(common::RecordBytes(
          bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size))));
    std::vector<int> missing;
    for (int number : numbers)
      if (!inFile.count(number))
        missing.push_back(number);
    if (!missing.empty()) {
      std::string list;
      for (size_t k = 0; k < missing.size() && k < 10; ++k)
        list += (k == 0 ? "" : ", ") + std::to_string(missing[k]);
      if (missing.size() > 10)
        list += " and " + std::to_string(missing.size() - 10) + " more";
      return fail(name + ": no character numbered " + list + " in it; nothing drawn");
    }
    // Each page a whole new file, never over the character file or through a
    // link; with -o - the pages go to standard output one after the other.
    const std::string prefix = options.values.at("-o");
    const bool toOutput = prefix == "-";
    bool refused = false;
    const PageWriter write = [&](const std::string& page, const std::vector<uint8_t>& png,
                                 std::string& why) {
      if (toOutput) {
        out_.write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        if (!out_)
          why = "cannot write to standard output";
        return static_cast<bool>(out_);
      }
      why = platform::outputRefusal(page, {name});
      refused = !why.empty();
      return !refused && platform::writeOutputFile(page, png, why, {name});
    };
    std::vector<std::string> pages;
    if (!drawSheets(bytes, numbers, toOutput ? "sheet" : prefix, write, pages, error))
      return refused ? fail(error) : failWrite(error);
    if (!toOutput)
      for (const std::string& page : pages) out_ << page << "\n";
    return EXIT_OK;
  }

 private:
  // Where the lookup index is kept when --index does not say: the user's
  // cache folder.
  static std::string defaultLookupIndex() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
      return std::string(cache) + "/flashcards/lookup-index.txt";
    if (const char* home = std::getenv("HOME"); home && *home)
      return std::string(home) + "/.cache/flashcards/lookup-index.txt";
    return "";
  }

  // The lookup index made from the whole data (once: a lookup reads only the
  // index), written beside its place and renamed; `index` then reads the new one.
  int makeLookupIndex(const ImportSources& sources, const std::string& indexName,
                      const std::string& stamp, const std::string& why, LookupIndex& index) {
    err_ << "cardtool: the lookup index " << indexName << ": " << why << "; making it\n";
    std::string error;
    CharacterData data;
    PartsTable parts;
    if (!loadCharacterData(sources, data, error) ||
        !readPartsTable(sources.decompositionFile, sources.radicalFile, parts, error))
      return fail(error);
    settleRadicals(parts, sources.strokeFolder,
                   std::vector<std::string>(data.withStrokes.begin(), data.withStrokes.end()));
    indexWords(data.dictionary);
    std::string text = lookupIndexText(data, parts, stamp);
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::path(indexName).parent_path();
    if (!folder.empty())
      std::filesystem::create_directories(folder, failed);
    if (!platform::writeOutputFile(indexName, std::vector<uint8_t>(text.begin(), text.end()),
                                   error))
      return failWrite(error);
    std::string wrong;
    if (parseLookupIndex(std::move(text), stamp, index, wrong) != IndexState::fine)
      return fail(indexName + ": " + wrong);
    return EXIT_OK;
  }

  // Appends the entries to a word list as words reads it (characters, PinYin
  // with tone digits, meaning), each once: the list written whole, beside and
  // renamed.
  int addToList(const std::string& name, const std::vector<LookupEntry>& entries) {
    std::vector<uint8_t> bytes;
    const platform::IoResult read = readWholeFile(name, bytes);
    if (read != platform::IO_OK && read != platform::IO_FILE_NOT_FOUND)
      return fail(cannotRead(name, read));
    std::string text(bytes.begin(), bytes.end());
    if (!validUtf8(text))
      return fail(name + ": not UTF-8 text; nothing added");
    // A word and its PinYin as the list writes them, blanks left out.
    auto key = [](const std::string& word, const std::string& pinyin) {
      std::string letters;
      for (char c : pinyin)
        if (c != ' ')
          letters += c;
      return std::pair{trimmed(word), letters};
    };
    std::set<std::pair<std::string, std::string>> there;
    for (const std::string& line : linesOf(text)) {
      const std::vector<std::string> fields = splitOn(line, '\t');
      there.insert(key(fields[0], fields.size() > 1 ? fields[1] : ""));
    }
    if (!text.empty() && text.back() != '\n')
      text += '\n';
    int added = 0;
    for (const LookupEntry& entry : entries) {
      const auto line = key(entry.simplified, entry.pinyinDigits);
      if (!there.insert(line).second)
        continue;
      text += line.first + "\t" + line.second + "\t" + entry.meaning + "\n";  // ni3hao3
      ++added;
    }
    std::string error;
    if (!platform::writeOutputFile(name, std::vector<uint8_t>(text.begin(), text.end()), error))
      return failWrite(error);
    out_ << name << ": " << added << (added == 1 ? " word" : " words") << " added, "
         << entries.size() - static_cast<size_t>(added) << " there already\n";
    return EXIT_OK;
  }

  // ZUZO.SHU names the first lesson, as TIBREN's vocabulary dialog would
  // write it; a missing file is made with TIBREN's defaults first.
  int makeReady(const std::string& lessonFile) {
    const std::string name = common::SETTINGS_FILE_NAME;
    std::vector<uint8_t> bytes;
    const platform::IoResult result = readWholeFile(name, bytes);
    common::SettingsRecord settings = common::defaultSettings(common::ProgramId::tibren);
    if (result == platform::IO_OK) {
      if (bytes.size() != common::SETTINGS_RECORD_SIZE)
        return fail(name + ": not one settings record of " +
                    std::to_string(common::SETTINGS_RECORD_SIZE) +
                    " bytes; left as it is (cardtool check tells more)");
      settings = common::decodeSettings(bytes.data());
    } else if (result != platform::IO_FILE_NOT_FOUND) {
      return fail(name + ": cannot read it (" + ioMessage(result) + ")");
    }
    settings.lessonFile.assign(lessonFile);
    const auto record = common::encodeSettings(settings);
    const platform::IoResult written =
        writeWholeFile(name, std::vector<uint8_t>(record.begin(), record.end()));
    if (written != platform::IO_OK)
      return failWrite(cannotWrite(name, written));
    out_ << name << ": lesson file " << lessonFile
         << (result == platform::IO_FILE_NOT_FOUND ? " (a new settings file)" : "") << "\n";
    return EXIT_OK;
  }

  // SHORT.FRM and LONG.FRM with the records merged in, both read and checked
  // before either is written: a damaged LONG.FRM leaves SHORT.FRM as it was too.
  bool prepareFiles(const CommandLine& options,
                    const std::vector<common::CharacterRecord>& shortRecords,
                    const std::vector<common::CharacterRecord>& longRecords, bool replace,
                    std::vector<MergedFile>& files, std::string& error) {
    files.assign(2, MergedFile{});
    if (!mergedCharacterFile(options.value("--short", "SHORT.FRM"), shortRecords, replace, files[0],
                             error) ||
        !mergedCharacterFile(options.value("--long", "LONG.FRM"), longRecords, replace, files[1],
                             error))
      return false;
    if (sameFile(files[0].name, files[1].name)) {
      error = files[0].name + " and " + files[1].name +
              " are the same file: short and long forms go into two; nothing written";
      return false;
    }
    // With --device the characters of the files' conflict copies and of the
    // devices' own files that a file lacks go in too, as FENDU's saves bring
    // them in (a sync tool may drop one of two copies of one name).
    if (options.values.count("--device"))
      for (MergedFile& file : files) {
        const std::vector<common::CopyRecords> copies =
            common::copiesBeside(file.name, common::CHARACTER_RECORD_SIZE);
        if (!copies.empty())
          file.records = common::mergeByNumber(file.records, copies, true).records;
      }
    return true;
  }

  // With --device: the records each file took from this command also go into
  // the device's own file beside it (SHORT.device-NAME.FRM), which no other
  // device writes and which the saves and cardtool merge fold in: read, the
  // records of those numbers set, written whole, under the folder's lock the
  // command holds.
  int keepInDevicesFiles(const std::string& device, const std::vector<MergedFile>& files) {
    for (const MergedFile& file : files) {
      if (file.own.empty())
        continue;
      MergedFile kept;
      std::string error;
      if (!mergedCharacterFile(common::deviceFileName(file.name, device), file.own, true, kept,
                               error) ||
          !writeMergedFiles({kept}, error))
        return failWrite(error + "; " + file.name + " is written");
    }
    return EXIT_OK;
  }

  int writeFiles(const CommandLine& options, const CharacterData& data,
                 const std::vector<common::CharacterRecord>& shortRecords,
                 const std::vector<MergedFile>& files, const ImportReport& report,
                 PartsTable* parts) {
    std::string error;
    if (!writeMergedFiles(files, error))
      return failWrite(error);
    for (const MergedFile& file : files) out_ << mergeLine(file.name, file.counts);
    const std::string device = options.value("--device", "");
    if (!device.empty())
      if (const int kept = keepInDevicesFiles(device, files); kept != EXIT_OK)
        return kept;
    CharacterTable table;
    for (const common::CharacterRecord& record : shortRecords) {
      const NumberedPair* pair = pairOf(data, record.dictionaryNumber);
      if (pair != nullptr)
        table[record.dictionaryNumber] = {pair->shortForm, pair->longForm};
    }
    const std::string tableName =
        options.value("--hanzi", characterTableBeside(options.value("--short", "SHORT.FRM")));
    if (!mergeIntoCharacterTable(tableName, table, error, device))
      return failWrite(error);
    out_ << tableName << ": the characters of " << table.size() << " numbers\n";
    if (parts != nullptr) {
      // Beside HANZI.TXT, in a table of its own (HANZI.TXT stays as its readers read it).
      std::vector<std::string> forms;
      for (const auto& [number, pair] : table) {
        forms.push_back(pair.first);
        forms.push_back(pair.second);
      }
      settleRadicals(*parts, data.strokeFolder, forms);
      const ComponentsTable rows = componentRows(table, *parts);
      const std::string componentsName = componentsTableBeside(tableName);
      if (!mergeIntoComponentsTable(componentsName, rows, error, device))
        return failWrite(error);
      size_t characters = 0;
      for (const auto& [number, numberRows] : rows) characters += numberRows.size();
      out_ << componentsName << ": the parts of " << characters << " characters\n";
      const std::string linesName = componentLinesBeside(tableName);
      const common::ComponentDrawings drawings = componentDrawings(rows, data.strokeFolder);
      if (!mergeIntoComponentLines(linesName, drawings, error, device))
        return failWrite(error);
      out_ << linesName << ": the lines of " << drawings.size() << " components and radicals\n";
    }
    out_ << report.summary();
    if (options.values.count("--report")) {
      const std::string& text = report.details();
      const platform::IoResult written = writeWholeFile(
          options.values.at("--report"), std::vector<uint8_t>(text.begin(), text.end()));
      if (written != platform::IO_OK)
        return failWrite(cannotWrite(options.values.at("--report"), written));
    }
    return EXIT_OK;
  }
};

}  // namespace

bool isImportCommand(const std::string& verb) {
  return verb == "import" || verb == "words" || verb == "sheet" || verb == "commonest" ||
         verb == "lookup";
}

int runImportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ImportCommand command(out, err);
  if (args[0] == "import")
    return command.importAll(args);
  if (args[0] == "words")
    return command.words(args);
  if (args[0] == "commonest")
    return command.commonest(args);
  if (args[0] == "lookup")
    return command.lookup(args);
  return command.sheet(args);
}

}  // namespace cardtool
