#pragma once

#include <string>

#include "core/FieldTable.h"

// A map of the adventure; with only mapID and level filled, a progress entry.
struct mapData {
  int mapID = 0;
  std::string name;
  std::string icon;
  // The map's monster ids as "first-last", both ends included, such as "100001-100003".
  std::string monster;
  int MonsterCount = 0;
  int need_lv = 0;
  // Progress entries: the deepest floor reached on the map.
  int level = 0;

  static constexpr auto fields() {
    return std::tuple{
        dataField("mapID", &mapData::mapID),
        dataField("name", &mapData::name),
        dataField("icon", &mapData::icon),
        dataField("monster", &mapData::monster),
        dataField("MonsterCount", &mapData::MonsterCount),
        dataField("need_lv", &mapData::need_lv),
        dataField("level", &mapData::level),
    };
  }
};
