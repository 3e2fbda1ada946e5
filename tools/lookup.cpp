#include "tools/lookup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "common/synonym_rule.h"
#include "platform/storage/file_names.h"
#include "tools/data_file.h"
#include "tools/first_meaning.h"
#include "tools/text.h"
#include "tools/word_lessons.h"

namespace cardtool {

namespace {

constexpr std::string_view MAGIC = "cardtool lookup index 3";  // 3: radicals from the stroke data

// A hash of the index's body, eight bytes at a time: a damaged or cut index
// is told from a whole one.
uint64_t bodyHash(std::string_view text) {
  uint64_t hash = 0x243F6A8885A308D3ull ^ text.size();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t chunk = 0;
    for (size_t k = 0; k < 8; ++k)
      chunk |= static_cast<uint64_t>(static_cast<unsigned char>(text[i + k])) << (8 * k);
    hash = (hash ^ chunk) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  for (; i < text.size(); ++i)
    hash = (hash ^ static_cast<unsigned char>(text[i])) * 0x100000001B3ull;
  return hash;
}

std::string hexOf(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

std::string joined(const std::vector<std::string>& characters) {
  std::string text;
  for (const std::string& c : characters) text += c;
  return text;
}

bool chinese(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0xE0; });
}

// A line's check: four hex digits of its hash.
std::string lineCheck(std::string_view line) {
  return hexOf(bodyHash(line)).substr(12);
}

std::string checkedLine(const std::string& line) {
  return line + "\t" + lineCheck(line) + "\n";
}

constexpr size_t PAGE = 4096;

LookupEntry entryAt(const LookupIndex& index, size_t at) {
  LookupEntry entry;
  // An entry line starts a line within the entries.
  if (at < index.bodyStart || at >= index.keysStart || index.byteAt(at - 1) != '\n') {
    index.damaged = true;
    return entry;
  }
  const std::vector<std::string> f = splitOn(index.lineAt(at), '\t');
  if (f.size() != 7) {
    index.damaged = true;
    return entry;
  }
  entry.simplified = f[0];
  entry.traditional = f[1];
  entry.pinyinDigits = f[2];
  entry.pinyin = f[3];
  entry.meaning = f[4];
  entry.rank = std::atoi(f[5].c_str());
  entry.parts = f[6];
  return entry;
}

// The first key line at or after `key` in the keys' order (the end when none).
size_t firstLineFrom(const LookupIndex& index, std::string_view key) {
  size_t low = index.keysStart, high = index.size;  // low and high are line starts
  while (low < high && !index.damaged) {
    const size_t middle = index.lineStartOf(low + (high - low) / 2, low);
    size_t next = 0;
    const std::string line = index.lineAt(middle, &next);
    if (std::string_view(line).substr(0, line.find('\t')) < key)
      low = next;
    else
      high = middle;
  }
  return std::min(low, index.size);
}

// The entries of a key: offsets of their lines, best first; none when the
// index has no such key.
std::vector<size_t> entriesOfKey(const LookupIndex& index, const std::string& key) {
  const size_t at = firstLineFrom(index, key);
  if (at >= index.size || index.damaged)
    return {};
  const std::string line = index.lineAt(at);
  const size_t tab = line.find('\t');
  if (tab == std::string::npos || line.substr(0, tab) != key)
    return {};
  std::vector<size_t> offsets;
  for (const std::string& number : splitOn(line.substr(tab + 1), ','))
    offsets.push_back(index.bodyStart +
                      static_cast<size_t>(std::strtoull(number.c_str(), nullptr, 10)));
  return offsets;
}

// The keys that start with `prefix`, in order, at most `most`.
std::vector<std::string> keysFrom(const LookupIndex& index, const std::string& prefix,
                                  size_t most) {
  std::vector<std::string> keys;
  for (size_t at = firstLineFrom(index, prefix);
       at < index.size && keys.size() < most && !index.damaged;) {
    size_t next = 0;
    const std::string line = index.lineAt(at, &next);
    const std::string key = line.substr(0, line.find('\t'));
    if (key.compare(0, prefix.size(), prefix) != 0)
      break;
    keys.push_back(key);
    at = next;
  }
  return keys;
}

// The reading of a PinYin query in the fewest syllables; false when it makes
// none. `toned` when it gives tones (digits or marks).
bool readingOf(const std::string& query, const std::set<std::string>& syllables,
               std::vector<Syllable>& reading, bool& toned) {
  toned = std::any_of(query.begin(), query.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
  });
  size_t letters = 0;
  for (char c : query) letters += std::isalpha(static_cast<unsigned char>(c)) ? 1 : 0;
  for (size_t count = 1; count <= std::max<size_t>(1, letters) && count <= 8; ++count)
    if (syllablesOfPinyin(query, count, syllables, reading))
      return true;
  return false;
}

