#pragma once

#include <cstdint>
#include <string>

// An item in a character's bag as the server stores it.
struct StoredItem {
  std::int64_t id = 0;
  std::int64_t owner = 0;   // the account's id
  std::string equip = "0";  // "1" while worn
  std::string itemId;       // its template's
  std::string fields;       // the JSON object of its template's fields and its roll
};
