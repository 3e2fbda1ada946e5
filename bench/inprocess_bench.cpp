// The benchmarks that run the programs' own code in this process on the
// headless machine: FENDU's save into a file of thousands of records (beside
// an in-place quicksort that reads every record afresh from the file), and
// TIBREN's vocabulary loading as the character file grows. Pauses are virtual
// there, so the wall time measured around a call is the work alone.
//
//   bench_inprocess make-data DIR   the files the whole-program runs use
//   bench_inprocess make-save-file DIR   a big SHORT.FRM without the number 777
//   bench_inprocess save WORKDIR    saving at scale
//   bench_inprocess load WORKDIR    loading at scale
//   bench_inprocess layer WORKDIR   what the record layer costs under both
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_report.h"
#include "char_editor/character_storage.h"
#include "char_editor/fendu.h"
#include "common/screen.h"
#include "platform/backends/headless/headless.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "platform/storage/record_file.h"
#include "trainer/tibren.h"
#include "trainer/vocabulary.h"

namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr int SAVE_RUNS = 7;
constexpr int LOAD_RUNS = 31;
constexpr int SAVE_HIGHEST = 9999;
constexpr int SAVE_GAP = 5000;  // the number that is saved: absent, so it is appended
constexpr int OVERWRITTEN = 4000;

int16_t numberOf(const uint8_t* record) {
  return static_cast<int16_t>(static_cast<uint16_t>(record[0] | (record[1] << 8)));
}

// The numbers of a character file in file order.
std::vector<int> numbersIn(const std::vector<uint8_t>& bytes) {
  std::vector<int> numbers;
  for (size_t at = 0; at + common::CHARACTER_RECORD_SIZE <= bytes.size();
       at += common::CHARACTER_RECORD_SIZE)
    numbers.push_back(numberOf(bytes.data() + at));
  return numbers;
}

bool ascending(const std::vector<int>& numbers) {
  for (size_t i = 1; i < numbers.size(); ++i)
    if (numbers[i - 1] > numbers[i])
      return false;
  return true;
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what);
}

// A session set up as start-up leaves it, for calling a step directly.
void prepareSession(common::Session& session, common::ProgramId program,
                    const common::SettingsRecord& settings) {
  common::openGraphicsScreen();
  session.program = program;
  session.settings = settings;
  common::applyDisplaySettings(settings);
  platform::setViewport(0, 0, 319, 199, true);
  platform::getImage(1, 1, 8, 10, session.blankCell);
}

common::SettingsRecord fenduSettings() {
  common::SettingsRecord settings = common::defaultSettings(common::ProgramId::fendu);
  settings.characterForm = 'S';
  return settings;
}

// Runs one FENDU step in `dir` with these keys, on a fresh machine, and returns
// its wall time in ms; `virtualMs` gets the pauses it made.
double timeFenduStep(const fs::path& dir, const std::string& keys,
                     const std::function<void(char_editor::FenduState&)>& step,
                     const common::CharacterRecord& character, uint64_t& virtualMs) {
  fs::current_path(dir);
  platform::HeadlessMachine machine;
  char_editor::FenduState fendu;
  prepareSession(fendu.session, common::ProgramId::fendu, fenduSettings());
  fendu.currentCharacter = character;
  machine.addKeys(keys);
  const uint64_t before = machine.clockMs();
  const Clock::time_point start = Clock::now();
  try {
    step(fendu);
  } catch (const platform::ProgramEnd& end) {
    fail("the save ended the program with code " + std::to_string(end.code));
  }
  const Clock::time_point end = Clock::now();
  if (machine.keysLeft() != 0)
    fail("the save left keys unread");
  virtualMs = machine.clockMs() - before;
  return bench::millisBetween(start, end);
}

// The in-place quicksort on record positions 1..n (position p is record p - 1):
// each number compared is read afresh, as a whole record, from the file, and a
// swap writes both records back. Io gives readAt/writeAt on the open file.
template <typename Io>
class InPlaceQuicksort {
 public:
  explicit InPlaceQuicksort(Io& io) : io_(io) {}

