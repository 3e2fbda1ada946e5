// The import's numbering and readings over the whole open data set, as
// `./dev data` fetches it; skipped where it has not been fetched. The small
// fixtures of import_test.cpp show each rule on its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/lesson_file.h"
#include "common/synonym_rule.h"
#include "tests/tools/cardtool_run.h"
#include "tools/character_import.h"
#include "tools/character_table.h"
#include "tools/first_meaning.h"
#include "tools/lookup.h"
#include "tools/numbering.h"
#include "tools/word_lessons.h"

namespace {

// The first variable that is set wins: FLASHCARDS_DATA names the folder itself, XDG_CACHE_HOME
// gets /flashcards/data put after it, and HOME gets /.cache/flashcards/data, so HOME=/home/x gives
// /home/x/.cache/flashcards/data. A variable that is set but empty still counts as set. Whether
// the folder exists is not looked at here; SetUpTestSuite does that.
std::string dataFolder() {
  if (const char* folder = std::getenv("FLASHCARDS_DATA"))
    return folder;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"))
    return std::string(cache) + "/flashcards/data";
  const char* home = std::getenv("HOME");
  // A std::string must not be built from a null pointer, so an unset HOME becomes an empty string
  // and the path starts at /.cache.
  return std::string(home == nullptr ? "" : home) + "/.cache/flashcards/data";
}

// Letters and tone digit run together, as "qian" with tone 2 gives "qian2". The tables of expected
// readings below are written in this form, with 5 for the neutral tone ("de5") and v for ü
// ("nv3"), so a change here must be made in them too.
std::string spelled(const cardtool::Syllable& s) {
  return s.letters + std::to_string(s.tone);
}

// The data are loaded once for the suite and shared by its tests through data_. A test that
// changed them would change what the tests after it see, so tests must treat them as read only.
// data_ is either empty or fully loaded and indexed, never something between.
class OpenData : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const cardtool::ImportSources sources = cardtool::sourcesUnder(dataFolder());
    // Only the dictionary decides whether the data count as fetched. Without it data_ stays empty
    // and SetUp skips each test; another source that cannot be read shows up as a load error below
    // instead.
    if (!std::filesystem::exists(sources.dictionaryFile))
      return;
    auto data = std::make_unique<cardtool::CharacterData>();
    std::string error;
    // A load error also leaves data_ empty, so the tests are skipped as they are when nothing was
    // fetched. The line on stderr is what tells the two cases apart.
    if (!cardtool::loadCharacterData(sources, *data, error)) {
      std::cerr << "the open data cannot be read: " << error << "\n";
      return;
    }
    // The words are indexed while the data are still local, and only then are they handed to
    // data_, so a test that finds data_ set can use the index at once.
    cardtool::indexWords(data->dictionary);
    data_ = std::move(data);
  }
  // The data are let go when the last test of the suite has run, not at the end of the whole
  // program, so suites that run later do not carry them.
  static void TearDownTestSuite() { data_.reset(); }
  // A skip raised in SetUp keeps the test's body from running. That is why the bodies can
  // dereference data_ without looking at it first.
  void SetUp() override {
    if (!data_)
      GTEST_SKIP() << "the open data are not fetched here (./dev data)";
  }
  static const cardtool::NumberedPair& pairOfCharacter(const std::string& c) {
    // A static default pair stands in where the character has no pair. It lives as long as the
    // program, so the reference returned to the caller does not dangle.
    static const cardtool::NumberedPair NONE;
    // Two steps: the numbering turns the character into its number, then the number is looked up
    // for its pair. The second gives a null pointer when the number has no pair.
    const cardtool::NumberedPair* pair =
        cardtool::pairOf(*data_, cardtool::numberOfCharacter(data_->numbering, c));
    return pair == nullptr ? NONE : *pair;
  }
  // The characters' parts as the import reads them.
  static bool readParts(cardtool::PartsTable& parts, std::string& error) {
    // SetUpTestSuite keeps the loaded data but not the paths they came from, so the paths are
    // worked out again from the same environment.
    const cardtool::ImportSources sources = cardtool::sourcesUnder(dataFolder());
    return cardtool::readPartsTable(sources.decompositionFile, sources.radicalFile, parts, error);
  }
  static std::unique_ptr<cardtool::CharacterData> data_;
};
// A static member that is only declared in its class needs this one definition outside it. It
// starts empty, which is the state SetUp takes as "skip".
std::unique_ptr<cardtool::CharacterData> OpenData::data_;