std::string toneKey(const std::vector<Syllable>& syllables, bool tones) {
  std::string key = tones ? "t:" : "p:";
  for (const Syllable& s : syllables) key += s.letters + (tones ? std::to_string(s.tone) : "");
  return key;
}

}  // namespace

std::string dataStamp(const ImportSources& sources) {
  // Our table of meanings is part of what the index holds: another table,
  // another index.
  std::string table;
  for (const TaughtWord& row : taughtWords())
    table += std::string(row.word) + "\t" + std::string(row.pinyin) + "\t" +
             std::string(row.meaning) + "\n";
  std::string stamp = "meanings:" + hexOf(bodyHash(table));
  for (const std::string* file : {&sources.dictionaryFile, &sources.wordFrequencyFile,
                                  &sources.decompositionFile, &sources.radicalFile}) {
    std::error_code failed;
    const std::filesystem::path path = std::filesystem::absolute(*file, failed);
    const auto size = std::filesystem::file_size(path, failed);
    const auto time = std::filesystem::last_write_time(path, failed);
    stamp += (stamp.empty() ? "" : " ") + path.filename().string() + ":" +
             (failed ? std::string("-")
                     : std::to_string(size) + ":" +
                           std::to_string(static_cast<long long>(time.time_since_epoch().count())));
  }
  return stamp;
}

