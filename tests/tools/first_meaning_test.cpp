// The meaning a beginner is taught first: the rules on small entries written
// as the dictionary writes them, our table of the commonest words, and (where
// `./dev data` has fetched the open data) the meanings and readings of the
// commonest words as a learner types them, characters only.
#include "tools/first_meaning.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/synonym_rule.h"
#include "tools/character_import.h"
#include "tools/word_lessons.h"

namespace {

// What no meaning of a lesson may be: cut on a dangling word, an empty or
// open bracket, a reference to another word, longer than the field.
std::string faultOf(const std::string& meaning) {
  if (meaning.empty())
    return "empty";
  if (meaning.size() > cardtool::MEANING_LETTERS)
    return "longer than the field";
  if (cardtool::endsDangling(meaning))
    return "cut on a dangling word";
  if (meaning.find("()") != std::string::npos || meaning.find("( )") != std::string::npos)
    return "empty brackets";
  if (std::count(meaning.begin(), meaning.end(), '(') !=
      std::count(meaning.begin(), meaning.end(), ')'))
    return "a bracket left open";
  for (const char* reference : {"variant", "see ", "abbr", "CL", "classifier used"})
    if (meaning.find(reference) != std::string::npos)
      return std::string("a reference (") + reference + ")";
  for (char c : meaning)
    if (!(std::isalnum(static_cast<unsigned char>(c)) ||
          std::string(" ()'.,-").find(c) != std::string::npos))
      return std::string("a letter the field does not take: ") + c;
  return "";
}

TEST(FirstMeaning, SensesAsABeginnerNeedsThem) {
  // entry as the dictionary writes it, the meaning a lesson gets
  const char* const CASES[][2] = {
      // a classifier note in brackets leaves no empty brackets
      {"菜 菜 [cai4] /vegetable; greens (CL:棵[ke1])/dish (of food)/", "vegetable, greens"},
      // a bound form, a literary sense and a usage note are passed over
      {"上 上 [shang4] /(bound form) up; upper/to climb; to go up/", "to climb, to go up"},
      {"刚 刚 [gang1] /(literary) hard; firm/just; only a short while ago/", "just"},
      {"就 就 [jiu4] /(after a suppositional clause) in that case; then/only/", "only"},
      {"最 最 [zui4] /(before an adjective or verb) to the highest degree/most/", "most"},
      // whole senses only, never a dangling "to"
      {"告诉 告诉 [gao4 su5] /to tell; to inform; to let know/", "to tell, to inform"},
      {"住 住 [zhu4] /to live; to reside; to stay/", "to live, to reside"},
      {"体验 体验 [ti3 yan4] /to experience for oneself/", "to experience for oneself"},
      {"关注 关注 [guan1 zhu4] /to pay attention to the matter at hand/", "to pay attention"},
      {"获得 获得 [huo4 de2] /to obtain; to receive; to get/", "to obtain, to receive"},
      // a tag of the kind of word is left off
      {"这 这 [zhe4] /(pronoun) this; these/", "this, these"},
      {"咖啡 咖啡 [ka1 fei1] /(loanword) coffee/CL:杯[bei1]/", "coffee"},
      // a word of one sense takes the next one-word sense
      {"天 天 [tian1] /day/sky/heaven/", "day, sky"},
      // a surname and a classifier teach nothing by themselves
      {"颗 颗 [ke1] /classifier for small spheres/", ""},
      {"王 王 [wang2] /surname Wang/king or monarch/", "king or monarch"},
      // a cross-reference takes the meaning of the word it points to
      {"一點兒 一点儿 [yi1 dian3 r5] /erhua variant of 一點|一点[yi1 dian3]/", "a bit, a little"},
      {"好玩兒 好玩儿 [hao3 wan2 r5] /erhua variant of 好玩[hao3 wan2]/", "amusing, fun"},
  };
  std::string text =
      "一點 一点 [yi1 dian3] /a bit; a little/\n好玩 好玩 [hao3 wan2] /amusing; fun/\n";
  for (const auto& c : CASES) text += std::string(c[0]) + "\n";
  cardtool::Dictionary dictionary;
  std::string error;
  ASSERT_TRUE(cardtool::parseDictionary(text, dictionary, error)) << error;
  cardtool::indexWords(dictionary);
  for (size_t i = 0; i < std::size(CASES); ++i) {
    const std::string meaning = cardtool::beginnerMeaning(dictionary, dictionary.entries[i + 2]);
    EXPECT_EQ(meaning, CASES[i][1]) << CASES[i][0];
    if (!meaning.empty()) {
      EXPECT_EQ(faultOf(meaning), "") << meaning;
    }
  }
}

TEST(FirstMeaning, DanglingEnds) {
  for (const char* dangling :
       {"to tell, to inform, to", "before an adjective or", "classifier used before a",
        "because, owing to, on", "owing to, on account of the"})
    EXPECT_TRUE(cardtool::endsDangling(dangling)) << dangling;
  for (const char* whole : {"to", "I, me, my", "at, in", "to be", "to think (about)", "a",
                            "to be fond of", "towards, to", "by, from", "and, with"})
    EXPECT_FALSE(cardtool::endsDangling(whole)) << whole;
}

TEST(FirstMeaning, OurTableIsSortedAndEachRowFitsTheField) {
  const auto rows = cardtool::taughtWords();
  ASSERT_GE(rows.size(), 100u);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(rows[i - 1].word, rows[i].word) << rows[i].word;
    }
    EXPECT_EQ(cardtool::taughtWord(rows[i].word), &rows[i]);
    if (!rows[i].meaning.empty()) {
      EXPECT_EQ(faultOf(std::string(rows[i].meaning)), "") << rows[i].word;
    }
    EXPECT_EQ(rows[i].pinyin.empty(), rows[i].meaning.empty()) << rows[i].word;
  }
  EXPECT_EQ(cardtool::taughtWord("不在表里"), nullptr);
}

}  // namespace
