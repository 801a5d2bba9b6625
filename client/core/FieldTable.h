#pragma once

#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Field.h"

// True for list fields, whose elements are read, written and copied one by one.
template <class T>
inline constexpr bool isList = false;
template <class E, class A>
inline constexpr bool isList<std::vector<E, A>> = true;

// A record lists its fields once, in declaration order, in a static fields() returning a tuple
// of Field entries; JSON reading and writing, copying and lookup by name all walk that table.
template <class T>
concept HasFieldTable = requires {
  std::tuple_size<decltype(T::fields())>::value;
};

// Calls visit(field) for every entry of T's table, in declaration order.
template <HasFieldTable T, class Visit>
constexpr void forEachField(Visit&& visit) {
  std::apply([&](const auto&... field) { (visit(field), ...); }, T::fields());
}

// The member of type M named `name`, or null when the record has no field of that name and
// type. Works on const records too, giving a pointer to const.
template <class M, class R>
requires HasFieldTable<std::remove_const_t<R>>
auto fieldByName(R& record, std::string_view name) {
  using Result = std::conditional_t<std::is_const_v<R>, const M, M>;
  Result* found = nullptr;
  forEachField<std::remove_const_t<R>>([&](const auto& field) {
    using Entry = std::decay_t<decltype(field)>;
    if constexpr (std::is_same_v<typename Entry::MemberType, M>) {
      if (found == nullptr && field.name == name) {
        found = &(record.*field.member);
      }
    }
  });
  return found;
}