TEST_F(OpenData, TheMostCommonCharactersHaveTheReadingALearnerIsTaughtFirst) {
  // The 120 most common short forms of Jun Da's list, then the polyphonic and
  // particle characters that a rule of "the most entries" got wrong.
  const char* const TAUGHT[][2] = {
      {"的", "de5"},    {"一", "yi1"},    {"是", "shi4"},   {"不", "bu4"},    {"了", "le5"},
      {"在", "zai4"},   {"人", "ren2"},   {"有", "you3"},   {"我", "wo3"},    {"他", "ta1"},
      {"这", "zhe4"},   {"个", "ge4"},    {"们", "men5"},   {"中", "zhong1"}, {"来", "lai2"},
      {"上", "shang4"}, {"大", "da4"},    {"和", "he2"},    {"国", "guo2"},   {"地", "di4"},
      {"到", "dao4"},   {"以", "yi3"},    {"说", "shuo1"},  {"时", "shi2"},   {"要", "yao4"},
      {"就", "jiu4"},   {"出", "chu1"},   {"会", "hui4"},   {"可", "ke3"},    {"也", "ye3"},
      {"你", "ni3"},    {"对", "dui4"},   {"生", "sheng1"}, {"能", "neng2"},  {"而", "er2"},
      {"子", "zi3"},    {"那", "na4"},    {"得", "de2"},    {"于", "yu2"},    {"着", "zhe5"},
      {"下", "xia4"},   {"自", "zi4"},    {"之", "zhi1"},   {"年", "nian2"},  {"过", "guo4"},
      {"发", "fa1"},    {"后", "hou4"},   {"作", "zuo4"},   {"里", "li3"},    {"用", "yong4"},
      {"道", "dao4"},   {"行", "xing2"},  {"所", "suo3"},   {"然", "ran2"},   {"家", "jia1"},
      {"种", "zhong3"}, {"事", "shi4"},   {"成", "cheng2"}, {"方", "fang1"},  {"多", "duo1"},
      {"经", "jing1"},  {"么", "me5"},    {"去", "qu4"},    {"法", "fa3"},    {"学", "xue2"},
      {"如", "ru2"},    {"都", "dou1"},   {"同", "tong2"},  {"现", "xian4"},  {"当", "dang1"},
      {"没", "mei2"},   {"动", "dong4"},  {"面", "mian4"},  {"起", "qi3"},    {"看", "kan4"},
      {"定", "ding4"},  {"天", "tian1"},  {"分", "fen1"},   {"还", "hai2"},   {"进", "jin4"},
      {"好", "hao3"},   {"小", "xiao3"},  {"部", "bu4"},    {"其", "qi2"},    {"些", "xie1"},
      {"主", "zhu3"},   {"样", "yang4"},  {"理", "li3"},    {"心", "xin1"},   {"她", "ta1"},
      {"本", "ben3"},   {"前", "qian2"},  {"开", "kai1"},   {"但", "dan4"},   {"因", "yin1"},
      {"只", "zhi3"},   {"从", "cong2"},  {"想", "xiang3"}, {"实", "shi2"},   {"日", "ri4"},
      {"军", "jun1"},   {"者", "zhe3"},   {"意", "yi4"},    {"无", "wu2"},    {"力", "li4"},
      {"它", "ta1"},    {"与", "yu3"},    {"长", "chang2"}, {"把", "ba3"},    {"机", "ji1"},
      {"十", "shi2"},   {"民", "min2"},   {"第", "di4"},    {"公", "gong1"},  {"此", "ci3"},
      {"已", "yi3"},    {"工", "gong1"},  {"使", "shi3"},   {"情", "qing2"},  {"明", "ming2"},
      {"将", "jiang1"}, {"重", "zhong4"}, {"儿", "er2"},    {"几", "ji3"},    {"呢", "ne5"},
      {"吧", "ba5"},    {"什", "shen2"},  {"曾", "ceng2"},  {"乐", "le4"},    {"女", "nv3"},
      {"绿", "lv4"},    {"干", "gan1"},   {"少", "shao3"},  {"难", "nan2"},   {"觉", "jue2"},
      {"便", "bian4"},  {"数", "shu4"},   {"教", "jiao4"},  {"相", "xiang1"}, {"吗", "ma5"},
      {"啊", "a5"},     {"给", "gei3"},   {"谁", "shei2"},  {"哪", "na3"},    {"调", "diao4"}};
  // Mismatches are gathered in one string and compared with the empty string after the loop, so a
  // single run names every wrong character instead of stopping at the first.
  std::string wrong;
  // Both names are C strings out of the table. The comparison below has a std::string on its left
  // side, so it compares the text and not the pointers.
  for (const auto& [character, reading] : TAUGHT) {
    const cardtool::NumberedPair& pair = pairOfCharacter(character);
    // A pair without a known reading is written as "none". No row of the table expects that, so a
    // character that lost its reading is reported like one with a wrong reading.
    const std::string got = pair.known ? spelled(pair.reading) : "none";
    if (got != reading)
      wrong += std::string(character) + " " + got + " (taught " + reading + ")\n";
  }
  EXPECT_EQ(wrong, "");
}

