#pragma once

#include <vector>

#include "core/FieldTable.h"
#include "data/itemData.h"
#include "data/mapData.h"

// The local save record: spirit stones, the current map, the items found and map progress.
struct BaseData {
  int price = 0;
  mapData md;
  std::vector<itemData> InventoryitemList;
  // Per map (mapID) the deepest floor reached (level); at most one entry per map.
  std::vector<mapData> mapLevelList;

  static constexpr auto fields() {
    return std::tuple{
        dataField("price", &BaseData::price),
        dataField("md", &BaseData::md),
        dataField("InventoryitemList", &BaseData::InventoryitemList),
        dataField("mapLevelList", &BaseData::mapLevelList),
    };
  }
};
