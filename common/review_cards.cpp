/*
 * Finds the kinds a card can be asked in and builds a card's key; both kind tests go through the
 * table look-up, so an unknown letter is neither.
 */
#include "common/review_cards.h"

#include <cstdio>
#include <string_view>

namespace common {

namespace {

uint32_t fnv1a(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (unsigned char b : bytes) {
    hash ^= b;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

const CardKind* cardKind(char letter) {
  for (const CardKind& kind : CARD_KINDS)
    if (kind.letter == letter)
      return &kind;
  return nullptr;
}

bool isGivenKind(char letter) {
  const CardKind* kind = cardKind(letter);
  return kind && kind->given;
}

bool isSelectKind(char letter) {
  const CardKind* kind = cardKind(letter);
  return kind && kind->select;
}

std::string cardKey(const LessonScreen& screen, char given, char select) {
  // Only choice 1 counts as the word. The zero bytes keep the texts apart: "ab" with "c" hashes
  // differently from "a" with "bc".
  std::string word = screen.meaning[0].str() + '\0' + screen.sound[0].str() + '\0';
  for (int s = 0; s < 4; ++s) {
    const int16_t number = screen.characterNumber[0][s];
    word += static_cast<char>(number & 0xFF);
    word += static_cast<char>((number >> 8) & 0xFF);
    word += static_cast<char>(screen.toneNumber[0][s]);
    word += static_cast<char>(screen.tonePlace[0][s]);
  }
  // Eight hex digits and the closing zero.
  char digest[9];
  std::snprintf(digest, sizeof digest, "%08x", fnv1a(word));
  return std::to_string(screen.screenNumber) + ":" + given + select + ":" + digest;
}

}  // namespace common
