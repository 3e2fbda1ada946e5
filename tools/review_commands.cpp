/*
 * Runs the commands on review logs: stats prints tables and draws plots, merge-log writes one log
 * from several, and any other verb that reaches runReviewCommand is run as a check of a single
 * log. parseLine turns the arguments into one ReviewLine, which is all a command sees of the
 * command line. Each log named is widened by filesOfLog to the devices' files beside it. merge-log
 * and check gather lines in a LogReading, ordered after the last file, while stats works on a
 * LogMemory that may come through a checkpoint.
 */
#include "tools/review_commands.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <tuple>

#include "common/lesson_file.h"
#include "common/review_checkpoint.h"
#include "common/review_plan.h"
#include "common/review_statistics.h"
#include "platform/storage/output_file.h"
#include "platform/storage/record_file.h"
#include "platform/storage/text_log.h"
#include "platform/wall_clock.h"
#include "tools/command_line.h"
#include "tools/conflict_merge.h"
#include "tools/data_file.h"
#include "tools/exit_codes.h"
#include "tools/review_plots.h"

namespace cardtool {

namespace {

// One record serves every verb: a field whose option the verb does not allow keeps the default
// given here.
struct ReviewLine {
  std::vector<std::string> logs;
  std::string lesson;
  std::string output;
  // A path without its ending: stats adds ".png" and ".svg", so "out/x" becomes out/x.png and
  // out/x.svg.
  std::string plots = "review-stats";
  // Held here for the plots and copied by parseLine into parameters.desiredRetention for the
  // scheduler; the two must stay equal.
  double retention = 0.9;
  int64_t now_ms = 0;
  bool removeCopies = false;
  int dayStartHour = 4;  // --day-starts: the learner's day, local time
  int leechLapses = 8;   // --leech-after
  common::ScheduleParameters parameters =
      common::defaultScheduleParameters();  // --retention, steps
};

// Milliseconds since 1970, the same scale as --now fills in, so either can set now_ms.
int64_t systemNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Needs args[0] to be the verb. On false, error holds the message and line may be half filled, so
// the caller must not go on to use it.
bool parseLine(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
               ReviewLine& line, std::string& error) {
  // Set before the options are read, so that --now, handled last, can replace it.
  line.now_ms = systemNow();
  CommandLine read;
  const std::set<std::string> flags =
      args[0] == "merge-log" ? std::set<std::string>{"--remove-copies"} : std::set<std::string>{};
  if (!parseCommandLine(args, {allowed.begin(), allowed.end()}, flags, read, error))
    return false;
  line.removeCopies = read.flags.count("--remove-copies") > 0;
  line.logs = read.operands;
  line.lesson = read.value("--lesson");
  line.output = read.value("-o");
  line.plots = read.value("--plots", line.plots);
  if (read.values.count("--retention")) {
    const std::string value = read.values.at("--retention");
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so "0.9x" leaves end at the x and is
    // refused. Empty text needs its own test, because end then already stands at the closing zero.
    line.retention = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || line.retention < 0.7 || line.retention > 0.99) {
      error = "--retention needs a number 0.70..0.99: " + value;
      return false;
    }
  }
  // Each tuple holds an option, its largest value and the field it fills. An hour of 23 is taken
  // and 24 refused; an option not given leaves the field's default.
  for (const auto& [option, most, value] : {std::tuple{"--day-starts", 23, &line.dayStartHour},
                                            std::tuple{"--leech-after", 99, &line.leechLapses}}) {
    if (!read.values.count(option))
      continue;
    const std::string text = read.values.at(option);
    char* end = nullptr;
    // A number too large for long comes back as the largest long, which is above the limit and so
    // refused. What passes is at most 99 and fits the int below.
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < 0 || number > most) {
      error = std::string(option) + " needs a whole number from 0 to " + std::to_string(most) +
              ": " + text;
      return false;
    }
    *value = static_cast<int>(number);
  }
  // Has to follow the reading of --retention. Without that option it puts this record's 0.9 over
  // whatever the scheduler's defaults hold.
  line.parameters.desiredRetention = line.retention;
  // The pointers lead into line.parameters, so parseSteps fills the scheduler's own lists; an
  // option not given keeps the default steps.
  for (const auto& [option, steps] :
       {std::pair{"--learning-steps", &line.parameters.learningSteps_min},
        std::pair{"--relearning-steps", &line.parameters.relearningSteps_min}})
    if (read.values.count(option) && !common::parseSteps(read.values.at(option), *steps)) {
      error = common::stepsRefusal(option, read.values.at(option));
      return false;
    }
  if (read.values.count("--now") &&
      !platform::parseClockStart(read.values.at("--now"), line.now_ms)) {
    error = "--now needs a UTC time such as 2026-01-05T09:00:00Z: " + read.values.at("--now");
    return false;
  }
  return true;
}