// The readings are those of the whole word, not of its characters taught one by one: 长 alone is
// chang2 but 长大 starts with zhang3, and 乐 is le4 but 音乐 ends in yue4. A final 儿 is a syllable of
// its own, r5.
TEST_F(OpenData, AWordTakesItsReadingAndMeaningFromItsOwnEntry) {
  // word, reading, the start of its meaning
  const char* const WORDS[][3] = {{"哪儿", "na3 r5", "where"},
                                  {"这儿", "zhe4 r5", "here"},
                                  {"玩儿", "wan2 r5", "to play"},
                                  {"那儿", "na4 r5", "there"},
                                  {"一会儿", "yi1 hui4 r5", "a moment"},
                                  {"朋友", "peng2 you5", "friend"},
                                  {"东西", "dong1 xi5", "thing"},
                                  {"妈妈", "ma1 ma5", "mama"},
                                  {"谢谢", "xie4 xie5", "to thank"},
                                  {"桌子", "zhuo1 zi5", "table"},
                                  {"什么", "shen2 me5", "what"},
                                  {"我们", "wo3 men5", "we"},
                                  {"喜欢", "xi3 huan5", "to like"},
                                  {"衣服", "yi1 fu5", "clothes"},
                                  {"客气", "ke4 qi5", "polite"},
                                  {"漂亮", "piao4 liang5", "pretty"},
                                  {"名字", "ming2 zi5", "name"},
                                  {"时候", "shi2 hou5", "time"},
                                  {"学生", "xue2 sheng5", "student"},
                                  {"孩子", "hai2 zi5", "child"},
                                  {"多少", "duo1 shao5", "how much"},
                                  {"地方", "di4 fang5", "place"},
                                  {"大夫", "dai4 fu5", "doctor"},
                                  {"一起", "yi1 qi3", "together"},
                                  {"一样", "yi1 yang4", "same"},
                                  {"一定", "yi1 ding4", "surely"},
                                  {"一下", "yi1 xia4", "a bit"},
                                  {"不是", "bu4 shi4", "no"},
                                  {"不要", "bu4 yao4", "don't"},
                                  {"不客气", "bu4 ke4 qi5", "you're welcome"},
                                  {"对不起", "dui4 bu5 qi3", "I'm sorry"},
                                  {"差不多", "cha4 bu5 duo1", "almost"},
                                  {"银行", "yin2 hang2", "bank"},
                                  {"行人", "xing2 ren2", "pedestrian"},
                                  {"自行车", "zi4 xing2 che1", "bicycle"},
                                  {"校长", "xiao4 zhang3", "president"},
                                  {"长大", "zhang3 da4", "to grow up"},
                                  {"长城", "chang2 cheng2", "the Great Wall"},
                                  {"音乐", "yin1 yue4", "music"},
                                  {"快乐", "kuai4 le4", "happy"},
                                  {"还是", "hai2 shi5", "or"},
                                  {"觉得", "jue2 de5", "to think"},
                                  {"得到", "de2 dao4", "to get"},
                                  {"了解", "liao3 jie3", "to understand"},
                                  {"为了", "wei4 le5", "for"},
                                  {"头发", "tou2 fa5", "hair"},
                                  {"发现", "fa1 xian4", "to discover"},
                                  {"干净", "gan1 jing4", "clean"},
                                  {"干活", "gan4 huo2", "to work"},
                                  {"重新", "chong2 xin1", "again"},
                                  {"要求", "yao1 qiu2", "to request"},
                                  {"中国", "zhong1 guo2", "China"},
                                  {"吧", "ba5", "(suggestion particle)"},
                                  {"绿", "lv4", "green"},
                                  {"了", "le5", "(completed action"},
                                  {"得", "de2", "to obtain"},
                                  {"还", "hai2", "still"},
                                  {"行", "xing2", "OK"},
                                  {"长", "chang2", "long"},
                                  {"乐", "le4", "happy"}};
  std::vector<std::string> lines;
  // The words go in as one list, and the loops below take readings[i] as the answer to lines[i]
  // and to row i of the table. The order of the three must stay the same.
  for (const auto& w : WORDS) lines.push_back(w[0]);
  const std::vector<cardtool::WordReading> readings = cardtool::readWords(*data_, lines);
  std::string wrong;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string got;
    // The syllables are joined with a space before each but the first, so 一会儿 gives "yi1 hui4 r5",
    // as the table writes it.
    for (const cardtool::Syllable& s : readings[i].syllables)
      got += (got.empty() ? "" : " ") + spelled(s);
    // rfind from position 0 can only match at the very start, so this asks whether the meaning
    // begins with the expected words. What follows them may change with the dictionary without
    // failing the test.
    const bool meaningRight = readings[i].meaning.rfind(WORDS[i][2], 0) == 0;
    // A word fails if it was not used, if its reading differs or if its meaning starts otherwise.
    // The message carries the reason given by readWords beside the reading, since a word left out
    // may have no syllables to show.
    if (!readings[i].used || got != WORDS[i][1] || !meaningRight)
      wrong += lines[i] + ": " + got + " \"" + readings[i].meaning + "\" " + readings[i].why +
               " (wanted " + WORDS[i][1] + " \"" + WORDS[i][2] + "...\")\n";
  }
  EXPECT_EQ(wrong, "");
  // A floor under the size of the table: an empty list would leave wrong empty as well and pass
  // the check above.
  EXPECT_GE(lines.size(), 50u);
}

