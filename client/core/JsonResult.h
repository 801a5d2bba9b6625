#pragma once

#include <optional>
#include <string>

// The outcome of reading a value from JSON: the value, or where and why reading failed.
template <class T>
struct JsonResult {
  std::optional<T> value;
  // Path of the failing field, such as "md.level" or "InventoryitemList[2].name"; empty when
  // the text itself is malformed or the top-level value has the wrong shape.
  std::string field;
  // A message for the log that names the field.
  std::string error;

  explicit operator bool() const { return value.has_value(); }
};
