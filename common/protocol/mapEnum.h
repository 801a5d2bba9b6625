#pragma once

#include <cstdint>
#include <string>

// The realtime worlds. Wherever a world travels as text it is the enumerator's name.
enum class mapEnum : std::int32_t {
  主城 = 0,
  灵界 = 1,
};

// "主城" or "灵界".
inline std::string mapName(mapEnum map) {
  return map == mapEnum::灵界 ? "灵界" : "主城";
}