  void quicksort(long left, long right) {
    long i = left;
    long j = right;
    const int16_t pivot = numberAt((left + right) / 2);
    do {
      while (numberAt(i) < pivot) ++i;
      while (numberAt(j) > pivot) --j;
      if (i <= j) {
        uint8_t a[common::CHARACTER_RECORD_SIZE];
        uint8_t b[common::CHARACTER_RECORD_SIZE];
        readRecord(i, a);
        readRecord(j, b);
        writeRecord(j, a);
        writeRecord(i, b);
        ++i;
        --j;
      }
    } while (i <= j);
    if (left < j)
      quicksort(left, j);
    if (i < right)
      quicksort(i, right);
  }

  long reads = 0;
  long writes = 0;

 private:
  int16_t numberAt(long position) {
    uint8_t record[common::CHARACTER_RECORD_SIZE];
    readRecord(position, record);
    return numberOf(record);
  }
  void readRecord(long position, uint8_t* record) {
    ++reads;
    if (!io_.readAt(position - 1, record))
      fail("quicksort: a read failed");
  }
  void writeRecord(long position, const uint8_t* record) {
    ++writes;
    if (!io_.writeAt(position - 1, record))
      fail("quicksort: a write failed");
  }
  Io& io_;
};

// Plain positioned reads and writes on the file itself; with `flush` each
// write is put on the disk before the sort goes on, as a record write that
// must survive a crash would be.
struct PlainIo {
  int fd = -1;
  bool flush = false;
  bool readAt(long index, uint8_t* record) {
    const off_t at = static_cast<off_t>(index) * common::CHARACTER_RECORD_SIZE;
    return ::pread(fd, record, common::CHARACTER_RECORD_SIZE, at) == common::CHARACTER_RECORD_SIZE;
  }
  bool writeAt(long index, const uint8_t* record) {
    const off_t at = static_cast<off_t>(index) * common::CHARACTER_RECORD_SIZE;
    return ::pwrite(fd, record, common::CHARACTER_RECORD_SIZE, at) ==
               common::CHARACTER_RECORD_SIZE &&
           (!flush || ::fdatasync(fd) == 0);
  }
};

// Sorts a copy of `bytes` in `file` in place; returns the wall time in ms.
double quicksortInPlace(const fs::path& file, const std::vector<uint8_t>& bytes, bool flush,
                        long& reads, long& writes) {
  bench::writeBytes(file.string(), bytes);
  PlainIo io;
  io.flush = flush;
  const Clock::time_point start = Clock::now();
  io.fd = ::open(file.c_str(), O_RDWR);
  if (io.fd < 0)
    fail("cannot open the quicksort copy");
  InPlaceQuicksort<PlainIo> sorter(io);
  sorter.quicksort(1, static_cast<long>(bytes.size()) / common::CHARACTER_RECORD_SIZE);
  ::close(io.fd);
  const double ms = bench::millisBetween(start, Clock::now());
  reads = sorter.reads;
  writes = sorter.writes;
  return ms;
}

void checkSortedWithSaved(const fs::path& file, long records) {
  const std::vector<int> numbers = numbersIn(bench::readBytes(file.string()));
  if (static_cast<long>(numbers.size()) != records || !ascending(numbers) ||
      numbers[SAVE_GAP] != SAVE_GAP)
    fail("the file is not the sorted file with the saved character: " + file.string());
}