// The figure of the closing note: of the dictionary's two-character words
// (names left out) made of the 1,000 most common characters, those whose long
// forms are not the ones that LONG.FRM draws for their numbers.
TEST_F(OpenData, TwoCharacterWordsDrawTheirOwnLongForms) {
  const cardtool::Numbering& numbering = data_->numbering;
  // The number of a short form serves as its rank, so "common" means a number up to 1000. A
  // character missing from the map has no number and counts as not common; it is looked up with
  // find, which also works on a const map.
  auto common = [&](const std::string& c) {
    const auto main = numbering.numberOfShort.find(c);
    return main != numbering.numberOfShort.end() && main->second <= 1000;
  };
  int words = 0;
  std::vector<std::string> wrong, noDrawing;
  for (const cardtool::DictionaryEntry& entry : data_->dictionary.entries) {
    // The length is counted in characters, since each element is the text of one character. It
    // must be tested before the characters are looked at, because only then is there sure to be a
    // second one.
    if (entry.properNoun || entry.simplified.size() != 2 || !common(entry.simplified[0]) ||
        !common(entry.simplified[1]))
      continue;
    // Entries are counted, not spellings: a word that the dictionary lists twice, say with two
    // readings, adds two.
    ++words;
    std::string text = entry.simplified[0] + entry.simplified[1] + " " + entry.traditional[0] +
                       entry.traditional[1];
    // A round trip for each character: the short and long form together give a number, and the
    // pair of that number must hold the same long form. Both forms are needed because one short
    // form can stand for several long ones, as 发 does for 發 and 髮.
    for (size_t i = 0; i < 2; ++i) {
      const int number =
          cardtool::numberOfPair(numbering, entry.simplified[i], entry.traditional[i]);
      const cardtool::NumberedPair* pair = cardtool::pairOf(*data_, number);
      // The null pointer is tested first, so the long form is read only from a pair that exists.
      // The first character at fault ends the inner loop, and the word is listed once even if both
      // its characters are wrong.
      if (pair == nullptr || pair->longForm != entry.traditional[i]) {
        // The words "only refers" in this message are what the last loop of the test searches for
        // to tell the entries that may fail from those that may not. Change the wording in both
        // places or in neither.
        wrong.push_back(text + ": " + entry.traditional[i] + " is drawn as " +
                        (pair == nullptr ? "nothing" : pair->longForm) +
                        (cardtool::isWord(entry) ? "" : " (the entry only refers to another)"));
        break;
      }
      // The number is right here but there are no strokes to draw it from. Such words are kept in
      // a list of their own, which is printed and does not fail the test.
      if (!data_->withStrokes.count(pair->longForm)) {
        noDrawing.push_back(text + ": no stroke data for " + pair->longForm);
        break;
      }
    }
  }
  // The figures and both lists are printed even when the test passes, so the tolerated cases can
  // be read from the output. Only the loop at the end can fail.
  std::cout << "two-character words of the 1,000 most common characters: " << words
            << "\nlong form drawn wrong: " << wrong.size() << "\n";
  for (const std::string& line : wrong) std::cout << "  " << line << "\n";
  std::cout << "long form without a drawing (not in LONG.FRM): " << noDrawing.size() << "\n";
  for (const std::string& line : noDrawing) std::cout << "  " << line << "\n";
  // Every word gets its own pairs: only the entries that merely refer to
  // another one may lack theirs.
  for (const std::string& line : wrong)
    EXPECT_NE(line.find("only refers"), std::string::npos) << line;
}

// The starter data are numbered as the import numbers: each number of its
// character table is the import's pair.
TEST_F(OpenData, TheStarterDataFollowTheNumbering) {
  cardtool::CharacterTable table;
  bool found = false;
  std::string error;
  // The macro must expand to a string literal, since it is joined with the file name beside it
  // when compiled. Reading and finding are reported apart, so found is asserted on its own below:
  // a successful read does not by itself say that there was a table.
  ASSERT_TRUE(cardtool::readCharacterTable(SAMPLE_DATA_DIR "/HANZI.TXT", table, found, error))
      << error;
  ASSERT_TRUE(found);
  // The exact size keeps the loop below from passing over an empty or shortened table. It has to
  // be changed when characters are added to the starter data or taken out.
  EXPECT_EQ(table.size(), 48u);
  for (const auto& [number, forms] : table) {
    // Numbers in the starter table and in the import must mean the same pair. The assertion on the
    // pointer ends the test at once, because the next check reads through it.
    const cardtool::NumberedPair* pair = cardtool::pairOf(*data_, number);
    ASSERT_NE(pair, nullptr) << number;
    // Both forms are joined, short before long on each side, so one comparison covers the two and
    // a failure shows them together.
    EXPECT_EQ(pair->shortForm + pair->longForm, forms.first + forms.second) << number;
  }
}

// The words of a meaning in lower case, letters and digits only.
std::set<std::string> wordsOfMeaning(const std::string& meaning) {
  std::set<std::string> words;
  std::string word;
  // The added space ends the last word. Without it a meaning that closes on a letter, such as
  // "good", would leave that word in the buffer and out of the set.
  for (char c : meaning + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      // A word is stored only when the buffer holds something, so the comma and space in "hello,
      // hi" do not put an empty word between the two. A word that comes twice is kept once by the
      // set.
      words.insert(word);
      word.clear();
    }
  }
  return words;
}

