/*
 * Turns stroke, dictionary and frequency data into character records and merges such records into
 * a character file. loadCharacterData must come first: it fills the CharacterData that
 * importCharacters and pairOf then only read. importCharacters reads the stroke texts on one
 * thread, then has workers parse them, fit lines to the medians and build the short and long
 * records. Merging is separate: mergedCharacterFile builds the new content in memory and keeps the
 * old bytes, and writeMergedFiles uses those bytes to undo earlier writes when a later one fails.
 */
#include "tools/character_import.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <system_error>
#include <thread>

#include "platform/storage/record_file.h"
#include "tools/data_file.h"

namespace cardtool {

namespace {

// `text` changes only on success and `error` only on failure. importCharacters ignores the result
// and relies on that: a non-empty error is what marks the text as unread.
bool readText(const std::string& name, std::string& text, std::string& error) {
  std::vector<uint8_t> bytes;
  const platform::IoResult result = readWholeFile(name, bytes);
  if (result != platform::IO_OK) {
    error = cannotRead(name, result);
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  return true;
}

// Fields not set here keep what newCharacter gave them. The number fits the cast as long as it
// came through pairOf, as it does in importOne.
common::CharacterRecord recordOf(int number, const NumberedPair& pair, const LineFit& fit) {
  common::CharacterRecord record = common::newCharacter();
  record.dictionaryNumber = static_cast<int16_t>(number);
  if (pair.known) {
    const SoundOfSyllable sound = soundOfSyllable(pair.reading);
    record.pinyin.assign(padded(sound.letters, 8));
    record.toneNumber = static_cast<uint8_t>(sound.toneNumber);
    record.tonePlace = static_cast<uint8_t>(sound.tonePlace);
  } else {
    // Without a known reading the pinyin is eight blanks, and both tone fields stay as
    // newCharacter left them.
    record.pinyin.assign(std::string(8, ' '));
  }
  record.lines = fit.lines;
  return record;
}

}  // namespace

// The range is checked before the cast, since a negative number would become a huge index. An
// empty short form marks a number without a character. The pointer leads into `data`, so it holds
// only while the numbering is unchanged.
const NumberedPair* pairOf(const CharacterData& data, int number) {
  if (number < 1 || number > LAST_IMPORTED_NUMBER)
    return nullptr;
  const NumberedPair& pair = data.numbering.pairs[static_cast<size_t>(number)];
  return pair.shortForm.empty() ? nullptr : &pair;
}

// The width counts bytes, not characters: "ma" at width 8 gets six blanks, and ten letters lose
// the last two.
std::string padded(const std::string& letters, size_t width) {
  return letters.size() >= width ? letters.substr(0, width)
                                 : letters + std::string(width - letters.size(), ' ');
}

ImportSources sourcesUnder(const std::string& folder) {
  // These fill ImportSources by position, so their order must follow the order of its members.
  return {folder + "/hanzi-writer-data",
          folder + "/hanzi/lib/data/cedict_ts.u8.js",
          folder + "/hanzi/lib/data/frequencyjunda.txt.js",
          folder + "/hanzi/lib/data/leidenfreqdata.txt.js",
          folder + "/hanzi/lib/data/cjk-decomp.txt.js",
          folder + "/hanzi/lib/data/radicalListWithMeaning.js"};
}

// The dictionary is read first because both the word lookup and the numbering need its entries. A
// failure part way leaves `data` partly filled, so it is of use only after true.
bool loadCharacterData(const ImportSources& sources, CharacterData& data, std::string& error) {
  data = {};
  data.strokeFolder = sources.strokeFolder;
  std::string text;
  if (!readText(sources.dictionaryFile, text, error))
    return false;
  if (!parseDictionary(unwrappedText(text), data.dictionary, error)) {
    error = sources.dictionaryFile + ": " + error;
    return false;
  }
  if (!readText(sources.frequencyFile, text, error))
    return false;
  FrequencyList list;
  if (!parseFrequencyList(unwrappedText(text), list, error)) {
    error = sources.frequencyFile + ": " + error;
    return false;
  }
  WordFrequencies frequencies;
  if (!sources.wordFrequencyFile.empty()) {
    if (!readText(sources.wordFrequencyFile, text, error))
      return false;
    // Only the dictionary's words are looked up.
    frequencies.reserve(data.dictionary.entries.size());
    for (const DictionaryEntry& entry : data.dictionary.entries) {
      // The key is the word's characters joined in order. Entries that share a spelling share one
      // key, as emplace ignores the second.
      std::string word;
      for (const std::string& c : entry.simplified) word += c;
      frequencies.emplace(std::move(word), 0.0);
    }
    if (!parseWordFrequencies(unwrappedText(text), frequencies, error, true)) {
      error = sources.wordFrequencyFile + ": " + error;
      return false;
    }
  }
  // The numbering has to be made before the next line moves the frequencies away.
  data.numbering = numberCharacters(data.dictionary, list, frequencies);
  data.wordFrequencies = std::move(frequencies);
  std::vector<std::string> names;
  const platform::IoResult result = platform::folderFileNames(sources.strokeFolder, names);
  if (result != platform::IO_OK) {
    error = sources.strokeFolder + ": cannot read the folder (" + ioMessage(result) + ")";
    return false;
  }
  const std::string extension = STROKE_FILE_EXTENSION;
  for (const std::string& name : names) {
    // The name must be longer than the extension, so a file called just ".json" adds no empty
    // character. "X.json" adds "X".
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
      data.withStrokes.insert(name.substr(0, name.size() - extension.size()));
  }
  return true;
}

// On failure `medians` may still hold the strokes before the bad one, so callers must go by the
// result.
bool mediansOfText(const std::string& text, std::vector<Median>& medians, std::string& why) {
  medians.clear();
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    why = "not valid JSON (at byte " + std::to_string(error.byte) + ")";
    return false;
  }
  // The order matters: operator[] on a JSON array would throw, and on an object without the key it
  // would add one.
  if (!json.is_object() || !json.contains("medians") || !json["medians"].is_array()) {
    why = "no \"medians\" list in it";
    return false;
  }
  for (const nlohmann::json& stroke : json["medians"]) {
    Median median;
    if (stroke.is_array()) {
      for (const nlohmann::json& point : stroke) {
        // A point of the wrong shape is skipped, while a well-formed one outside the box rejects
        // the whole text. The array and size tests come first, so that point[0] and point[1] exist
        // when read.
        if (!point.is_array() || point.size() != 2 || !point[0].is_number() ||
            !point[1].is_number())
          continue;
        const double x = point[0].get<double>(), y = point[1].get<double>();
        if (!insideDataBox(x, y)) {
          why = "a point outside the data's box (" + point.dump() + "; x 0..1024, y -124..900)";
          return false;
        }
        median.push_back(gridPointOfData(x, y));
      }
    }
    // This also catches a stroke that is not an array and one whose points were all skipped.
    if (median.empty()) {
      why = "a stroke without points";
      return false;
    }
    medians.push_back(std::move(median));
  }
  if (medians.empty()) {
    why = "no strokes in it";
    return false;
  }
  why.clear();
  return true;
}

namespace {

// A stroke file as read: its text, or why it could not be read.
struct StrokeText {
  // At most one of the two is filled; fitOf looks at the error before it uses the text.
  std::string text, error;
};
using StrokeTexts = std::unordered_map<std::string, StrokeText>;

bool fitOf(const StrokeTexts& texts, const std::string& folder, const std::string& character,
           LineFit& fit, std::string& why) {
  const auto text = texts.find(character);
  std::vector<Median> medians;
  if (text == texts.end()) {
    why = "no stroke data";
    return false;
  }
  if (!text->second.error.empty()) {
    why = text->second.error;
    return false;
  }
  if (!mediansOfText(text->second.text, medians, why)) {
    // Only the parser's reason gets the path put before it; a read error was already made with the
    // path as its name.
    why = folder + "/" + character + STROKE_FILE_EXTENSION + ": " + why;
    return false;
  }
  fit = fitMedians(medians);
  return true;
}

// The short form is required, the long form optional: when the long one fails, the reason goes to
// longWhy and the result is still true. It writes only to its own `character` and `why`, which
// lets several run at once.
bool importOne(const CharacterData& data, const StrokeTexts& texts, int number,
               ImportedCharacter& character, std::string& why) {
  character = {};
  character.number = number;
  const NumberedPair* pair = pairOf(data, number);
  if (pair == nullptr) {
    why = "no character has this number";
    return false;
  }
  character.shortForm = pair->shortForm;
  character.longForm = pair->longForm;
  character.hasReading = pair->known;
  if (!data.withStrokes.count(character.shortForm)) {
    why = "no stroke data";
    return false;
  }
  if (!fitOf(texts, data.strokeFolder, character.shortForm, character.shortFit, why))
    return false;
  character.shortRecord = recordOf(number, *pair, character.shortFit);
  // When both forms are the same character, the fit and the record are copied instead of worked
  // out again.
  if (character.longForm == character.shortForm) {
    character.longFit = character.shortFit;
    character.longRecord = character.shortRecord;
    character.hasLong = true;
  } else if (fitOf(texts, data.strokeFolder, character.longForm, character.longFit,
                   character.longWhy)) {
    character.longRecord = recordOf(number, *pair, character.longFit);
    character.hasLong = true;
  }
  why.clear();
  return true;
}

}  // namespace

void importCharacters(const CharacterData& data, const std::vector<int>& numbers,
                      std::vector<ImportedCharacter>& characters, std::vector<std::string>& why) {
  // Reading stays on this thread: the file layer is the platform's, and one
  // reader at a time is what it is made for.
  StrokeTexts texts;
  for (int number : numbers) {
    const NumberedPair* pair = pairOf(data, number);
    if (pair == nullptr)
      continue;
    for (const std::string& form : {pair->shortForm, pair->longForm}) {
      // A form is read once, even when several numbers use it or it is both the short and the long
      // form.
      if (texts.count(form) || !data.withStrokes.count(form))
        continue;
      StrokeText text;
      // The result can be ignored because a failure stays in text.error and comes out in fitOf for
      // each number that needs this form.
      readText(data.strokeFolder + "/" + form + STROKE_FILE_EXTENSION, text.text, text.error);
      texts.emplace(form, std::move(text));
    }
  }
  // Both lists get their full size before any thread starts, so the workers write to separate
  // elements and nothing is moved under them.
  characters.assign(numbers.size(), ImportedCharacter{});
  why.assign(numbers.size(), "");
  // hardware_concurrency may return 0 when the count is unknown, and the clamp makes that one
  // worker.
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  auto work = [&](unsigned w) {
    // With 4 workers, worker 1 takes indexes 1, 5, 9 and so on. No index falls to two workers, so
    // no lock is needed.
    for (size_t i = w; i < numbers.size(); i += workers)
      importOne(data, texts, numbers[i], characters[i], why[i]);
  };
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    try {
      // A share that was never run would leave its numbers with an empty reason, which reads as
      // success. So a thread that cannot start must have its share done here.
      threads.emplace_back(work, w);
    } catch (const std::system_error&) {
      work(w);  // no threads here (the browser edition): this one does the share
    }
  }
  // The workers use this function's locals by reference, so all must end before it returns.
  for (std::thread& thread : threads) thread.join();
}