int runSave(const fs::path& work) {
  const fs::path dir = work / "save";
  fs::create_directories(dir);
  const fs::path file = dir / bench::CHARACTER_FILE;
  const std::vector<uint8_t> base = bench::characterFileBytes(SAVE_HIGHEST, SAVE_GAP);
  const long baseRecords = static_cast<long>(base.size()) / common::CHARACTER_RECORD_SIZE;
  std::vector<uint8_t> appended = base;
  const auto saved = common::encodeCharacter(bench::benchCharacter(SAVE_GAP));
  appended.insert(appended.end(), saved.begin(), saved.end());
  std::fprintf(stderr, "save: %ld records, %zu bytes\n", baseRecords, base.size());

  // The whole save: the search, then the file with the new character, sorted.
  std::vector<double> saves;
  uint64_t savePauses = 0;
  for (int r = 0; r < SAVE_RUNS; ++r) {
    bench::writeBytes(file.string(), base);
    saves.push_back(timeFenduStep(dir, "", char_editor::saveCharacter,
                                  bench::benchCharacter(SAVE_GAP), savePauses));
    checkSortedWithSaved(file, baseRecords + 1);
  }
  // Saving a number that is there: the question, answered Y, and one record written.
  std::vector<double> overwrites;
  uint64_t ignored = 0;
  for (int r = 0; r < SAVE_RUNS; ++r) {
    bench::writeBytes(file.string(), base);
    common::CharacterRecord changed = bench::benchCharacter(OVERWRITTEN);
    changed.pinyin.assign("CHANGED ");
    overwrites.push_back(timeFenduStep(dir, "Y", char_editor::saveCharacter, changed, ignored));
    if (bench::readBytes(file.string()) == base)
      fail("the overwrite changed nothing");
  }

  // The in-place quicksort on the same appended file, with every write flushed
  // and with none flushed.
  long flushedReads = 0, flushedWrites = 0, plainReads = 0, plainWrites = 0;
  const double flushedMs = quicksortInPlace(file, appended, true, flushedReads, flushedWrites);
  checkSortedWithSaved(file, baseRecords + 1);
  const double plainMs = quicksortInPlace(file, appended, false, plainReads, plainWrites);
  checkSortedWithSaved(file, baseRecords + 1);
  fs::current_path(work);

  const double saveMedian = bench::median(saves);
  const std::string records = std::to_string(baseRecords);
  bench::row("3",
             "FENDU save, new number, " + records + "-record SHORT.FRM (pauses " +
                 std::to_string(savePauses) + " ms virtual, excluded)",
             bench::medianAndMax(saves, "ms"), "<= 50 ms", bench::verdict(saveMedian <= 50));
  bench::row("3", "FENDU save, number present, overwrite answered Y",
             bench::medianAndMax(overwrites, "ms"), "", "-");
  bench::row("3",
             "in-place quicksort, records read afresh, flushed writes (" +
                 std::to_string(flushedReads) + " reads, " + std::to_string(flushedWrites) +
                 " writes)",
             bench::format("%.1f ms", flushedMs), "", "-");
  bench::row("3", "  ratio quicksort / FENDU save", bench::format("%.0f x", flushedMs / saveMedian),
             "", "-");
  bench::row("3", "in-place quicksort, same, writes not flushed", bench::format("%.1f ms", plainMs),
             "", "-");
  bench::row("3", "  ratio unflushed quicksort / FENDU save",
             bench::format("%.1f x", plainMs / saveMedian), "", "-");
  return 0;
}

// TIBREN's load of the lesson and characters in the current folder, timed
// LOAD_RUNS times; each load must bring the screens and, in order, the
// characters wanted.
std::vector<double> timeLoads(const std::vector<int16_t>& wanted, int screens) {
  std::vector<double> loads;
  platform::HeadlessMachine machine;
  auto state = std::make_unique<trainer::TibrenState>();
  prepareSession(state->session, common::ProgramId::tibren, bench::benchSettings('C', 'E', 500));
  for (int r = 0; r < LOAD_RUNS; ++r) {
    bool loaded = false;
    const Clock::time_point start = Clock::now();
    try {
      trainer::loadVocabulary(*state, loaded);
    } catch (const platform::ProgramEnd& end) {
      fail("loading ended the program with code " + std::to_string(end.code));
    }
    loads.push_back(bench::millisBetween(start, Clock::now()));
    if (!loaded || state->screenCount != screens)
      fail("the lesson did not load");
    for (size_t i = 1; i <= wanted.size(); ++i) {
      if (state->characterTable[i].dictionaryNumber != wanted[i - 1])
        fail("character slot " + std::to_string(i) + " was not loaded");
    }
  }
  return loads;
}

