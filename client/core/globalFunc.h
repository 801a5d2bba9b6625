#pragma once

#include <type_traits>

#include "core/FieldTable.h"

// General utilities: record copies and the daily advertisement allowance.
class globalFunc {
 public:
  // An independent copy of a record, made field by field through its table: nested records and
  // lists of them are copied, never shared. Fields the table does not list keep their defaults.
  template <HasFieldTable T>
  static T DeepCopyByReflection(const T& obj) {
    T copy{};
    forEachField<T>([&](const auto& field) { copy.*field.member = copyValue(obj.*field.member); });
    return copy;
  }

  // For each field of T, in declaration order, sets the first field of TU with the same name to
  // its value when both have the same type; fields without such a counterpart are skipped.
  template <HasFieldTable T, HasFieldTable TU>
  static void CopyPropertiesTo(const T& source, TU& dest) {
    forEachField<T>([&](const auto& from) {
      using Member = typename std::decay_t<decltype(from)>::MemberType;
      bool matched = false;
      forEachField<TU>([&](const auto& to) {
        if (matched || to.name != from.name) {
          return;
        }
        matched = true;
        if constexpr (std::is_same_v<typename std::decay_t<decltype(to)>::MemberType, Member>) {
          dest.*to.member = source.*from.member;
        }
      });
    });
  }

  // Checks the daily advertisement allowance and returns it: a new day of the month (preference
  // "day") restores "times1" to the full allowance.
  static int adTime();

  static constexpr int dailyAdAllowance = 10;

 private:
  template <class V>
  static V copyValue(const V& value) {
    if constexpr (HasFieldTable<V>) {
      return DeepCopyByReflection(value);
    } else if constexpr (isList<V>) {
      V copy;
      copy.reserve(value.size());
      for (const auto& element : value) {
        copy.push_back(copyValue(element));
      }
      return copy;
    } else {
      return value;
    }
  }
};