bool mergedCharacterFile(const std::string& name,
                         const std::vector<common::CharacterRecord>& records, bool replace,
                         MergedFile& merged, std::string& error) {
  merged = {};
  merged.name = name;
  const size_t size = common::CHARACTER_RECORD_SIZE;
  const platform::IoResult result = readWholeFile(name, merged.before);
  // A missing file is no error; it goes on with no bytes and gets a new header below.
  if (result != platform::IO_OK && result != platform::IO_FILE_NOT_FOUND) {
    error = cannotRead(name, result) + "; nothing written";
    return false;
  }
  merged.existed = result == platform::IO_OK;
  std::vector<common::RecordBytes>& file = merged.records;
  const std::vector<uint8_t>& bytes = merged.before;
  // An existing but empty file also gets a header. It still counts as existed, so undoing the
  // write makes it empty again and does not remove it.
  if (bytes.empty()) {
    const auto header = common::encodeCharacter(common::headerCharacterRecord());
    file.emplace_back(header.begin(), header.end());
  } else {
    // What is there is kept byte for byte: a file that is not whole records
    // with its header first is left for the user to look at.
    if (bytes.size() % size != 0) {
      error = name + ": not a whole number of " + std::to_string(size) +
              "-byte records; nothing written (cardtool check tells more)";
      return false;
    }
    for (size_t at = 0; at < bytes.size(); at += size)
      file.emplace_back(bytes.begin() + static_cast<long>(at),
                        bytes.begin() + static_cast<long>(at + size));
    // file[0] is there: the bytes are not empty and make whole records, so there is at least one.
    if (common::characterNumber(file[0]) != 0) {
      error = name + ": record 0 is not a header record; nothing written";
      return false;
    }
  }
  MergeCounts& counts = merged.counts;
  std::unordered_map<int, size_t> indexOf;
  // Starts at 1 to leave the header out. If the file holds a number twice, emplace keeps the first
  // place, and only that record can be replaced.
  for (size_t i = 1; i < file.size(); ++i) indexOf.emplace(common::characterNumber(file[i]), i);
  for (const common::CharacterRecord& record : records) {
    const auto encoded = common::encodeCharacter(record);
    const auto found = indexOf.find(record.dictionaryNumber);
    if (found == indexOf.end()) {
      // New numbers are indexed too. If `records` holds number 5 twice and the file lacks it, the
      // first is added and the second is kept out or, with `replace`, overwrites it.
      indexOf.emplace(record.dictionaryNumber, file.size());
      file.emplace_back(encoded.begin(), encoded.end());
      merged.own.push_back(record);
      ++counts.added;
    } else if (replace) {
      file[found->second].assign(encoded.begin(), encoded.end());
      merged.own.push_back(record);
      ++counts.replaced;
    } else {
      ++counts.kept;
    }
  }
  // Sorting has to wait until here, because it makes the places in indexOf wrong. The header stays
  // out of it and remains record 0.
  common::sortByNumber(std::span(file).subspan(1));
  return true;
}

