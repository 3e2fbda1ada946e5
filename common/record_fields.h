// A record's members read from and written to its bytes by its field table
// (record_layout.h): each codec names its members once, in the order of the
// table, and these put each where its row says (a choice's field at each
// choice, a slot's at each slot of each choice).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "common/record_layout.h"
#include "common/short_string.h"

namespace common {

namespace record_fields_detail {

template <typename T>
struct IsArray : std::false_type {};
template <typename T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

template <typename T>
void putValue(uint8_t* record, const FieldSpec& field, const T& value, int c, int s) {
  if constexpr (std::is_arithmetic_v<T>)
    setFieldNumber(record, field, static_cast<long>(value), c, s);
  else
    value.encode(record + field.at(c, s));
}

template <typename T>
void getValue(const uint8_t* record, const FieldSpec& field, T& value, int c, int s) {
  if constexpr (std::is_arithmetic_v<T>)
    value = static_cast<T>(fieldNumber(record, field, c, s));
  else
    value.decode(record + field.at(c, s));
}

}  // namespace record_fields_detail

// Calls visit(row, member) for each row of `fields` and the member of the same
// place in `members` (a std::tie of the record's members).
template <typename Members, typename Visit>
void forEachField(std::span<const FieldSpec> fields, Members&& members, Visit&& visit) {
  std::apply(
      [&](auto&... member) {
        size_t row = 0;
        (visit(fields[row++], member), ...);
      },
      members);
}

// Calls visit(value, c, s) for each value of a row's member: the member
// itself, each choice's (an array over the choices), or each slot's (an
// array over the choices of arrays over the slots).
template <typename M, typename Visit>
void forEachValue(M& member, Visit&& visit) {
  using Plain = std::remove_const_t<M>;
  if constexpr (!record_fields_detail::IsArray<Plain>::value) {
    visit(member, 0, 0);
  } else {
    for (int c = 0; c < static_cast<int>(member.size()); ++c) {
      if constexpr (record_fields_detail::IsArray<typename Plain::value_type>::value) {
        for (int s = 0; s < static_cast<int>(member[c].size()); ++s) visit(member[c][s], c, s);
      } else {
        visit(member[c], c, 0);
      }
    }
  }
}

// The member of one row into the record's bytes, and back.
template <typename M>
void putMember(uint8_t* record, const FieldSpec& field, const M& member) {
  forEachValue(member, [&](const auto& value, int c, int s) {
    record_fields_detail::putValue(record, field, value, c, s);
  });
}

template <typename M>
void getMember(const uint8_t* record, const FieldSpec& field, M& member) {
  forEachValue(member, [&](auto& value, int c, int s) {
    record_fields_detail::getValue(record, field, value, c, s);
  });
}

}  // namespace common
