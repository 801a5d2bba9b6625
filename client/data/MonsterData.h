#pragma once

#include <string>

#include "core/FieldTable.h"

// A monster template from the data files.
struct MonsterData {
  // Decimal id, matched by exact text against the ids of a map's monster range.
  std::string ID;
  std::string Name;
  float Exp = 0;
  float boss = 0;
  int Hp = 0;
  int Mp = 0;
  int DCMin = 0;
  int DCMax = 0;
  int MCMin = 0;
  int MCMax = 0;
  int AC = 0;
  int MAC = 0;
  int Hit = 0;
  float intervel = 0;

  static constexpr auto fields() {
    return std::tuple{
        dataField("ID", &MonsterData::ID),       dataField("Name", &MonsterData::Name),
        dataField("Exp", &MonsterData::Exp),     dataField("boss", &MonsterData::boss),
        dataField("Hp", &MonsterData::Hp),       dataField("Mp", &MonsterData::Mp),
        dataField("DCMin", &MonsterData::DCMin), dataField("DCMax", &MonsterData::DCMax),
        dataField("MCMin", &MonsterData::MCMin), dataField("MCMax", &MonsterData::MCMax),
        dataField("AC", &MonsterData::AC),       dataField("MAC", &MonsterData::MAC),
        dataField("Hit", &MonsterData::Hit),     dataField("intervel", &MonsterData::intervel),
    };
  }
};