// Only exactly 1 takes the singular: "1 answer", but "0 answers" and "2 answers".
std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The files that are the log `name`: itself and the devices' own files
// beside it (TIBREN --device); itself may be missing when those are there.
std::vector<std::string> filesOfLog(const std::string& name) {
  // Standard input has no place in a directory, so no device files are looked for.
  if (name == "-")
    return {name};
  std::vector<std::string> files = platform::filesBeside(name, common::isDeviceLogOf);
  std::error_code missing;
  // With no device files the name stays in the list even if nothing is there, so that the later
  // read fails and names it. With device files a missing log is left out. The error code argument
  // keeps exists from throwing.
  if (files.empty() || std::filesystem::exists(name, missing))
    files.insert(files.begin(), name);
  return files;
}

// Nothing is dropped here: a log named twice puts its files in the list twice.
std::vector<std::string> filesOfLogs(const std::vector<std::string>& names) {
  std::vector<std::string> files;
  for (const std::string& name : names)
    for (std::string& file : filesOfLog(name)) files.push_back(std::move(file));
  return files;
}

// Reads the files named; false with the message of the first that cannot be read.
bool readLogs(const std::vector<std::string>& names, int64_t now, common::LogReading& reading,
              std::string& error) {
  for (const std::string& name : names) {
    std::string text;
    const platform::IoResult result = readWholeText(name, text);
    if (result != platform::IO_OK) {
      error = cannotRead(name, result);
      return false;
    }
    // One call for each name, in the order given: check uses bad.file as an index into the list it
    // passed, so joining or skipping files here would blame the wrong one.
    common::readReviewLog(text, now, reading);
  }
  // Waits for the last file, since its entries may belong between those of an earlier one.
  common::orderEntries(reading);
  return true;
}

// What was skipped, for the table and for check: "" when nothing was.
template <typename Counts>  // a LogReading or a LogMemory
std::string skipped(const Counts& r) {
  std::string text;
  // Joins only the counts that are not zero: torn 1 and junk 2 give "1 torn last line, 2
  // unreadable lines". Lines from the future are told of here although they are kept.
  const auto add = [&](int n, const char* one, const char* many) {
    if (n == 0)
      return;
    text += (text.empty() ? "" : ", ") + plural(n, one, many);
  };
  add(r.torn, "torn last line", "torn last lines");
  add(r.junk, "unreadable line", "unreadable lines");
  add(r.future, "line more than a day ahead (kept)", "lines more than a day ahead (kept)");
  return text;
}

// The lesson's screens as cards, asked the way the log's latest answer was.
bool lessonCards(const std::string& lesson, const common::LogMemory& log,
                 std::vector<std::string>& cards, std::string& error) {
  std::vector<uint8_t> bytes;
  const platform::IoResult result = readWholeFile(lesson, bytes);
  if (result != platform::IO_OK) {
    error = cannotRead(lesson, result);
    return false;
  }
  // A file of three records gives cards from records 1 and 2. An incomplete record at the end is
  // passed over, and a file with the header alone gives no cards and no error.
  const size_t size = common::LESSON_SCREEN_SIZE;
  // A log without answers has no last way of asking, shown by a zero character; C and E then take
  // its place, since a card's key depends on both letters.
  const char given = log.lastGiven ? log.lastGiven : 'C';
  const char select = log.lastSelect ? log.lastSelect : 'E';
  // Record 0 is the header.
  for (size_t at = size; at + size <= bytes.size(); at += size) {
    const common::LessonScreen screen = common::decodeLessonScreen(bytes.data() + at);
    cards.push_back(common::cardKey(screen, given, select));
  }
  return true;
}

