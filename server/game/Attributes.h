#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// A character's aptitudes and combat values: a whole number for each of a fixed set of field
// names, kept flat so that copying a character allocates nothing for them.
class Attributes {
 public:
  // The field names in the order of their text, which the stored and the shown JSON keep.
  static constexpr std::array<std::string_view, 20> kNames = {
      "ac",  "dc1", "dc2", "df",  "hlg", "hp", "jf",  "jlg", "ld", "lq",
      "mac", "mc1", "mc2", "mlg", "mp",  "qf", "slg", "tlg", "xf", "zf"};

  // The value of the field of this name; std::out_of_range for a name not in kNames.
  int& operator[](std::string_view name) { return values_[indexOf(name)]; }
  int operator[](std::string_view name) const { return values_[indexOf(name)]; }
  // The value of the field kNames[index].
  int at(std::size_t index) const { return values_[index]; }

  bool operator==(const Attributes&) const = default;

 private:
  static std::size_t indexOf(std::string_view name);

  std::array<int, kNames.size()> values_{};
};
