/*
 * Converts physiques to and from their names through one table indexed by enum value.
 */
#include "data/Xtzz.h"

std::string toString(Xtzz value) {
  const int number = static_cast<int>(value);
  // Keeps the index inside the table; 32 gives "32".
  if (number < 0 || number >= XtzzCount) {
    return std::to_string(number);
  }
  return std::string(XtzzNames[number]);
}

std::optional<Xtzz> parseXtzz(std::string_view name) {
  for (int number = 0; number < XtzzCount; ++number) {
    if (XtzzNames[number] == name) {
      return static_cast<Xtzz>(number);
    }
  }
  return std::nullopt;
}