// The date of a day's number.
std::string day(int64_t number) {
  // The product is the start of that day in UTC, so it must be formatted as UTC: a local format
  // could show the day before.
  return platform::formatUtcDate(number * common::MS_PER_DAY);
}

// Aligns to the right: "42" at width 7 gets five spaces before it. Longer text is never cut; it
// pushes the rest of its row along.
std::string padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The logs named as one memory. A log alone is read through its checkpoint
// when one is there and stands for it (none is written: stats only reads).
// Logs of one lesson (by their lines) are copies: read as one, by union.
// Logs of several lessons: each card's key after its lesson's name and "/".
struct StatsLogs {
  common::LogMemory memory;
  // Counts different lessons, not logs; stats refuses --lesson when it is above 1.
  size_t lessons = 0;
  std::string error;  // the first log that could not be read, and why
};
// Works in two passes. The first reads each log by itself to learn its lesson; the second replays
// together all files of a lesson that several logs share, because finished memories of copies
// cannot show which answers they have in common. On a failure error is set and the memory is not
// to be used.
StatsLogs readStatsLogs(const ReviewLine& line) {
  StatsLogs result;
  // Built from the same parameters that readLogFilesMemory gets, so a replay and a checkpoint
  // reading schedule alike.
  const common::Scheduler scheduler(line.parameters);
  std::string standardInput;  // read once, met perhaps twice
  bool standardInputRead = false;
  const auto readText = [&](const std::string& name, std::string& text) {
    platform::IoResult read = platform::IO_OK;
    if (name != STANDARD_INPUT) {
      read = readWholeText(name, text);
    } else {
      // The stream can be read only once, but the first pass and a later replay may both want its
      // text, so it is kept.
      if (!standardInputRead)
        read = readWholeText(name, standardInput);
      standardInputRead = true;
      text = standardInput;
    }
    if (read != platform::IO_OK)
      result.error = cannotRead(name, read);
    return read == platform::IO_OK;
  };
  const auto wholeReplay = [&](const std::vector<std::string>& names, common::LogMemory& log) {
    // Starts from an empty reading and sets log only after every file was read, replacing what it
    // held before.
    common::LogReading reading;
    for (const std::string& name : names) {
      std::string text;
      if (!readText(name, text))
        return false;
      common::readReviewLog(text, line.now_ms, reading);
    }
    common::orderEntries(reading);
    log = common::memoryOfLog(reading, scheduler);
    return true;
  };
  std::vector<std::string> lessons;  // in the order first met
  std::map<std::string, std::vector<std::string>> files;
  std::map<std::string, int> named;
  std::map<std::string, common::LogMemory> logs;
  for (const std::string& name : line.logs) {
    // The log and the devices' own files beside it, through its checkpoint.
    const std::vector<std::string> own = filesOfLog(name);
    common::LogMemory log;
    if (name == STANDARD_INPUT) {
      if (!wholeReplay(own, log))
        return result;
    } else {
      common::LogFileMemory read = common::readLogFilesMemory(
          own, name, line.now_ms, line.parameters, common::CheckpointWrite::no);
      if (read.result != platform::IO_OK) {
        // The file that failed may be a device's own file and not the name given, so the message
        // uses read.unread.
        result.error = cannotRead(read.unread, read.result);
        return result;
      }
      log = std::move(read.memory);
    }
    // A log without answers tells no lesson, so its file name stands in. Two different empty logs
    // are thus not taken for copies of each other.
    const std::string lesson = log.answers ? log.lastLesson : name;
    if (!files.count(lesson))
      lessons.push_back(lesson);
    files[lesson].insert(files[lesson].end(), own.begin(), own.end());
    // Counts logs named, not files: one log with two device files counts 1 and keeps the memory
    // from the first pass.
    ++named[lesson];
    // A second log of the same lesson overwrites the first one's memory. Nothing is lost, because
    // the count is then 2 and the replay below rebuilds it from all the files collected.
    logs[lesson] = std::move(log);
  }
  result.lessons = lessons.size();
  for (const std::string& lesson : lessons) {
    if (named[lesson] > 1 && !wholeReplay(files[lesson], logs[lesson]))
      return result;
    // With one lesson the keys stay bare, as lessonCards makes them. With several, the prefix
    // keeps equal keys of different lessons apart.
    if (lessons.size() == 1)
      result.memory = std::move(logs[lesson]);
    else
      common::addLessonMemory(result.memory, lesson + "/", std::move(logs[lesson]));
  }
  return result;
}

