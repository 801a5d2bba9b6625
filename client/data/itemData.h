#pragma once

#include <chrono>
#include <string>

#include "core/FieldTable.h"

// An item template from the data files, or an item some character owns.
struct itemData {
  // The server's id of an owned item; 0 in templates.
  int id = 0;
  // Template id; for equipment "3" followed by a two-character slot code.
  std::string itemId;
  int userId = 0;
  std::string name;
  std::string photo;
  int lv = 0;
  int lucky = 0;
  int spd = 0;
  int hp = 0;
  int ac = 0;
  int mac = 0;
  int dc1 = 0;
  int dc2 = 0;
  int mc1 = 0;
  int mc2 = 0;
  int sc1 = 0;
  int sc2 = 0;
  int need = 0;
  int needLv = 0;
  int price = 0;
  std::string type;
  std::string ImageResource;
  std::string adj;
  // Position in the list the inventory page shows; reassigned whenever the list is built.
  int selfId = 0;
  // "1" while equipped, "0" otherwise.
  std::string equip;
  std::chrono::system_clock::time_point creaTime{};

  static constexpr auto fields() {
    return std::tuple{
        dataField("id", &itemData::id),
        dataField("itemId", &itemData::itemId),
        dataField("userId", &itemData::userId),
        dataField("name", &itemData::name),
        dataField("photo", &itemData::photo),
        dataField("lv", &itemData::lv),
        dataField("lucky", &itemData::lucky),
        dataField("spd", &itemData::spd),
        dataField("hp", &itemData::hp),
        dataField("ac", &itemData::ac),
        dataField("mac", &itemData::mac),
        dataField("dc1", &itemData::dc1),
        dataField("dc2", &itemData::dc2),
        dataField("mc1", &itemData::mc1),
        dataField("mc2", &itemData::mc2),
        dataField("sc1", &itemData::sc1),
        dataField("sc2", &itemData::sc2),
        dataField("need", &itemData::need),
        dataField("needLv", &itemData::needLv),
        dataField("price", &itemData::price),
        dataField("type", &itemData::type),
        dataField("ImageResource", &itemData::ImageResource),
        dataField("adj", &itemData::adj),
        dataField("selfId", &itemData::selfId),
        dataField("equip", &itemData::equip),
        localField("creaTime", &itemData::creaTime),
    };
  }
};
