// Checks the shipped data files against what the game relies on when it loads and plays them.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Game.h"
#include "adventure/lootRoll.h"
#include "core/FieldTable.h"
#include "core/RecordJson.h"
#include "data/GameData.h"
#include "data/MonsterData.h"
#include "data/PersonData.h"
#include "data/dropData.h"
#include "data/itemData.h"
#include "data/mapData.h"
#include "platform/ComponentRegistry.h"
#include "platform/LayoutLoader.h"
#include "platform/sdl/FontCache.h"
#include "platform/sdl/TextLayout.h"
#include "platform/widgets/Text.h"
#include "support/ScopedEngine.h"

namespace {

std::string fileText(const std::string& name) {
  std::ifstream file(std::string(LINGQI_ASSETS_DIR) + "/dataDocument/" + name + ".json",
                     std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The records of a data file read the way the game reads them; a failure names the field.
template <class T>
std::vector<T> records(const std::string& name) {
  JsonResult<GameData<T>> parsed = RecordJson::fromText<GameData<T>>(fileText(name));
  EXPECT_TRUE(parsed) << name << ": " << parsed.error;
  return parsed ? parsed.value->gameData : std::vector<T>{};
}

struct GameDataSet {
  std::vector<PersonData> levels = records<PersonData>("person");
  std::vector<mapData> maps = records<mapData>("maps");
  std::vector<MonsterData> monsters = records<MonsterData>("monster");
  std::vector<dropData> drops = records<dropData>("drop");
  std::vector<itemData> items = records<itemData>("items");
};

// A plain decimal integer as the game parses one: digits only, no sign, no leading zero.
std::optional<int> decimal(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0') ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

struct Range {
  int first = 0;
  int last = 0;
};

// A map's monster range, "first-last" with first <= last.
std::optional<Range> monsterRange(const std::string& text) {
  const auto dash = text.find('-');
  if (dash == std::string::npos) {
    return std::nullopt;
  }
  auto first = decimal(std::string_view(text).substr(0, dash));
  auto last = decimal(std::string_view(text).substr(dash + 1));
  if (!first || !last || *first > *last) {
    return std::nullopt;
  }
  return Range{*first, *last};
}

std::vector<const MonsterData*> monsterPool(const GameDataSet& data, const mapData& map) {
  std::vector<const MonsterData*> pool;
  const auto range = monsterRange(map.monster);
  if (!range) {
    return pool;
  }
  for (int id = range->first; id <= range->last; ++id) {
    auto found = std::find_if(data.monsters.begin(), data.monsters.end(),
                              [&](const MonsterData& m) { return m.ID == std::to_string(id); });
    if (found != data.monsters.end()) {
      pool.push_back(&*found);
    }
  }
  return pool;
}

// The drop slots of a row in slot order, empty ones included.
std::vector<std::string> slots(const dropData& row) {
  std::vector<std::string> values;
  forEachField<dropData>([&](const auto& field) {
    if (field.name.starts_with("item")) {
      values.push_back(row.*field.member);
    }
  });
  return values;
}

const dropData* dropRow(const GameDataSet& data, const mapData& map) {
  auto found = std::find_if(data.drops.begin(), data.drops.end(), [&](const dropData& d) {
    return d.mapID == std::to_string(map.mapID);
  });
  return found == data.drops.end() ? nullptr : &*found;
}

std::vector<const itemData*> lootPool(const GameDataSet& data, const mapData& map) {
  std::vector<const itemData*> pool;
  const dropData* row = dropRow(data, map);
  if (row == nullptr) {
    return pool;
  }
  for (const std::string& slot : slots(*row)) {
    auto found = std::find_if(data.items.begin(), data.items.end(),
                              [&](const itemData& i) { return i.itemId == slot; });
    if (!slot.empty() && found != data.items.end()) {
      pool.push_back(&*found);
    }
  }
  return pool;
}

bool isEquipment(const itemData& item) {
  return item.itemId.starts_with("3");
}

std::vector<const itemData*> equipmentOf(const std::vector<const itemData*>& items) {
  std::vector<const itemData*> worn;
  std::copy_if(items.begin(), items.end(), std::back_inserter(worn),
               [](const itemData* item) { return isEquipment(*item); });
  return worn;
}

int statSum(const itemData& item) {
  return item.hp + item.ac + item.mac + item.dc1 + item.dc2 + item.mc1 + item.mc2;
}

// A monster's strongest strike: physical when it has a physical range, magic otherwise.
int strongestStrike(const MonsterData& monster) {
  return monster.DCMin > 0 || monster.DCMax > 0 ? monster.DCMax : monster.MCMax;
}

template <class T, class Value>
double mean(const std::vector<const T*>& values, Value value) {
  if (values.empty()) {
    return 0;
  }
  double sum = 0;
  for (const T* v : values) {
    sum += value(*v);
  }
  return sum / static_cast<double>(values.size());
}

// Every key of every record in the file is a data field of T and reads back as written; with
// `complete`, every data field of T is also present, since a missing one would silently read 0.
template <class T>
void expectKeysAreFieldsOf(const std::string& name, bool complete) {
  SCOPED_TRACE(name);
  const nlohmann::json raw = nlohmann::json::parse(fileText(name), nullptr, false);
  const std::vector<T> read = records<T>(name);
  ASSERT_TRUE(raw.is_object() && raw.contains("gameData") && raw["gameData"].is_array());
  ASSERT_EQ(read.size(), raw["gameData"].size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    const nlohmann::json& original = raw["gameData"][i];
    const nlohmann::json written = RecordJson::toJson(read[i]);
    for (const auto& [key, value] : original.items()) {
      ASSERT_TRUE(written.contains(key)) << "record " << i << ": no field named " << key;
      EXPECT_EQ(written[key], value) << "record " << i << ", field " << key;
    }
    if (complete) {
      for (const auto& [key, value] : written.items()) {
        EXPECT_TRUE(original.contains(key)) << "record " << i << " lacks " << key;
      }
    }
  }
}

}  // namespace

TEST(GameDataFiles, EachFileIsAnObjectHoldingOnlyAGameDataArrayOfRecords) {
  for (const char* name : {"person", "maps", "monster", "drop", "items"}) {
    SCOPED_TRACE(name);
    const std::string text = fileText(name);
    ASSERT_FALSE(text.empty());
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << "malformed JSON";
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json.size(), 1u);
    ASSERT_TRUE(json.contains("gameData"));
    ASSERT_TRUE(json["gameData"].is_array());
    EXPECT_FALSE(json["gameData"].empty());
    for (const nlohmann::json& record : json["gameData"]) {
      EXPECT_TRUE(record.is_object()) << record.dump();
    }
  }
}

TEST(GameDataFiles, EveryKeyIsAFieldOfItsRecordWithTheTypeTheRecordDeclares) {
  // Level rows need only level, name and cost; drop rows leave unused slots out.
  expectKeysAreFieldsOf<PersonData>("person", false);
  expectKeysAreFieldsOf<mapData>("maps", true);
  expectKeysAreFieldsOf<MonsterData>("monster", true);
  expectKeysAreFieldsOf<dropData>("drop", false);
  expectKeysAreFieldsOf<itemData>("items", true);
}

TEST(GameDataFiles, LevelTableStartsAtQiRefiningAndEachBreakthroughCostsMore) {
  const GameDataSet data;
  ASSERT_GE(data.levels.size(), 40u);
  EXPECT_EQ(data.levels.front().levelName, "炼气一阶");
  std::set<std::string> names;
  for (std::size_t i = 0; i < data.levels.size(); ++i) {
    const PersonData& row = data.levels[i];
    SCOPED_TRACE(row.levelName);
    EXPECT_EQ(row.level, static_cast<int>(i) + 1);
    EXPECT_FALSE(row.levelName.empty());
    EXPECT_TRUE(names.insert(row.levelName).second) << "name used twice";
    EXPECT_GT(row.exp, 0);
    // The stored energy must be able to reach the cost with room to spare.
    EXPECT_LE(row.exp, std::numeric_limits<std::int32_t>::max() / 2);
    if (i > 0) {
      EXPECT_GT(row.exp, data.levels[i - 1].exp);
    }
  }
}

// The time a breakthrough takes is its cost over the rate of 10 a tick, a tick every 5 seconds.
// A day of play is a
// visit a day: an hour in the game, 12 hours paid for the time away, and 10 rewarded videos of
// 5.5 minutes of absorption on average.
TEST(GameDataFiles, TheFirstRealmComesInMinutesAndTheTopInMonthsOfDailyPlay) {
  constexpr double tick = 5;
  constexpr double day = 13 * 3600 + 10 * 5.5 * 60;
  const GameDataSet data;
  ASSERT_GE(data.levels.size(), 2u);
  constexpr double rate = 10;
  double firstRealm = 0;
  double toTop = 0;
  for (std::size_t i = 0; i + 1 < data.levels.size(); ++i) {
    const PersonData& row = data.levels[i];
    SCOPED_TRACE(row.levelName);
    const double seconds = row.exp / rate * tick;
    if (i == 0) {
      EXPECT_LE(seconds, 60) << "the first breakthrough";
    }
    if (row.levelName.starts_with("炼气")) {
      firstRealm += seconds;
    }
    EXPECT_LE(seconds, 10 * day) << "a single breakthrough takes more than ten days";
    toTop += seconds;
  }
  EXPECT_LE(firstRealm, 3600) << "the first realm takes more than an hour";
  EXPECT_GE(toTop / day, 60) << "the top comes in less than two months";
  EXPECT_LE(toTop / day, 180) << "the top takes more than six months";
}

TEST(GameDataFiles, MapsStartWithTheNoviceTrialAndAskForRisingLevels) {
  const GameDataSet data;
  ASSERT_GE(data.maps.size(), 8u);

  // A new save starts on a built-in copy of map 1; the file's map 1 must be the same map.
  const mapData& first = data.maps.front();
  EXPECT_EQ(first.mapID, 1);
  EXPECT_EQ(first.name, "新手试练");
  EXPECT_EQ(first.MonsterCount, 1);
  EXPECT_EQ(first.monster, "100001-100003");
  EXPECT_LE(first.need_lv, 1) << "a new character must be able to enter";
  EXPECT_EQ(std::count_if(data.maps.begin(), data.maps.end(),
                          [](const mapData& m) { return m.mapID == 1001; }),
            1);

  std::set<int> ids;
  std::set<std::string> names;
  for (std::size_t i = 0; i < data.maps.size(); ++i) {
    const mapData& map = data.maps[i];
    SCOPED_TRACE(map.name);
    EXPECT_TRUE(ids.insert(map.mapID).second) << "mapID used twice";
    EXPECT_TRUE(names.insert(map.name).second) << "name used twice";
    EXPECT_GT(map.mapID, 0);
    EXPECT_GE(map.MonsterCount, 1);
    EXPECT_EQ(map.level, 0) << "the floor belongs to progress entries";
    EXPECT_TRUE(monsterRange(map.monster)) << map.monster;
    EXPECT_TRUE(std::any_of(data.levels.begin(), data.levels.end(),
                            [&](const PersonData& row) { return row.level == map.need_lv; }))
        << "no level row for need_lv " << map.need_lv;
    if (i > 0) {
      EXPECT_GT(map.need_lv, data.maps[i - 1].need_lv);
    }
  }
}

TEST(GameDataFiles, EveryIdOfEveryMapRangeHasOneMonsterTemplate) {
  const GameDataSet data;
  std::set<std::string> ids;
  for (const MonsterData& monster : data.monsters) {
    SCOPED_TRACE(monster.ID);
    EXPECT_TRUE(ids.insert(monster.ID).second) << "ID used twice";
    EXPECT_FALSE(monster.Name.empty());
    EXPECT_GT(monster.Hp, 0);
    EXPECT_LE(monster.DCMin, monster.DCMax);
    EXPECT_LE(monster.MCMin, monster.MCMax);
    EXPECT_GT(strongestStrike(monster), 0) << "a monster that cannot hurt anyone";
  }

  std::set<std::string> inRange;
  for (const mapData& map : data.maps) {
    SCOPED_TRACE(map.name);
    const auto range = monsterRange(map.monster);
    ASSERT_TRUE(range) << map.monster;
    for (int id = range->first; id <= range->last; ++id) {
      EXPECT_TRUE(ids.contains(std::to_string(id))) << "no template for " << id;
      inRange.insert(std::to_string(id));
    }
  }
  // A template outside every range never fights: most likely a range that was mistyped.
  EXPECT_EQ(inRange, ids);
}

TEST(GameDataFiles, EveryMapHasOneDropRowWithAPercentChance) {
  const GameDataSet data;
  for (const mapData& map : data.maps) {
    EXPECT_EQ(
        std::count_if(data.drops.begin(), data.drops.end(),
                      [&](const dropData& d) { return d.mapID == std::to_string(map.mapID); }),
        1)
        << map.name;
  }
  for (const dropData& row : data.drops) {
    SCOPED_TRACE(row.mapID);
    const auto mapID = decimal(row.mapID);
    ASSERT_TRUE(mapID) << "mapID is not a decimal integer";
    EXPECT_TRUE(std::any_of(data.maps.begin(), data.maps.end(), [&](const mapData& m) {
      return m.mapID == *mapID;
    })) << "a drop row for no map";
    const auto chance = decimal(row.chance);
    ASSERT_TRUE(chance) << "chance \"" << row.chance << "\" is not a decimal integer";
    EXPECT_GT(*chance, 0);
    EXPECT_LE(*chance, 100);
  }
}

TEST(GameDataFiles, EveryDropSlotNamesAnItemTemplate) {
  const GameDataSet data;
  std::set<std::string> ids;
  for (const itemData& item : data.items) {
    SCOPED_TRACE(item.itemId);
    EXPECT_TRUE(ids.insert(item.itemId).second) << "itemId used twice";
    // The loot roll reads a slot code from the second and third characters.
    EXPECT_GE(item.itemId.size(), 3u);
    EXPECT_EQ(item.id, 0) << "templates carry no server id";
    EXPECT_FALSE(item.name.empty());
    EXPECT_FALSE(item.type.empty()) << "the inventory cell shows the type";
    EXPECT_GT(item.price, 0);
  }

  std::set<std::string> named;
  for (const dropData& row : data.drops) {
    SCOPED_TRACE(row.mapID);
    bool any = false;
    for (const std::string& slot : slots(row)) {
      if (!slot.empty()) {
        any = true;
        EXPECT_TRUE(ids.contains(slot)) << "no template for " << slot;
        named.insert(slot);
      }
    }
    EXPECT_TRUE(any) << "an empty loot pool";
  }
  // A template that no drop row names can never be found.
  EXPECT_EQ(named, ids);
}

TEST(GameDataFiles, LootHoldsEquipmentOfEverySlotCodeAndItemsThatAreNotEquipment) {
  const GameDataSet data;
  std::set<std::string> codes;
  bool other = false;
  for (const mapData& map : data.maps) {
    for (const itemData* item : lootPool(data, map)) {
      if (isEquipment(*item)) {
        codes.insert(item->itemId.substr(1, 2));
        EXPECT_GT(statSum(*item), 0) << item->name << " gives nothing when worn";
      } else {
        other = true;
      }
    }
  }
  const std::set<std::string> lootTable = {"01", "02", "03", "04", "05", "06",
                                           "07", "08", "09", "10", "11", "12"};
  EXPECT_EQ(codes, lootTable);
  EXPECT_TRUE(other);
}

TEST(GameDataFiles, MonstersAndLootGrowStrongerAndDearerMapByMap) {
  const GameDataSet data;
  for (std::size_t i = 1; i < data.maps.size(); ++i) {
    const mapData& easier = data.maps[i - 1];
    const mapData& harder = data.maps[i];
    SCOPED_TRACE(easier.name + " then " + harder.name);
    const auto hp = [](const MonsterData& m) { return m.Hp; };
    EXPECT_GT(mean(monsterPool(data, harder), hp), mean(monsterPool(data, easier), hp));
    EXPECT_GT(mean(monsterPool(data, harder), strongestStrike),
              mean(monsterPool(data, easier), strongestStrike));

    const auto price = [](const itemData& item) { return item.price; };
    EXPECT_GT(mean(lootPool(data, harder), price), mean(lootPool(data, easier), price));
    EXPECT_GT(mean(equipmentOf(lootPool(data, harder)), statSum),
              mean(equipmentOf(lootPool(data, easier)), statSum));
  }
}

TEST(GameDataFiles, ANewCharacterCanWinOnTheNoviceTrial) {
  // What a new character can roll: vitality 30-49, physical attack 1-4 to 5-10, defence 1-2.
  constexpr int frailestHp = 30;
  constexpr int weakestTopStrike = 5;
  constexpr int averageStrike = 5;
  const GameDataSet data;
  ASSERT_FALSE(data.maps.empty());
  const std::vector<const MonsterData*> pool = monsterPool(data, data.maps.front());
  ASSERT_FALSE(pool.empty());
  for (const MonsterData* monster : pool) {
    SCOPED_TRACE(monster->Name);
    // Monsters after the first battle of a load have twice the defence.
    EXPECT_GT(weakestTopStrike, 2 * monster->AC) << "the weakest roll can never hurt it";
    EXPECT_LE(monster->Hp, 10 * (averageStrike - monster->AC))
        << "an average roll needs more than ten strikes";
    // The character's defence counts half, so the weakest roll blocks nothing.
    EXPECT_LT(6 * strongestStrike(*monster), frailestHp)
        << "it can fell the frailest roll within six strikes";
  }
}

// Every name is laid out in the real font at the narrowest place of the real layout that shows
// it, and each of its lines stays one line there: a name that wraps leaves a character or two
// alone on a line of their own. Loot carries the map and floor on its first line, so each
// template of each map's loot is named as found on that map's deepest floor.
TEST(GameDataFiles, NamesStayOnOneLineWhereThePagesShowThem) {
  const GameDataSet data;
  ScopedEngine game;
  engine::ComponentRegistry registry;
  Game::registerComponents(registry);
  const auto loaded = engine::LayoutLoader(registry).load(
      std::filesystem::path(LINGQI_ASSETS_DIR) / "layout" / "main.json", game->scene().root());
  ASSERT_TRUE(loaded.ok) << loaded.error;
  engine::FontCache fonts;
  ASSERT_GT(fonts.width("灵", 28, false), 0) << "the CJK font is missing";

  // Lines the text breaks into beyond its own line breaks.
  const auto wraps = [&](const std::string& path, const std::string& text) {
    const engine::GameObject* object = game->scene().find(path);
    const engine::Text* widget = object ? object->getComponent<engine::Text>() : nullptr;
    if (widget == nullptr) {
      ADD_FAILURE() << "the layout has no text at " << path;
      return false;
    }
    const engine::TextLayout layout(fonts,
                                    engine::Text::runs(text, widget->color, widget->fontSize),
                                    widget->fontSize, static_cast<int>(object->size().x));
    return layout.lines().size() >
           static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  };
  struct Place {
    const char* kind;
    std::vector<std::string> paths;
  };
  const Place bag{"loot", {"Canvas/背包/模板/item/name", "Canvas/背包/equipPanel/法宝1/尚未装备"}};
  const Place mapList{"map", {"Canvas/地图/模板/entry/名", "Canvas/历练/map/label"}};
  const Place realm{"level", {"Canvas/地图/模板/entry/境界"}};
  const Place card{"monster", {"Canvas/历练/模板/card/名"}};
  std::vector<std::pair<const Place*, std::string>> names;
  for (const mapData& map : data.maps) {
    names.emplace_back(&mapList, map.name);
    const int deepest = map.mapID == 1001 ? 1 : map.mapID * 20;
    for (const itemData* pattern : lootPool(data, map)) {
      names.emplace_back(&bag, lootRoll::roll(*pattern, 1, map, deepest).name);
    }
  }
  for (const PersonData& row : data.levels) {
    names.emplace_back(&realm, row.levelName);
  }
  for (const MonsterData& monster : data.monsters) {
    names.emplace_back(&card, monster.Name);
  }
  for (const auto& [place, name] : names) {
    for (const std::string& path : place->paths) {
      EXPECT_FALSE(wraps(path, name))
          << "the " << place->kind << " name \"" << name << "\" wraps at " << path;
    }
  }
}