int runLoad(const fs::path& work) {
  const int sizes[] = {1000, 5000, 9999};
  for (int records : sizes) {
    const fs::path dir = work / ("load-" + std::to_string(records));
    fs::create_directories(dir);
    const int highest = records - 1;  // the header record and 1..highest
    bench::writeBytes((dir / bench::CHARACTER_FILE).string(), bench::characterFileBytes(highest));
    bench::writeBytes((dir / bench::LESSON_FILE).string(), bench::lessonFileBytes(highest));
    fs::current_path(dir);

    const std::vector<double> loads =
        timeLoads(bench::lessonNumbers(highest), bench::LESSON_SCREENS);
    fs::current_path(work);
    const std::string measure =
        "TIBREN load, 69 screens, 189 characters, " + std::to_string(records) + "-record SHORT.FRM";
    if (records == 9999) {
      bench::row("4", measure, bench::medianAndMax(loads, "ms", "%.3f"), "<= 5 ms",
                 bench::verdict(bench::median(loads) <= 5));
    } else {
      bench::row("4", measure, bench::medianAndMax(loads, "ms", "%.3f"), "", "-");
    }
  }
  return 0;
}

// What the loads and saves above are made of: the record layer's sequential
// reading, the bare positioned reads under it, one read of the whole file, and
// the durable rewrite of a whole character file.
int runLayer(const fs::path& work) {
  const fs::path dir = work / "layer";
  fs::create_directories(dir);
  fs::current_path(dir);
  const std::vector<uint8_t> bytes = bench::characterFileBytes(9998);
  const long records = static_cast<long>(bytes.size()) / common::CHARACTER_RECORD_SIZE;
  bench::writeBytes(bench::CHARACTER_FILE, bytes);
  std::vector<double> layer, bare, whole, rewrites;
  uint8_t record[common::CHARACTER_RECORD_SIZE];
  std::vector<uint8_t> all(bytes.size());
  std::vector<std::vector<uint8_t>> copy;
  for (long i = 0; i < records; ++i)
    copy.emplace_back(bytes.begin() + i * common::CHARACTER_RECORD_SIZE,
                      bytes.begin() + (i + 1) * common::CHARACTER_RECORD_SIZE);
  for (int r = 0; r < SAVE_RUNS; ++r) {
    Clock::time_point start = Clock::now();
    platform::RecordFile file;
    if (file.open(bench::CHARACTER_FILE, common::CHARACTER_RECORD_SIZE) != platform::IO_OK)
      fail("cannot open the layer file");
    long n = 0;
    while (!file.atEnd()) {
      if (file.readNext(record) != platform::IO_OK)
        fail("a layer read failed");
      ++n;
    }
    file.close();
    layer.push_back(bench::millisBetween(start, Clock::now()));
    if (n != records)
      fail("the layer read too few records");

    start = Clock::now();
    const int fd = ::open(bench::CHARACTER_FILE, O_RDONLY);
    for (long i = 0; i < records; ++i)
      if (::pread(fd, record, sizeof record, i * static_cast<off_t>(sizeof record)) !=
          static_cast<ssize_t>(sizeof record))
        fail("a bare read failed");
    ::close(fd);
    bare.push_back(bench::millisBetween(start, Clock::now()));

    start = Clock::now();
    const int wholeFd = ::open(bench::CHARACTER_FILE, O_RDONLY);
    if (::pread(wholeFd, all.data(), all.size(), 0) != static_cast<ssize_t>(all.size()))
      fail("the whole read failed");
    ::close(wholeFd);
    whole.push_back(bench::millisBetween(start, Clock::now()));

    start = Clock::now();
    if (platform::rewriteFile(bench::CHARACTER_FILE, common::CHARACTER_RECORD_SIZE, copy) !=
        platform::IO_OK)
      fail("the rewrite failed");
    rewrites.push_back(bench::millisBetween(start, Clock::now()));
  }
  fs::current_path(work);
  const std::string n = std::to_string(records);
  bench::row("3,4", "  record layer: " + n + " records read one by one",
             bench::medianAndMax(layer, "ms"), "", "-");
  bench::row("3,4", "  bare positioned reads of the same records", bench::medianAndMax(bare, "ms"),
             "", "-");
  bench::row("3,4", "  the same file in one read", bench::medianAndMax(whole, "ms", "%.3f"), "",
             "-");
  bench::row("3", "  record layer: durable rewrite of " + n + " records",
             bench::medianAndMax(rewrites, "ms"), "", "-");
  return 0;
}