std::string lookupIndexText(const CharacterData& data, const PartsTable& parts,
                            const std::string& stamp) {
  const Dictionary& dictionary = data.dictionary;
  // The ranks of the words by frequency.
  std::vector<std::pair<double, std::string>> byFrequency;
  for (const auto& [word, count] : data.wordFrequencies)
    if (count > 0)
      byFrequency.emplace_back(-count, word);
  std::sort(byFrequency.begin(), byFrequency.end());
  std::unordered_map<std::string, int> ranks;
  for (size_t i = 0; i < byFrequency.size(); ++i)
    ranks.emplace(byFrequency[i].second, static_cast<int>(i + 1));
  std::set<std::string> syllables;
  std::string body;
  std::map<std::string, std::vector<std::pair<long, size_t>>> keys;  // key: (order, offset)
  std::set<std::string> written;  // entries the same in all they show, once
  for (const DictionaryEntry& entry : dictionary.entries) {
    const std::string simplified = joined(entry.simplified);
    const std::string traditional = joined(entry.traditional);
    const std::string meaning = taughtMeaning(dictionary, entry);
    if (meaning.empty())
      continue;  // a mere reference: its word has an entry of its own
    const auto rank = ranks.find(simplified);
    const int r = rank == ranks.end() ? 0 : rank->second;
    // The commonest first; a variant that only points to its word after the
    // word, a name after both.
    // Of a word's entries, the reading our table teaches first (累 lèi).
    const TaughtWord* row = taughtWord(simplified);
    const bool taught = row != nullptr && !row->meaning.empty() && row->meaning == meaning;
    const long order = 2 * ((r == 0 ? 10'000'000L : r) + (isWord(entry) ? 0 : 20'000'000L) +
                            (entry.properNoun ? 40'000'000L : 0)) +
                       (taught ? 0 : 1);
    std::string digits, marks;
    for (const Syllable& s : entry.syllables) {
      digits += (digits.empty() ? "" : " ") + s.letters + std::to_string(s.tone);
      marks += (marks.empty() ? "" : " ") + markedSyllable(s);
      if (entry.syllablesLineUp &&
          (s.letters.size() > 1 || std::string("aeo").find(s.letters) != std::string::npos))
        syllables.insert(s.letters);
    }
    const std::string partsLine = wordPartsText(parts, entry.simplified);
    const std::string line =
        checkedLine(simplified + "\t" + traditional + "\t" + digits + "\t" + marks + "\t" +
                    meaning + "\t" + std::to_string(r) + "\t" + partsLine);
    if (!written.insert(line).second)
      continue;
    const size_t at = body.size();
    body += line;
    keys["c:" + simplified].emplace_back(order, at);
    if (traditional != simplified)
      keys["c:" + traditional].emplace_back(order, at);
    if (entry.syllablesLineUp) {
      keys[toneKey(entry.syllables, true)].emplace_back(order, at);
      keys[toneKey(entry.syllables, false)].emplace_back(order, at);
    }
    std::set<std::string> strong;
    for (const std::string& word : common::meaningKeyWords(meaning)) {
      strong.insert(word);
      keys["e:" + word].emplace_back(order, at);
    }
    // The other senses of a word (not a name's), the first few: a query
    // finds the word by a sense a learner may know it by.
    std::set<std::string> weak;
    std::vector<std::string> senses = meaningsOf(entry);
    senses.resize(entry.properNoun ? 0 : std::min<size_t>(senses.size(), 4));
    for (const std::string& sense : senses)
      for (const std::string& word : common::meaningKeyWords(sense))
        if (!strong.count(word) && weak.insert(word).second && !chinese(word))
          keys["f:" + word].emplace_back(order, at);
  }
  const size_t keysStart = body.size();
  for (auto& [key, offsets] : keys) {
    std::sort(offsets.begin(), offsets.end());
    std::string line = key + "\t";
    for (size_t i = 0; i < offsets.size(); ++i)
      line += (i == 0 ? "" : ",") + std::to_string(offsets[i].second);
    body += checkedLine(line);
  }
  std::string syllableLine;
  for (const std::string& s : syllables) syllableLine += (syllableLine.empty() ? "" : " ") + s;
  // Offsets in the header are from the start of the body.
  const std::string lengths = std::to_string(keysStart) + "\t" + std::to_string(body.size());
  const std::string stampLine = "stamp\t" + stamp, syllablesLine = "syllables\t" + syllableLine;
  return std::string(MAGIC) + "\n" + stampLine + "\nparts\t" + lengths + "\t" +
         hexOf(bodyHash(stampLine + lengths + syllablesLine)) + "\n" + syllablesLine + "\n" + body;
}

namespace {

// The header of an index (its first four lines, read by `line`), checked
// against the stamp; the body's place set in `index`.
IndexState readHeader(const std::function<std::string(size_t, size_t&)>& line,
                      const std::string& stamp, LookupIndex& index, std::string& why) {
  size_t at = 0;
  std::vector<std::string> header;
  for (int i = 0; i < 4; ++i) {
    size_t next = 0;
    header.push_back(line(at, next));
    if (next <= at) {
      why = "it is cut short (no header)";
      return IndexState::damaged;
    }
    at = next;
  }
  if (header[0] != MAGIC) {
    why = "it is not a lookup index of this version";
    return IndexState::damaged;
  }
  const std::vector<std::string> lengths = splitOn(header[2], '\t');
  if (header[1].rfind("stamp\t", 0) != 0 || lengths.size() != 4 || lengths[0] != "parts" ||
      header[3].rfind("syllables\t", 0) != 0 ||
      hexOf(bodyHash(header[1] + lengths[1] + "\t" + lengths[2] + header[3])) != lengths[3]) {
    why = "its header is damaged";
    return IndexState::damaged;
  }
  const size_t keysStart = std::strtoull(lengths[1].c_str(), nullptr, 10);
  const size_t bodySize = std::strtoull(lengths[2].c_str(), nullptr, 10);
  if (at + bodySize != index.size || keysStart > bodySize) {
    why = "it is cut short or too long (" + std::to_string(index.size) + " bytes, not " +
          std::to_string(at + bodySize) + ")";
    return IndexState::damaged;
  }
  if (header[1].substr(6) != stamp) {
    why = "it was made from other data (another dictionary version)";
    return IndexState::otherData;
  }
  index.bodyStart = at;
  index.keysStart = at + keysStart;
  for (const std::string& s : splitOn(header[3].substr(10), ' ')) index.syllables.insert(s);
  return IndexState::fine;
}

}  // namespace