int stats(const ReviewLine& line, std::ostream& out, std::ostream& err) {
  if (line.logs.empty())
    return fail(err, "stats takes one or more review logs");
  // Includes the devices' files, so that the plots are kept from being written over those too.
  const std::vector<std::string> inputs = filesOfLogs(line.logs);
  StatsLogs logs = readStatsLogs(line);
  if (!logs.error.empty())
    return fail(err, logs.error);
  const common::LogMemory& memory = logs.memory;
  std::vector<std::string> cards;
  std::string error;
  // Keys of several lessons carry a prefix that the bare keys of one lesson file would not match.
  if (!line.lesson.empty() && logs.lessons > 1)
    return fail(err, "--lesson goes with the logs of one lesson; these are of " +
                         std::to_string(logs.lessons));
  if (!line.lesson.empty() && !lessonCards(line.lesson, memory, cards, error))
    return fail(err, error);
  const common::ReviewStatistics s = common::reviewStatistics(
      memory, line.now_ms, cards, {{line.dayStartHour, true}, line.leechLapses});

  out << plural(static_cast<int>(memory.answers), "answer", "answers");
  const std::string left = skipped(memory);
  if (!left.empty())
    out << "; skipped: " << left;
  if (memory.backwards)
    out << "; " << plural(memory.backwards, "line", "lines") << " from a clock set back, counted";
  if (memory.undone)
    out << "; " << plural(memory.undone, "answer", "answers") << " taken back";
  out << "\n";
  out << "cards: new " << s.fresh << ", learning " << s.learning << ", review " << s.review
      << ", relearning " << s.relearning << "\n";
  if (!s.leeches.empty()) {
    out << "leeches (forgotten " << line.leechLapses << " times or more):";
    for (const std::string& key : s.leeches) out << " " << key;
    out << "\n";
  }
  out << "\n";
  out << "day         answers  in review  recalled  true retention\n";
  // Rows run from the oldest day to today: the last d, STATISTICS_DAYS - 1, takes nothing off
  // todayNumber.
  for (int d = 0; d < common::STATISTICS_DAYS; ++d) {
    const int asked = s.reviewAnswersPerDay[d];
    // Stays a dash on a day without review answers, which also avoids dividing by zero. It is as
    // wide as the number format: 9 recalled of 10 gives "   0.900", eight characters too.
    char retention[16] = "       -";
    if (asked > 0)
      std::snprintf(retention, sizeof retention, "%8.3f",
                    static_cast<double>(s.reviewPassedPerDay[d]) / asked);
    out << day(s.todayNumber - (common::STATISTICS_DAYS - 1 - d)) << "  "
        << padded(std::to_string(s.answersPerDay[d]), 7) << "  " << padded(std::to_string(asked), 9)
        << "  " << padded(std::to_string(s.reviewPassedPerDay[d]), 8) << "  "
        << padded(retention, 14) << "\n";
  }
  out << "\nday         due\n";
  for (int d = 0; d < common::DUE_DAYS; ++d) {
    out << day(s.todayNumber + d) << "  " << padded(std::to_string(s.duePerDay[d]), 4)
        << (d == 0 ? "  (with the overdue)" : "") << "\n";
  }
  // The tables are already printed at this point, so a failing exit code can follow a full report.
  const std::string png = line.plots + ".png";
  const std::string svg = line.plots + ".svg";
  for (const std::string& log : inputs) {
    if (sameFile(png, log) || sameFile(svg, log))
      return fail(err, log + ": is an input file; it is not written over");
  }
  // Both names are tested before either is written, so a refusal of the SVG does not leave a new
  // PNG behind.
  for (const std::string& plot : {png, svg})
    if (const std::string why = platform::outputRefusal(plot, inputs); !why.empty())
      return fail(err, why);
  if (!writeStatisticsPng(s, line.retention, png, inputs, error))
    return failWrite(err, error);
  const std::string text = statisticsSvg(s, line.retention);
  if (!platform::writeOutputFile(svg, std::vector<uint8_t>(text.begin(), text.end()), error,
                                 inputs))
    return failWrite(err, error);
  out << "\nplots: " << png << ", " << svg << "\n";
  return EXIT_OK;
}