bool writeMergedFiles(const std::vector<MergedFile>& files, std::string& error) {
  const int size = static_cast<int>(common::CHARACTER_RECORD_SIZE);
  for (size_t f = 0; f < files.size(); ++f) {
    const platform::IoResult written = platform::rewriteFile(files[f].name, size, files[f].records);
    if (written == platform::IO_OK)
      continue;
    error = files[f].name + ": cannot write it (" + ioMessage(written) + "); the file is as it was";
    // The files written before it go back to what they were.
    for (size_t back = 0; back < f; ++back) {
      const MergedFile& done = files[back];
      bool restored = false;
      if (done.existed) {
        restored = platform::rewriteFileBytes(done.name, done.before) == platform::IO_OK;
      } else {
        std::error_code removeError;
        // remove returns false without an error when the file is already gone, and that too is
        // reported as not put back.
        restored = std::filesystem::remove(platform::resolveFileName(done.name), removeError) &&
                   !removeError;
      }
      error += restored ? ", and so is " + done.name
                        : "; " + done.name + " was written and could not be put back";
    }
    return false;
  }
  return true;
}

bool mergeIntoCharacterFile(const std::string& name,
                            const std::vector<common::CharacterRecord>& records, bool replace,
                            MergeCounts& counts, std::string& error) {
  MergedFile merged;
  if (!mergedCharacterFile(name, records, replace, merged, error))
    return false;
  // The counts are set before the write, so after a failed write they tell what was planned, not
  // what is in the file.
  counts = merged.counts;
  return writeMergedFiles({merged}, error);
}

}  // namespace cardtool