char LookupIndex::byteAt(size_t at) const {
  if (at >= size)
    return '\n';
  if (!file)
    return text[at];
  const size_t page = at / PAGE;
  auto found = pages.find(page);
  if (found == pages.end()) {
    std::string bytes(PAGE, '\0');
    size_t got = 0;
    if (std::fseek(file.get(), static_cast<long>(page * PAGE), SEEK_SET) == 0)
      got = std::fread(bytes.data(), 1, PAGE, file.get());
    bytes.resize(got);
    if (got < std::min(PAGE, size - page * PAGE))
      damaged = true;  // the file changed under us, or cannot be read
    found = pages.emplace(page, std::move(bytes)).first;
  }
  const size_t in = at % PAGE;
  return in < found->second.size() ? found->second[in] : '\n';
}

std::string LookupIndex::lineAt(size_t at, size_t* next) const {
  std::string line;
  size_t i = at;
  for (; i < size; ++i) {
    const char c = byteAt(i);
    if (c == '\n')
      break;
    line += c;
  }
  if (next != nullptr)
    *next = i + 1;
  if (at < bodyStart)  // the header's lines have no check
    return line;
  const size_t tab = line.rfind('\t');
  if (tab == std::string::npos || line.substr(tab + 1) != lineCheck(line.substr(0, tab))) {
    damaged = true;
    return "";
  }
  line.resize(tab);
  return line;
}

size_t LookupIndex::lineStartOf(size_t at, size_t from) const {
  while (at > from && byteAt(at - 1) != '\n') --at;
  return at;
}

IndexState parseLookupIndex(std::string text, const std::string& stamp, LookupIndex& index,
                            std::string& why) {
  index = {};
  index.size = text.size();
  index.text = std::move(text);
  index.bodyStart = SIZE_MAX;  // until the header is read
  return readHeader(
      [&](size_t at, size_t& next) {
        const std::string line = index.lineAt(at, &next);
        return line;
      },
      stamp, index, why);
}

IndexState readLookupIndex(const std::string& path, const std::string& stamp, LookupIndex& index,
                           std::string& why) {
  index = {};
  std::FILE* file = std::fopen(platform::resolveFileName(path).c_str(), "rb");
  if (file == nullptr) {
    why = errno == ENOENT ? "it is not there" : std::strerror(errno);
    return errno == ENOENT ? IndexState::missing : IndexState::damaged;
  }
  index.file.reset(file, &std::fclose);
  if (std::fseek(file, 0, SEEK_END) != 0 || std::ftell(file) < 0) {
    why = "it cannot be read";
    return IndexState::damaged;
  }
  index.size = static_cast<size_t>(std::ftell(file));
  index.bodyStart = SIZE_MAX;  // until the header is read
  return readHeader([&](size_t at, size_t& next) { return index.lineAt(at, &next); }, stamp, index,
                    why);
}