// Takes three forms: one log without -o is folded with its copies, several without -o are refused,
// and with -o any number of logs is merged into that output.
int mergeLog(const ReviewLine& line, std::ostream& out, std::ostream& err) {
  if (line.logs.empty())
    return fail(err, "merge-log takes one or more review logs");
  // One log without -o: its conflict copies folded into it.
  if (line.output.empty() && line.logs.size() == 1)
    return foldLogCopies(line.logs[0], line.removeCopies, out, err);
  if (line.output.empty())
    return fail(err, "merge-log needs the log to write: -o LOG");
  // Reached only with -o, since both cases without it have returned above.
  if (line.removeCopies)
    return fail(err, "--remove-copies goes with one log and no -o");
  const std::vector<std::string> inputs = filesOfLogs(line.logs);
  for (const std::string& log : inputs) {
    if (sameFile(line.output, log))
      return fail(err, line.output + ": is an input file; it is not written over");
  }
  common::LogReading reading;
  std::string error;
  // All inputs are read before the output is touched, so an unreadable log leaves an existing
  // output file as it was.
  if (!readLogs(inputs, line.now_ms, reading, error))
    return fail(err, error);
  const std::string text = common::mergedLogText(reading);
  const bool toOutput = line.output == "-";
  if (toOutput) {
    out << text;
  } else {
    if (const std::string why = platform::outputRefusal(line.output, inputs); !why.empty())
      return fail(err, why);
    if (!platform::writeOutputFile(line.output, std::vector<uint8_t>(text.begin(), text.end()),
                                   error, inputs))
      return failWrite(err, error);
  }
  // With the log on standard output, what was done goes with the messages.
  std::ostream& report = toOutput ? err : out;
  // The number of logs is that of the names given; device files read along with them are not
  // counted.
  report << (toOutput ? "standard output" : line.output) << ": "
         << plural(static_cast<int>(reading.entries.size()), "answer", "answers") << " from "
         << plural(static_cast<int>(line.logs.size()), "log", "logs") << ", "
         << plural(reading.duplicates, "line", "lines") << " met twice";
  const std::string left = skipped(reading);
  if (!left.empty())
    report << "; skipped: " << left;
  report << "\n";
  return EXIT_OK;
}

