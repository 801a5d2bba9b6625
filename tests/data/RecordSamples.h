/*
 * Supplies one filled map, item and person, each paired with the JSON text that it should write.
 * The person nests the sample map and item, and its JSON is assembled from their texts in the same
 * way, so a change to a nested sample must be made in both its function and its constant. Because
 * the functions return by value, a test may alter its sample without affecting others. The
 * round-trip and the copy tests both build on these values.
 */
#pragma once

#include <chrono>

#include "data/PersonData.h"
#include "data/itemData.h"
#include "data/mapData.h"

// Records with every data field set to a distinct value, and their JSON forms.
inline mapData sampleMap() {
  // Several tests quote these values directly, such as level 7 in the deep copy test, so changing
  // one here means changing it there as well.
  mapData map;
  map.mapID = 1001;
  map.name = "落云山";
  map.icon = "icon2";
  map.monster = "100004-100006";
  map.MonsterCount = 3;
  map.need_lv = 6;
  map.level = 7;
  return map;
}

inline constexpr const char* kSampleMapJson = R"({"mapID": 1001, "name": "落云山",
  "icon": "icon2", "monster": "100004-100006", "MonsterCount": 3, "need_lv": 6, "level": 7})";

inline itemData sampleItem() {
  itemData item;
  item.id = 1;
  // itemId is text while id is a number, so the JSON must quote one and not the other.
  item.itemId = "30102";
  item.userId = 3;
  item.name = "青锋剑";
  item.photo = "p5";
  item.lv = 6;
  // The negative value shows that the sign survives the trip.
  item.lucky = -7;
  item.spd = 8;
  item.hp = 9;
  item.ac = 10;
  item.mac = 11;
  item.dc1 = 12;
  item.dc2 = 13;
  item.mc1 = 14;
  item.mc2 = 15;
  item.sc1 = 16;
  item.sc2 = 17;
  item.need = 18;
  item.needLv = 19;
  item.price = 20;
  item.type = "武器";
  item.ImageResource = "r22";
  item.adj = "a23";
  item.selfId = 24;
  item.equip = "1";
  // 26 hours after the clock's epoch, so a copy that drops the time is told apart from one that
  // keeps it. The field has no key in kSampleItemJson, since creaTime is not written.
  item.creaTime = std::chrono::system_clock::time_point(std::chrono::hours(26));
  return item;
}

inline constexpr const char* kSampleItemJson = R"({"id": 1, "itemId": "30102", "userId": 3,
  "name": "青锋剑", "photo": "p5", "lv": 6, "lucky": -7, "spd": 8, "hp": 9, "ac": 10, "mac": 11,
  "dc1": 12, "dc2": 13, "mc1": 14, "mc2": 15, "sc1": 16, "sc2": 17, "need": 18, "needLv": 19,
  "price": 20, "type": "武器", "ImageResource": "r22", "adj": "a23", "selfId": 24, "equip": "1"})";

inline PersonData samplePerson() {
  PersonData person;
  person.loginDate = "2024-05-01 08:00:00";
  person.userId = 2;
  person.updateTime = "u3";
  person.createTime = "c4";
  person.nickName = "韩立";
  person.userName = "hanli";
  person.levelName = "炼气一阶";
  person.absorbExp = 8;
  person.level = 9;
  person.exp = 10;
  person.hasExp = 11;
  person.hp = 12;
  person.mp = 13;
  person.dc1 = 14;
  person.dc2 = 15;
  person.mc1 = 16;
  person.mc2 = 17;
  person.ac = 18;
  person.mac = 19;
  person.jlg = 20;
  person.mlg = 21;
  person.slg = 22;
  person.hlg = 23;
  person.tlg = 24;
  person.df = 25;
  person.xf = 26;
  person.jf = 27;
  person.qf = 28;
  person.zf = 29;
  person.ld = 30;
  person.lq = 31;
  person.tz = "凡体";
  person.registerFinish = "1";
  person.allowPoint = 34;
  person.adCount = 35;
  // Differs from the default time for the sake of the copy and init tests; like creaTime it has no
  // key in the JSON text.
  person.adDate = std::chrono::system_clock::time_point(std::chrono::hours(36));
  person.adTimes = 37;
  person.randomMin = 38;
  person.adCheck = true;
  person.md = sampleMap();
  // One element is enough to check that the list is written and that a deep copy does not share
  // its items.
  person.Inventoryitems = {sampleItem()};
  // 45.5 and 47.25 are exact in binary, so the floats match the parsed JSON numbers exactly.
  person.startTime = 45.5f;
  person.stopTime = 3;
  person.currentHp = 47.25f;
  person.hangUpTime = "1小时2分";
  person.getExp = 49;
  return person;
}

// The first operand is a std::string because two character pointers cannot be joined with +. The
// pieces must stay valid JSON only once joined: the text breaks off after the md key and again
// inside the Inventoryitems brackets.
inline const std::string kSamplePersonJson = std::string(R"({"loginDate": "2024-05-01 08:00:00",
  "userId": 2, "updateTime": "u3", "createTime": "c4", "nickName": "韩立", "userName": "hanli",
  "levelName": "炼气一阶", "absorbExp": 8, "level": 9, "exp": 10, "hasExp": 11, "hp": 12,
  "mp": 13, "dc1": 14, "dc2": 15, "mc1": 16, "mc2": 17, "ac": 18, "mac": 19, "jlg": 20,
  "mlg": 21, "slg": 22, "hlg": 23, "tlg": 24, "df": 25, "xf": 26, "jf": 27, "qf": 28, "zf": 29,
  "ld": 30, "lq": 31, "tz": "凡体", "registerFinish": "1", "allowPoint": 34, "adCount": 35,
  "adTimes": 37, "randomMin": 38, "adCheck": true, "md": )") +
                                             kSampleMapJson + R"(, "Inventoryitems": [)" +
                                             kSampleItemJson + R"(],
  "startTime": 45.5, "stopTime": 3, "currentHp": 47.25, "hangUpTime": "1小时2分", "getExp": 49})";