LookupResult lookUp(const LookupIndex& index, const std::string& query, size_t most) {
  LookupResult result;
  const std::string text = trimmed(query);
  // Each found entry by its offset, with its class: 0 the word itself, 1 its
  // reading or the first meaning's key words, 2 another sense's, 3 a longer
  // word that begins with the characters.
  std::map<size_t, int> found;
  std::vector<size_t> order;
  std::vector<Syllable> reading;  // of a PinYin query
  std::set<size_t> byReading;     // the entries it found
  auto add = [&](const std::vector<size_t>& offsets, int kind) {
    for (size_t at : offsets) {
      const auto [it, fresh] = found.emplace(at, kind);
      if (fresh)
        order.push_back(at);
      else
        it->second = std::min(it->second, kind);
    }
  };
  if (text.empty()) {
    result.why = "nothing to look up";
    return result;
  }
  if (!validUtf8(text)) {
    result.why = "a query that is not UTF-8 text";  // its bytes are not echoed
    return result;
  }
  if (chinese(text)) {
    std::string characters;
    for (const std::string& c : utf8Characters(text))
      if (c != " ")
        characters += c;
    add(entriesOfKey(index, "c:" + characters), 0);
    for (const std::string& key : keysFrom(index, "c:" + characters, 40))
      if (key != "c:" + characters)
        add(entriesOfKey(index, key), 3);
    if (found.empty())
      result.why = "the dictionary has no word " + characters;
  } else {
    bool toned = false;
    const bool pinyin = readingOf(text, index.syllables, reading, toned);
    if (pinyin) {
      const std::vector<size_t> offsets = entriesOfKey(index, toneKey(reading, toned));
      add(offsets, 1);
      byReading.insert(offsets.begin(), offsets.end());
    }
    // English: every key word of the query in the entry's meanings.
    const std::vector<std::string> words = common::meaningKeyWords(text);
    const bool english = std::all_of(text.begin(), text.end(), [](char c) {
      return std::isalpha(static_cast<unsigned char>(c)) || c == ' ' || c == '\'' || c == '-';
    });
    if (english && !words.empty()) {
      std::map<size_t, std::pair<int, int>>
          hits;  // offset: (words found, words in the first meaning)
      for (const std::string& word : words) {
        for (size_t at : entriesOfKey(index, "e:" + word)) hits[at].first++, hits[at].second++;
        for (size_t at : entriesOfKey(index, "f:" + word)) hits[at].first++;
      }
      std::vector<std::pair<int, size_t>> all;  // class, offset, in the keys' order
      for (const std::string& word : words) {
        for (const char* kind : {"e:", "f:"})
          for (size_t at : entriesOfKey(index, kind + word)) {
            const auto& [count, first] = hits[at];
            if (count == static_cast<int>(words.size()))
              all.emplace_back(first == count ? 1 : 2, at);
          }
        break;  // the first word's lists hold every entry that has them all
      }
      std::stable_sort(all.begin(), all.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [kind, at] : all) add({at}, kind);
    }
    if (found.empty())
      result.why = !pinyin && toned ? "the PinYin \"" + text + "\" does not make syllables"
                   : pinyin || english
                       ? "nothing found for \"" + text + "\""
                       : "\"" + text + "\" is neither characters, PinYin nor English";
  }
  // Best first: by class, then (for PinYin) the words of as many syllables as
  // the query was split into (xi'an: 西岸 before 线), then by how common the
  // word is (the keys' order).
  std::vector<std::pair<std::tuple<int, bool, long>, size_t>> ranked;
  for (size_t at : order) {
    const LookupEntry entry = entryAt(index, at);
    const long rank = entry.rank == 0 ? 100'000'000L : entry.rank;
    const bool otherSplit =
        byReading.count(at) != 0 && splitOn(entry.pinyinDigits, ' ').size() != reading.size();
    ranked.push_back({{found[at], otherSplit, rank}, at});
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // A word shown once: the dictionary's variant spellings of it (叫 and 呌,
  // 和 and 龢, both "to call" or "and") give the same word, reading and
  // meaning again; of those the spelling that is its own long form is kept,
  // so that no variant passes for the word's long form.
  std::map<std::tuple<std::string, std::string, std::string>, size_t> shown;
  for (size_t i = 0; i < ranked.size(); ++i) {
    // Past the last one shown, only the entries of its class and rank (its
    // variants) are looked at.
    if (result.entries.size() >= most && (i == 0 || ranked[i].first != ranked[i - 1].first))
      break;
    LookupEntry entry = entryAt(index, ranked[i].second);
    const auto key = std::make_tuple(entry.simplified, entry.pinyinDigits, entry.meaning);
    const auto same = shown.find(key);
    if (same != shown.end()) {
      if (entry.traditional == entry.simplified)
        result.entries[same->second] = std::move(entry);
    } else if (result.entries.size() < most) {
      shown.emplace(key, result.entries.size());
      result.entries.push_back(std::move(entry));
    }
  }
  result.damaged = index.damaged;
  return result;
}

std::string entryLine(const LookupEntry& entry) {
  std::string line = entry.simplified;
  if (entry.traditional != entry.simplified)
    line += " (" + entry.traditional + ")";
  line += "  " + entry.pinyin + "  " + entry.meaning;
  line += entry.rank > 0 ? "  rank " + std::to_string(entry.rank) : "  unranked";
  if (!entry.parts.empty())
    line += "  " + entry.parts;
  return line;
}

}  // namespace cardtool