// A fault of a meaning in a lesson: cut, bracketed, a reference.
std::string meaningFault(const std::string& meaning) {
  // The checks run in this order and the first that matches names the fault, so a meaning with
  // several faults shows one of them. An empty answer means that none was found.
  if (cardtool::endsDangling(meaning))
    return "cut on a dangling word";
  // Brackets left with nothing between them, or more of one kind than of the other. Only the
  // totals are compared: "to go (on" has one opening and no closing bracket and is a fault.
  if (meaning.find("()") != std::string::npos || meaning.find("( )") != std::string::npos ||
      std::count(meaning.begin(), meaning.end(), '(') !=
          std::count(meaning.begin(), meaning.end(), ')'))
    return "brackets";
  // These are plain searches that mind upper and lower case. The space after "see" lets "to see,
  // to look" through, where a comma follows, while "see 叫" is caught; "CL" is looked for in
  // capitals, as the dictionary writes its measure words.
  for (const char* reference : {"variant of", "see ", "abbr", "CL", "classifier used"})
    if (meaning.find(reference) != std::string::npos)
      return "a reference";
  return "";
}

// The commonest words, as a learner types them, against what a teacher gives
// first: a word of the meaning must be one of the accepted key words, written
// by us (not taken from the table the tool uses).
TEST_F(OpenData, TheCommonestWordsHaveTheMeaningATeacherGivesFirst) {
  // The second column lists the accepted key words with spaces between them, and one match is
  // enough. They must be written as wordsOfMeaning cuts a meaning: in lower case ("i me") and
  // split at the apostrophe, so "haven" is there to match "haven't".
  const char* const WORDS[][2] = {{"的", "of"},
                                  {"我", "i me"},
                                  {"了", "completed change action"},
                                  {"不", "not no"},
                                  {"是", "be yes"},
                                  {"你", "you"},
                                  {"一", "one"},
                                  {"在", "at in"},
                                  {"有", "have"},
                                  {"就", "then just once"},
                                  {"人", "person people"},
                                  {"要", "want will"},
                                  {"好", "good well"},
                                  {"都", "all both"},
                                  {"也", "also too"},
                                  {"和", "and with"},
                                  {"想", "think want miss"},
                                  {"还", "still also"},
                                  {"啊", "ah oh"},
                                  {"吧", "suggestion particle"},
                                  {"这", "this"},
                                  {"很", "very"},
                                  {"会", "can will"},
                                  {"来", "come"},
                                  {"年", "year"},
                                  {"能", "can able"},
                                  {"去", "go"},
                                  {"着", "ing ongoing progress"},
                                  {"说", "speak say talk"},
                                  {"天", "day sky"},
                                  {"到", "arrive reach"},
                                  {"自己", "oneself self"},
                                  {"看", "see look watch"},
                                  {"多", "many much"},
                                  {"上", "up on above"},
                                  {"过", "pass cross"},
                                  {"大", "big large"},
                                  {"吗", "question"},
                                  {"没", "not no"},
                                  {"又", "again"},
                                  {"爱", "love"},
                                  {"给", "give"},
                                  {"三", "three"},
                                  {"小", "small little"},
                                  {"中", "middle in among"},
                                  {"他", "he him"},
                                  {"我们", "we us"},
                                  {"今天", "today"},
                                  {"一下", "bit once briefly"},
                                  {"什么", "what"},
                                  {"那", "that"},
                                  {"让", "let allow"},
                                  {"得", "get obtain"},
                                  {"太", "too very"},
                                  {"吃", "eat"},
                                  {"只", "only"},
                                  {"对", "right correct"},
                                  {"比", "than compare"},
                                  {"没有", "not haven"},
                                  {"为", "for"},
                                  {"可以", "can may"},
                                  {"次", "time times occurrence"},
                                  {"每", "each every"},
                                  {"里", "inside in"},
                                  {"再", "again"},
                                  {"种", "kind type"},
                                  {"真", "real really true"},
                                  {"家", "home family"},
                                  {"大家", "everyone everybody"},
                                  {"被", "by passive"},
                                  {"做", "do make"},
                                  {"一起", "together"},
                                  {"才", "only just"},
                                  {"快乐", "happy"},
                                  {"下", "down below"},
                                  {"这个", "this"},
                                  {"两", "two"},
                                  {"呢", "question particle"},
                                  {"新", "new"},
                                  {"知道", "know"},
                                  {"睡", "sleep"},
                                  {"而", "and but"},
                                  {"现在", "now"},
                                  {"试", "try test"},
                                  {"喜欢", "like"},
                                  {"用", "use"},
                                  {"等", "wait"},
                                  {"她", "she"},
                                  {"玩", "play"},
                                  {"时候", "time"},
                                  {"谁", "who"},
                                  {"可", "can may but"},
                                  {"更", "more"},
                                  {"朋友", "friend"},
                                  {"国", "country nation"},
                                  {"你们", "you"},
                                  {"开始", "begin start"},
                                  {"怎么", "how"},
                                  {"生活", "life live"},
                                  {"后", "after behind back"},
                                  {"事", "matter thing"},
                                  {"真的", "really truly"},
                                  {"手机", "phone"},
                                  {"回家", "home"},
                                  {"买", "buy"},
                                  {"因为", "because"},
                                  {"几", "how several"},
                                  {"快", "fast quick"},
                                  {"希望", "hope"},
                                  {"明天", "tomorrow"},
                                  {"钱", "money"},
                                  {"觉得", "think feel"},
                                  {"月", "month moon"},
                                  {"走", "walk go"},
                                  {"喝", "drink"},
                                  {"这里", "here"},
                                  {"请", "please invite"},
                                  {"叫", "call called"},
                                  {"东西", "thing"},
                                  {"问", "ask"},
                                  {"先生", "mr sir husband"},
                                  {"哪", "which"},
                                  {"累", "tired"},
                                  {"最", "most est"},
                                  {"告诉", "tell"},
                                  {"住", "live"},
                                  {"菜", "dish vegetable"},
                                  {"猫", "cat"},
                                  {"一点儿", "little bit"},
                                  {"好玩儿", "fun"},
                                  {"老师", "teacher"},
                                  {"妈妈", "mom mother mum mama"},
                                  {"爸爸", "father dad"},
                                  {"高兴", "happy glad"},
                                  {"学生", "student"},
                                  {"学习", "study learn"},
                                  {"电脑", "computer"},
                                  {"水", "water"},
                                  {"书", "book"}};
  std::vector<std::string> lines;
  for (const auto& w : WORDS) lines.push_back(w[0]);
  const std::vector<cardtool::WordReading> readings = cardtool::readWords(*data_, lines);
  std::string wrong;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& meaning = readings[i].meaning;
    const std::set<std::string> words = wordsOfMeaning(meaning);
    bool accepted = false;
    // Whole words are compared, not parts of words: for 好 a meaning "good, well" holds the word
    // good and is accepted, while "goods" would not be.
    for (const std::string& key : cardtool::splitOn(WORDS[i][1], ' '))
      accepted = accepted || words.count(key);
    // A key word does not excuse a fault: a meaning that has the right word but is cut, badly
    // bracketed or a mere reference still fails.
    const std::string fault = meaningFault(meaning);
    if (!readings[i].used || !accepted || !fault.empty())
      wrong += lines[i] + ": \"" + meaning + "\" " + fault + readings[i].why + " (wanted one of " +
               WORDS[i][1] + ")\n";
  }
  EXPECT_EQ(wrong, "");
  // Keeps the table from shrinking to a size at which an empty list of mistakes would say little.
  EXPECT_GE(lines.size(), 100u);
}

