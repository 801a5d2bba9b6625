#pragma once

#include <tuple>
#include <vector>

#include "core/FieldTable.h"

// The shape of a shipped data file: {"gameData": [record, ...]}.
template <class T>
struct GameData {
  std::vector<T> gameData;

  static constexpr auto fields() { return std::tuple{dataField("gameData", &GameData::gameData)}; }
};
