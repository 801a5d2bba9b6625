/*
 * Finds a field's index by scanning the names in order, on every access by name.
 */
#include "game/Attributes.h"

#include <stdexcept>
#include <string>

std::size_t Attributes::indexOf(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) {
      return i;
    }
  }
  throw std::out_of_range("no attribute " + std::string(name));
}