// A word of one character has the reading it is first met with as a word,
// which may not be the one its character teaches in compounds.
TEST_F(OpenData, OneCharacterWordsHaveTheReadingTheyAreMetWith) {
  // The reading here may differ from the one in the table of characters above: 干 is taught as gan1
  // there, but as a word on its own it must come out as gan4.
  const char* const WORDS[][2] = {{"累", "lei4"}, {"更", "geng4"},  {"干", "gan4"}, {"处", "chu4"},
                                  {"为", "wei4"}, {"长", "chang2"}, {"还", "hai2"}, {"好", "hao3"},
                                  {"觉", "jue2"}, {"都", "dou1"},   {"得", "de2"},  {"要", "yao4"}};
  std::vector<std::string> lines;
  for (const auto& w : WORDS) lines.push_back(w[0]);
  const std::vector<cardtool::WordReading> readings = cardtool::readWords(*data_, lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The count is asserted before the first syllable is read, since a word that found no entry
    // may have none. It also makes sure that one character gives one syllable.
    ASSERT_EQ(readings[i].syllables.size(), 1u) << lines[i];
    EXPECT_EQ(spelled(readings[i].syllables[0]), WORDS[i][1]) << lines[i];
  }
  // Our table's every reading is one the dictionary gives the word.
  for (const cardtool::TaughtWord& row : cardtool::taughtWords()) {
    // A row without PinYin sets no reading for its word, so there is nothing to compare with the
    // dictionary.
    if (row.pinyin.empty())
      continue;
    std::vector<cardtool::Syllable> syllables;
    for (const std::string& piece : cardtool::splitOn(std::string(row.pinyin), ' ')) {
      // Each piece between spaces must be a syllable with its tone. A piece that does not parse is
      // reported with its word, and the check goes on to the rows after it.
      cardtool::Syllable s;
      EXPECT_TRUE(cardtool::parseSyllable(piece, s)) << row.word;
      syllables.push_back(s);
    }
    // A word can have several entries, one for each reading, and it is enough that one has exactly
    // these syllables, tones included. The index holds positions in the list of entries. A word
    // the dictionary lacks leaves found false and fails.
    bool found = false;
    const auto entries = data_->dictionary.bySimplified.find(std::string(row.word));
    if (entries != data_->dictionary.bySimplified.end())
      for (size_t e : entries->second)
        found = found || data_->dictionary.entries[e].syllables == syllables;
    EXPECT_TRUE(found) << row.word << " " << row.pinyin;
  }
}