// Collects all findings before printing, and returns EXIT_FINDINGS if there is at least one, even
// when it concerns lines that are kept. A log that cannot be read is a failure, not a finding.
int check(const ReviewLine& line, std::ostream& out, std::ostream& err) {
  if (line.logs.size() != 1)
    return fail(err, "check takes one file");
  const std::string& name = line.logs[0];
  const std::vector<std::string> files = filesOfLog(name);
  common::LogReading reading;
  std::string error;
  if (!readLogs(files, line.now_ms, reading, error))
    return fail(err, error);
  std::vector<std::string> findings;
  // Each line that is not used, by its number and why (and its file when it
  // is one of the devices' own).
  for (const common::BadLine& bad : reading.bad) {
    const std::string& file = files[static_cast<size_t>(bad.file)];
    findings.push_back(
        "line " + std::to_string(bad.line) +
        (file != name ? " of " + std::filesystem::path(file).filename().string() : std::string()) +
        ": " + bad.why);
  }
  // The list of bad lines can be shorter than their count: 120 unusable with 100 listed adds "and
  // 20 lines more not used".
  const int unlisted = reading.unusable() - static_cast<int>(reading.bad.size());
  if (unlisted > 0)
    findings.push_back("and " + plural(unlisted, "line", "lines") + " more not used");
  if (reading.backwards)
    findings.push_back(plural(reading.backwards, "line is", "lines are") +
                       " from a clock set back (kept: each counts as given no earlier than "
                       "its card's answer before it)");
  if (reading.duplicates)
    findings.push_back(plural(reading.duplicates, "line stands", "lines stand") + " twice");
  // The lesson beside the log: answers to screens it no longer has, or has changed.
  const std::string suffix = common::REVIEW_LOG_SUFFIX;
  // Lowered only to compare the ending; the lesson's name is cut from the original, since case may
  // matter to the file system. The name must be longer than the suffix, or no lesson name would
  // remain.
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() > suffix.size() && lower.substr(lower.size() - suffix.size()) == suffix) {
    const std::string lesson = name.substr(0, name.size() - suffix.size());
    std::vector<uint8_t> bytes;
    // A lesson that cannot be read is no finding: the comparison is simply left out.
    if (readWholeFile(lesson, bytes) == platform::IO_OK) {
      // The log may hold answers asked in other ways than its latest, so each screen is entered
      // under all nine pairs of letters. With one pair only, answers asked in another way would
      // look stale.
      std::set<std::string> known;
      for (char given : {'C', 'R', 'E'})
        for (char select : {'C', 'R', 'E'})
          for (size_t at = common::LESSON_SCREEN_SIZE;
               at + common::LESSON_SCREEN_SIZE <= bytes.size(); at += common::LESSON_SCREEN_SIZE)
            known.insert(
                common::cardKey(common::decodeLessonScreen(bytes.data() + at), given, select));
      // A set, so that a card with many answers is counted once.
      std::set<std::string> stale;
      for (const common::ReviewEntry& e : reading.entries)
        if (!known.count(e.card))
          stale.insert(e.card);
      if (!stale.empty())
        findings.push_back(plural(static_cast<int>(stale.size()), "card is", "cards are") +
                           " no longer in " + lesson +
                           " (a screen removed or changed); answers to them count for nothing");
    }
  }
  for (const std::string& finding : findings) out << name << ": " << finding << "\n";
  if (!findings.empty())
    return EXIT_FINDINGS;
  out << name << ": review log of "
      << plural(static_cast<int>(reading.entries.size()), "answer", "answers") << ", no findings\n";
  return EXIT_OK;
}

}  // namespace

// The check is not among these verbs, though runReviewCommand runs it for anything that is not one
// of the two.
bool isReviewCommand(const std::string& verb) {
  return verb == "stats" || verb == "merge-log";
}

// Ignores case and wants something before the ending: "A.TSV" is accepted, ".tsv" alone is not.
bool isReviewLogName(const std::string& name) {
  if (name.size() <= 4)
    return false;
  std::string end = name.substr(name.size() - 4);
  // tolower is undefined for negative values, which a plain char can have in UTF-8 names; hence
  // the cast to unsigned char.
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".tsv";
}

// args must not be empty, as its first element is the verb. The allowed options are chosen before
// parsing, so scheduling options are accepted for stats alone.
int runReviewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string& verb = args[0];
  std::vector<std::string> allowed;
  if (verb == "stats")
    allowed = {"--lesson",         "--retention",       "--now",
               "--plots",          "--day-starts",      "--leech-after",
               "--learning-steps", "--relearning-steps"};
  else if (verb == "merge-log")
    allowed = {"-o", "--now"};
  else
    allowed = {"--now"};
  ReviewLine line;
  std::string error;
  if (!parseLine(args, allowed, line, error))
    return fail(err, error);
  if (verb == "stats")
    return stats(line, out, err);
  if (verb == "merge-log")
    return mergeLog(line, out, err);
  return check(line, out, err);
}

}  // namespace cardtool