int makeData(const fs::path& dir) {
  fs::create_directories(dir);
  const int highest = 9998;  // 9,999 records with the header
  bench::writeBytes((dir / bench::CHARACTER_FILE).string(), bench::characterFileBytes(highest));
  bench::writeBytes((dir / bench::LESSON_FILE).string(), bench::lessonFileBytes(highest));
  // Characters given and characters to select, at the slow speed: the test that
  // draws the most, hours of pauses.
  bench::writeBytes((dir / common::SETTINGS_FILE_NAME).string(),
                    bench::settingsFileBytes(bench::benchSettings('C', 'C', 1000)));
  return 0;
}

// SHORT.FRM of 9,999 records without the number 777, for FENDU to save 777
// into as a whole program (a number of three digits and Enter).
int makeSaveFile(const fs::path& dir) {
  fs::create_directories(dir);
  bench::writeBytes((dir / bench::CHARACTER_FILE).string(),
                    bench::characterFileBytes(SAVE_HIGHEST, 777));
  return 0;
}

}  // namespace

// TIBREN's load from a character file made by `cardtool import`: a lesson of
// 188 of its characters spread over the whole file, the last of them its
// highest number, so that the one pass reads the file to its end.
int runLoadImported(const fs::path& work, const fs::path& imported) {
  const std::vector<uint8_t> file = bench::readBytes(imported.string());
  std::vector<int16_t> numbers;
  for (size_t at = common::CHARACTER_RECORD_SIZE; at + common::CHARACTER_RECORD_SIZE <= file.size();
       at += common::CHARACTER_RECORD_SIZE)
    numbers.push_back(common::decodeCharacter(file.data() + at).dictionaryNumber);
  constexpr size_t WANTED = 188;
  if (numbers.size() < WANTED)
    fail(imported.string() + ": fewer characters than a lesson uses");
  std::vector<int16_t> wanted;
  for (size_t k = 1; k <= WANTED; ++k) wanted.push_back(numbers[k * numbers.size() / WANTED - 1]);
  std::vector<uint8_t> lesson;
  auto append = [&](const common::LessonScreen& screen) {
    const auto bytes = common::encodeLessonScreen(screen);
    lesson.insert(lesson.end(), bytes.begin(), bytes.end());
  };
  append(common::headerLessonScreen());
  for (size_t screenIndex = 0; screenIndex < WANTED / 4; ++screenIndex) {
    common::LessonScreen screen;
    common::clearLessonScreen(screen);
    screen.screenNumber = static_cast<int16_t>(screenIndex + 1);
    for (size_t slot = 0; slot < 4; ++slot)
      screen.characterNumber[0][slot] = wanted[4 * screenIndex + slot];
    append(screen);
  }
  const fs::path dir = work / "load-imported";
  fs::create_directories(dir);
  bench::writeBytes((dir / bench::CHARACTER_FILE).string(), file);
  bench::writeBytes((dir / bench::LESSON_FILE).string(), lesson);
  fs::current_path(dir);
  const std::vector<double> loads = timeLoads(wanted, static_cast<int>(WANTED / 4));
  fs::current_path(work);
  bench::row("8",
             "TIBREN load, 47 screens, 188 characters, imported " +
                 std::to_string(numbers.size() + 1) + "-record SHORT.FRM",
             bench::medianAndMax(loads, "ms", "%.3f"), "<= 5 ms",
             bench::verdict(bench::median(loads) <= 5));
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "load-imported") {
    try {
      const fs::path dir = fs::absolute(argv[2]);
      const fs::path imported = fs::absolute(argv[3]);
      fs::create_directories(dir);
      fs::current_path(dir);
      return runLoadImported(dir, imported);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench_inprocess load-imported: %s\n", e.what());
      return 1;
    }
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: %s make-data DIR | make-save-file DIR | save WORKDIR | load WORKDIR | "
                 "layer WORKDIR | load-imported WORKDIR SHORT.FRM\n",
                 argv[0]);
    return 2;
  }
  const std::string command = argv[1];
  try {
    const fs::path dir = fs::absolute(argv[2]);
    if (command == "make-data")
      return makeData(dir);
    if (command == "make-save-file")
      return makeSaveFile(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    if (command == "save")
      return runSave(dir);
    if (command == "load")
      return runLoad(dir);
    if (command == "layer")
      return runLayer(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_inprocess %s: %s\n", command.c_str(), e.what());
    return 1;
  }
  std::fprintf(stderr, "bench_inprocess: unknown command %s\n", command.c_str());
  return 2;
}