// The ready course: the 1,000 commonest words, every meaning whole, and no
// screen offering a wrong answer that shares the word's meaning.
TEST_F(OpenData, TheCourseOfTheCommonestWordsOffersNoSynonyms) {
  // The rest of the data can load without word frequencies. Without them there is no order of
  // commonness to choose words by, so this test alone is skipped.
  if (data_->wordFrequencies.empty())
    GTEST_SKIP() << "no word frequencies";
  const std::vector<std::string> words = cardtool::commonestWords(*data_, 1000);
  // Fewer words would make a shorter course whose checks could still pass, so the number is
  // settled first.
  ASSERT_EQ(words.size(), 1000u);
  std::string list;
  for (const std::string& w : words) list += w + "\n";
  cardtool::LessonSet lessons;
  std::string error;
  ASSERT_TRUE(cardtool::makeLessons(list, *data_, {"WORDSA", 1}, lessons, error)) << error;
  // A word that cannot be made into a lesson is listed as left out and does not make makeLessons
  // fail, so that list has to be looked at separately.
  EXPECT_TRUE(lessons.leftOut.empty());
  int screens = 0;
  std::string wrong;
  for (const cardtool::LessonFile& file : lessons.files) {
    for (const common::LessonScreen& screen : file.screens) {
      ++screens;
      // The first meaning of a screen is the right answer, and the three after it are the wrong
      // ones offered beside it.
      const std::string word = screen.meaning[0].str();
      const std::string fault = meaningFault(cardtool::trimmed(word));
      // The same words come again in each romanization, so a faulty meaning is reported from the
      // .PIN files only, to be listed once. The wrong answers are checked in every file, because
      // each screen has its own.
      if (!fault.empty() && file.fileName.find(".PIN") != std::string::npos)
        wrong += file.fileName + ": \"" + word + "\" " + fault + "\n";
      for (int c = 1; c < 4; ++c)
        if (common::sharesMeaning(word, screen.meaning[c].str()))
          wrong +=
              file.fileName + ": \"" + word + "\" offers \"" + screen.meaning[c].str() + "\"\n";
    }
  }
  EXPECT_EQ(wrong, "");
  // The floor also keeps the empty list above from meaning merely that no screens were made.
  EXPECT_GT(screens, 2900);  // each word in each romanization, a few Wade-Giles cannot spell
}

