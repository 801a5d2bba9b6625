#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The realtime worlds. Wherever a world travels as text it is the enumerator's name.
enum class mapEnum : std::int32_t {
  主城 = 0,
  灵界 = 1,
};

// "主城" or "灵界".
inline const std::string& mapName(mapEnum map) {
  static const std::string mainCity = "主城";
  static const std::string realm = "灵界";
  return map == mapEnum::灵界 ? realm : mainCity;
}

// The world that travels under the name, if any does.
inline std::optional<mapEnum> mapOf(std::string_view name) {
  for (const mapEnum map : {mapEnum::主城, mapEnum::灵界}) {
    if (name == mapName(map)) {
      return map;
    }
  }
  return std::nullopt;
}
