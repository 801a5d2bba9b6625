#pragma once

#include <string>
#include <string_view>

struct PersonData;

// One line of a character sheet: a label and an integer field of the character, or two fields
// joined by a separator, such as "物攻: 4 - 8".
struct AttributeLine {
  std::string_view label;
  std::string_view first;
  std::string_view separator = {};
  std::string_view second = {};

  std::string format(const PersonData& person) const;
  // The aptitude or combat line that a sheet shows under a child of that name ("jlg", "dc"),
  // or null when the name is not one of them.
  static const AttributeLine* named(std::string_view name);
};
