/*
 * Loads the shipped data lists, keeps the save record and derives the current map's monster and
 * loot pools from them. awake restores the save or starts a new one, dataInit fills the lists, and
 * setUserDataMap then builds the pools by looking ids up in those lists, so dataInit has to come
 * first or the pools stay empty. Found items join the save record in memory, and SaveInvenTory
 * writes the whole record to disk.
 */
#include "data/loadJson.h"

#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "api/ApiClient.h"
#include "api/Result.h"
#include "api/apiControl.h"
#include "core/FieldTable.h"
#include "core/RecordJson.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace {

// A whole decimal integer, or nothing.
std::optional<int> parseInt(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing must consume the whole text: "12a", " 5", "+5" and values beyond int give nothing,
  // while "-5" is accepted.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// Returns the first match as a pointer into the list, so it holds only while the list is
// unchanged; the callers here copy the entry at once.
template <class T, class Key>
const T* findBy(const std::vector<T>& list, Key T::*key, const Key& value) {
  for (const T& entry : list) {
    if (entry.*key == value) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

// Written out because a mutex cannot be copied: the copy gets its own, and the world name is read
// through the locking getter. A new member must be added here or copies lose it.
loadJson::loadJson(const loadJson& other)
    : engine::Cloneable<loadJson, Singleton<loadJson>>(other),
      main(other.main),
      personDataList(other.personDataList),
      monsters(other.monsters),
      maps(other.maps),
      singleMapMonster(other.singleMapMonster),
      singleMapitem(other.singleMapitem),
      items(other.items),
      drops(other.drops),
      dropRate(other.dropRate),
      userData(other.userData),
      baseData(other.baseData),
      currentWorld_(other.currentWorld()) {}

std::string loadJson::currentWorld() const {
  // The lock lasts until the returned copy is made, so another thread's write cannot tear it.
  std::lock_guard lock(worldMutex);
  return currentWorld_;
}

void loadJson::setCurrentWorld(std::string world) {
  std::lock_guard lock(worldMutex);
  currentWorld_ = std::move(world);
}

std::string loadJson::savePath() const {
  // The file name starts with its own slash, so plain joining is enough.
  return engine::Engine::current().files().persistentDataPath() + saveFileName;
}

void loadJson::awake() {
  baseRepo = BaseRepository<BaseData>();
  const std::string path = savePath();
  if (engine::Files::fileExists(path)) {
    if (std::optional<BaseData> saved = baseRepo.GetPersistentData(saveFileName)) {
      baseData = std::move(*saved);
      engine::Log::info("获取" + RecordJson::toText(baseData));
      return;
    }
    // A save that cannot be read is kept for the player's sake, never overwritten.
    std::filesystem::path movedTo;
    if (engine::Files::moveAside(path, movedTo)) {
      engine::Log::error("The save file " + path + " cannot be read; kept it as " +
                         movedTo.string() + " and started a new save.");
    } else {
      engine::Log::error("The save file " + path +
                         " cannot be read nor moved aside; the game goes on without saving.");
      return;
    }
  }
  startNewSave();
}

void loadJson::startNewSave() {
  BaseData fresh;
  fresh.price = 0;
  fresh.md.mapID = 1;
  fresh.md.name = "新手试练";
  fresh.md.MonsterCount = 1;
  // Covers the three ids 100001, 100002 and 100003; the pools themselves are built only by
  // setUserDataMap.
  fresh.md.monster = "100001-100003";
  baseData = std::move(fresh);
  SaveInvenTory();
}

// A file that fails to load leaves its list empty. The save record and the pools, which hold
// copies, are not touched.
void loadJson::dataInit() {
  userData = PersonData();
  personDataList = BaseRepository<PersonData>().GetGameData(main + "person");
  engine::Log::info("level table rows: " + std::to_string(personDataList.size()));
  maps = BaseRepository<mapData>().GetGameData(main + "maps");
  monsters = BaseRepository<MonsterData>().GetGameData(main + "monster");
  drops = BaseRepository<dropData>().GetGameData(main + "drop");
  items = BaseRepository<itemData>().GetGameData(main + "items");
}

void loadJson::setUserDataMap(const mapData& map) {
  // The builders only append, so without clearing, the previous map's monsters and items would
  // remain.
  singleMapMonster.clear();
  singleMapitem.clear();
  baseData.md = map;
  buildMonsterPool(map.monster);
  buildLootPool(map.mapID);
  SaveInvenTory();
}

// For "100001-100003" the dash is at index 6, giving 100001 and 100003, both included. Text after
// a second dash is ignored. A range without a dash is logged and adds nothing, and a reversed one
// adds nothing silently.
void loadJson::buildMonsterPool(const std::string& range) {
  const std::size_t dash = range.find('-');
  const std::optional<int> first =
      parseInt(std::string_view(range).substr(0, dash == std::string::npos ? range.size() : dash));
  std::optional<int> last;
  if (dash != std::string::npos) {
    const std::string_view rest = std::string_view(range).substr(dash + 1);
    last = parseInt(rest.substr(0, rest.find('-')));
  }
  if (!first || !last) {
    engine::Log::error("The map's monster range \"" + range + "\" is not \"first-last\".");
    return;
  }
  // The counter is wider than int so that a last id of 2147483647 can still end the loop.
  for (long long id = *first; id <= *last; ++id) {
    // Ids match as text, so a template id with leading zeros would not be found.
    const std::string key = std::to_string(id);
    if (const MonsterData* found = findBy(monsters, &MonsterData::ID, key)) {
      singleMapMonster.push_back(*found);
    } else {
      engine::Log::error("No monster template " + key + " for the map's range " + range + ".");
    }
  }
}

void loadJson::buildLootPool(int mapID) {
  const dropData* row = findBy(drops, &dropData::mapID, std::to_string(mapID));
  if (row == nullptr) {
    // Clears the rate left by the previous map.
    dropRate = 0;
    engine::Log::error("No drop row for map " + std::to_string(mapID) + ".");
    return;
  }
  // Visits the row's fields in table order, so the pool follows slot order; an unknown item id is
  // logged and skipped.
  forEachField<dropData>([&](const auto& field) {
    const std::string& value = row->*field.member;
    if (field.name == "chance") {
      const std::optional<int> rate = parseInt(value);
      if (!rate) {
        engine::Log::error("The drop chance \"" + value + "\" of map " + row->mapID +
                           " is not a whole number.");
      }
      dropRate = rate.value_or(0);
    } else if (field.name != "mapID" && !value.empty()) {
      if (const itemData* found = findBy(items, &itemData::itemId, value)) {
        singleMapitem.push_back(*found);
      } else {
        engine::Log::error("No item template " + value + " for the drops of map " + row->mapID +
                           ".");
      }
    }
  });
}

void loadJson::PushInventoryItem(const itemData& item) {
  // Changes memory only; the file is written at the next SaveInvenTory.
  baseData.InventoryitemList.push_back(item);
  // The server's copy; the reply is not examined and a failure keeps the local one.
  apiControl& api = apiControl::Instance();
  api.insertItem.setBody(item);
  ApiClient::Post<Result>(api.insertItem);
}

void loadJson::SaveInvenTory() {
  const std::string path = savePath();
  if (!engine::Files::writeAtomically(path, RecordJson::toText(baseData))) {
    engine::Log::error("Cannot write the save file " + path + ".");
  }
}

void loadJson::needUpdate() {
  OnloadDataComplete.raise();
}

void loadJson::UpdateOpenRed(const std::string& type, bool open) {
  OnOpenRed.raise(type, open);
}