// The dictionary as a learner looks words up in it, through an index made
// once: each lookup (the index opened as a new command opens it, then the
// query) well under 50 ms.
TEST_F(OpenData, LookupFindsWordsByMeaningPinyinAndEitherScriptQuickly) {
  const cardtool::ImportSources sources = cardtool::sourcesUnder(dataFolder());
  cardtool::PartsTable parts;
  std::string error;
  ASSERT_TRUE(readParts(parts, error)) << error;
  // The stamp stands for the data the index is made from. The same one goes into the index and
  // into each reading of it below; with another one the index would be taken as made from other
  // data and not be fine.
  const std::string stamp = cardtool::dataStamp(sources);
  // The index is made once, before the clock starts, since a learner's lookups find it ready. Its
  // making is not part of the 50 ms.
  const std::string text = cardtool::lookupIndexText(*data_, parts, stamp);
  testsupport::TempDir dir;
  testsupport::writeText("lookup.idx", text);
  // query, what the first entry starts with
  const char* const CASES[][2] = {{"money", "钱 (錢)  qián  money"}, {"nihao", "你好  nǐ hǎo"},
                                  {"錢", "钱 (錢)  qián"},           {"ni3hao3", "你好  nǐ hǎo"},
                                  {"nǐ hǎo", "你好  nǐ hǎo"},        {"tired", "累  lèi  tired"}};
  for (const auto& c : CASES) {
    std::vector<double> times_ms;
    cardtool::LookupResult result;
    for (int run = 0; run < 5; ++run) {
      // The clock starts before the index is opened and stops after the query, so reading and
      // checking the file count as they do for a new command. It is a steady clock, which a change
      // of the system time does not move.
      const auto start = std::chrono::steady_clock::now();
      // A new index object for each run, so no run gains from what an earlier one had already read
      // into it.
      cardtool::LookupIndex index;
      std::string why;
      ASSERT_EQ(cardtool::readLookupIndex("lookup.idx", stamp, index, why),
                cardtool::IndexState::fine)
          << why;
      result = cardtool::lookUp(index, c[0], 10);
      times_ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    // This looks at the result of the last run. It must stop the test when the result is empty,
    // because front() below needs an entry.
    ASSERT_FALSE(result.entries.empty()) << c[0] << ": " << result.why;
    EXPECT_EQ(cardtool::entryLine(result.entries.front()).rfind(c[1], 0), 0u)
        << c[0] << ": " << cardtool::entryLine(result.entries.front());
    // Once sorted, the third of the five times is the median. One slow run, such as the first with
    // nothing cached yet, does not fail the test: 3, 4, 5, 6 and 80 ms count as 5.
    std::sort(times_ms.begin(), times_ms.end());
    std::cout << "lookup " << c[0] << ": " << times_ms[2] << " ms (median of 5)\n";
    EXPECT_LT(times_ms[2], 50.0) << c[0];
  }
}

// A word written with a variant long form whose entry only points to the
// word's own spelling (噁心 for 惡心, 衚衕 for 胡同) is drawn in the spelling the
// dictionary gives the word, with its meaning: nothing on its screen is false.
TEST_F(OpenData, AVariantSpellingIsDrawnAsTheWordsOwnSpelling) {
  // Each row has the spelling as typed, the long forms that must be drawn for it and the start of
  // its meaning.
  const char* const WORDS[][3] = {{"噁心", "惡心", "nausea"}, {"衚衕", "胡同", "lane"}};
  std::vector<std::string> lines;
  for (const auto& w : WORDS) lines.push_back(w[0]);
  const std::vector<cardtool::WordReading> readings = cardtool::readWords(*data_, lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The word must have been used before its numbers mean anything: a word left out could have
    // none, and the drawn text would then be empty without saying why.
    ASSERT_TRUE(readings[i].used) << lines[i] << ": " << readings[i].why;
    std::string drawn;
    for (int number : readings[i].numbers) drawn += cardtool::pairOf(*data_, number)->longForm;
    EXPECT_EQ(drawn, WORDS[i][1]) << lines[i];
    EXPECT_EQ(readings[i].meaning.rfind(WORDS[i][2], 0), 0u)
        << lines[i] << ": " << readings[i].meaning;
  }
}

// The radical of a character is the one a dictionary files it under (as we
// know them from the dictionaries, written by us; two where dictionaries
// write the radical in two forms), where the stroke data mark it; the
// parts alone would give 元 二 and 在 𠂇.
TEST_F(OpenData, TheRadicalIsTheOneDictionariesFileTheCharacterUnder) {
  // Where the second column holds two characters, as 足⻊ does, either form of the radical is
  // accepted.
  const char* const RADICALS[][2] = {
      {"你", "亻"}, {"他", "亻"},   {"们", "亻"},   {"休", "亻"},   {"好", "女"}, {"妈", "女"},
      {"姐", "女"}, {"钱", "钅"},   {"银", "钅"},   {"想", "心"},   {"思", "心"}, {"意", "心"},
      {"国", "囗"}, {"园", "囗"},   {"元", "儿"},   {"在", "土"},   {"地", "土"}, {"说", "讠"},
      {"语", "讠"}, {"吃", "口"},   {"喝", "口"},   {"河", "氵"},   {"酒", "酉"}, {"打", "扌"},
      {"找", "扌"}, {"这", "辶"},   {"道", "辶"},   {"进", "辶"},   {"茶", "艹"}, {"花", "艹"},
      {"家", "宀"}, {"明", "日"},   {"时", "日"},   {"林", "木"},   {"红", "纟"}, {"饭", "饣"},
      {"病", "疒"}, {"看", "目"},   {"热", "灬"},   {"我", "戈"},   {"天", "大"}, {"利", "刂"},
      {"男", "田"}, {"跑", "足⻊"}, {"路", "足⻊"}, {"笑", "竹⺮"},
  };
  const cardtool::ImportSources sources = cardtool::sourcesUnder(dataFolder());
  cardtool::PartsTable parts;
  std::string error;
  ASSERT_TRUE(readParts(parts, error)) << error;
  std::vector<std::string> characters;
  for (const auto& r : RADICALS) characters.push_back(r[0]);
  // This settles the radicals inside parts, so it has to come before the checks below, which would
  // otherwise see the radicals guessed from the parts alone. The counts say how many were taken
  // from the strokes and how many from the parts.
  const cardtool::RadicalCounts counts =
      cardtool::settleRadicals(parts, sources.strokeFolder, characters);
  for (const auto& r : RADICALS) {
    // at() throws for a character that has no parts, which fails the test, where operator[] would
    // quietly add an empty row.
    const std::string radical = parts.parts.at(r[0]).radical;
    // An empty radical has to be ruled out first, because a search for an empty string succeeds in
    // every string and the row would pass.
    EXPECT_TRUE(!radical.empty() && std::string(r[1]).find(radical) != std::string::npos)
        << r[0] << ": " << radical << ", a dictionary gives " << r[1];
  }
  // The meaning has to change together with the radical: 元 is settled as 儿, so the meaning must be
  // that of 儿 and not the one of 二, which its parts alone would give.
  EXPECT_EQ(parts.parts.at("元").radicalMeaning, "legs");
  // Each character is counted once, under the strokes or under the parts, so the two add up to the
  // length of the list and no character went without a radical.
  EXPECT_EQ(counts.fromStrokes + counts.byParts, static_cast<int>(characters.size()));
}

}  // namespace
