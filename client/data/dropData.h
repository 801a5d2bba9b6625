/*
 * Describes one row of the drop data: a map, its drop chance and 35 numbered item slots, all held
 * as text. The loot code in loadJson finds the row by the map id's text and then walks the field
 * table instead of naming the slots, so the table decides which slots are read and in what order.
 */
#pragma once

#include <string>

#include "core/FieldTable.h"

// The drop table of one map: its drop rate and up to 35 item template ids, in slot order.
struct dropData {
  // The map's mapID in decimal.
  std::string mapID;
  // Drop rate in percent, a decimal integer.
  std::string chance;
  // Item template ids (itemData::itemId); an empty text is an empty slot.
  std::string item1;
  // An id repeated in several slots enters the map's loot pool once per slot, so slots 1 and 2
  // holding the same id give two copies of that item.
  std::string item2;
  std::string item3;
  std::string item4;
  std::string item5;
  std::string item6;
  std::string item7;
  std::string item8;
  std::string item9;
  std::string item10;
  std::string item11;
  std::string item12;
  std::string item13;
  std::string item14;
  std::string item15;
  std::string item16;
  std::string item17;
  std::string item18;
  std::string item19;
  std::string item20;
  std::string item21;
  std::string item22;
  std::string item23;
  std::string item24;
  std::string item25;
  std::string item26;
  std::string item27;
  std::string item28;
  std::string item29;
  std::string item30;
  std::string item31;
  std::string item32;
  std::string item33;
  std::string item34;
  std::string item35;

  // The loot code picks out "chance" and "mapID" by these exact names and takes every other
  // non-empty field for an item id. A new field of another meaning would therefore be looked up as
  // an item, and one that is not a string would not compile there.
  static constexpr auto fields() {
    return std::tuple{
        dataField("mapID", &dropData::mapID),   dataField("chance", &dropData::chance),
        dataField("item1", &dropData::item1),   dataField("item2", &dropData::item2),
        dataField("item3", &dropData::item3),   dataField("item4", &dropData::item4),
        dataField("item5", &dropData::item5),   dataField("item6", &dropData::item6),
        dataField("item7", &dropData::item7),   dataField("item8", &dropData::item8),
        dataField("item9", &dropData::item9),   dataField("item10", &dropData::item10),
        dataField("item11", &dropData::item11), dataField("item12", &dropData::item12),
        dataField("item13", &dropData::item13), dataField("item14", &dropData::item14),
        dataField("item15", &dropData::item15), dataField("item16", &dropData::item16),
        dataField("item17", &dropData::item17), dataField("item18", &dropData::item18),
        dataField("item19", &dropData::item19), dataField("item20", &dropData::item20),
        dataField("item21", &dropData::item21), dataField("item22", &dropData::item22),
        dataField("item23", &dropData::item23), dataField("item24", &dropData::item24),
        dataField("item25", &dropData::item25), dataField("item26", &dropData::item26),
        dataField("item27", &dropData::item27), dataField("item28", &dropData::item28),
        dataField("item29", &dropData::item29), dataField("item30", &dropData::item30),
        dataField("item31", &dropData::item31), dataField("item32", &dropData::item32),
        dataField("item33", &dropData::item33), dataField("item34", &dropData::item34),
        dataField("item35", &dropData::item35),
    };
  }
};
