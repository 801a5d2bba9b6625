#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/Singleton.h"
#include "data/BaseData.h"
#include "data/BaseRepository.h"
#include "data/MonsterData.h"
#include "data/PersonData.h"
#include "data/dropData.h"
#include "data/itemData.h"
#include "data/mapData.h"

// The game data and the current state: the five shipped data lists, the current character,
// the save record with the current map's pools, and the two game-wide events.
class loadJson : public engine::Cloneable<loadJson, Singleton<loadJson>> {
 public:
  // Raised by needUpdate: pages reload what they show.
  static inline Event<> OnloadDataComplete;
  // Raised by UpdateOpenRed with the indicator's type and whether it is lit.
  static inline Event<std::string, bool> OnOpenRed;

  // The save file, inside the persistent data folder.
  static constexpr const char* saveFileName = "/baseDataa03.json";

  loadJson() = default;
  loadJson(const loadJson& other);

  std::string main = "dataDocument/";
  std::vector<PersonData> personDataList;
  std::vector<MonsterData> monsters;
  std::vector<mapData> maps;
  std::vector<MonsterData> singleMapMonster;
  std::vector<itemData> singleMapitem;
  std::vector<itemData> items;
  std::vector<dropData> drops;
  int dropRate = 0;
  PersonData userData;
  BaseData baseData;

  // The realtime world the player is in ("主城", "灵界"); read from the receive thread.
  std::string currentWorld() const;
  void setCurrentWorld(std::string world);

  // Reloads the five data files and blanks the current character.
  void dataInit();
  // Makes the map current, rebuilds its monster and loot pools and drop rate, and saves.
  void setUserDataMap(const mapData& map);
  mapData getUserDataMap() const { return baseData.md; }
  // Records a found item in the save record; the next save writes it.
  void PushInventoryItem(const itemData& item);
  std::vector<itemData>& getInventoryItem() { return baseData.InventoryitemList; }
  // Writes the save record over the save file.
  void SaveInvenTory();
  std::vector<mapData>& getMapList() { return maps; }
  std::vector<PersonData>& getPersonDataList() { return personDataList; }
  void needUpdate();
  void UpdateOpenRed(const std::string& type, bool open);

 protected:
  // Loads the save record, or starts a new one. Replaces the singleton's own registration:
  // loadJson is registered by Instance alone.
  void awake() override;

 private:
  std::string savePath() const;
  void startNewSave();
  void buildMonsterPool(const std::string& range);
  void buildLootPool(int mapID);

  BaseRepository<BaseData> baseRepo;
  mutable std::mutex worldMutex;
  std::string currentWorld_;
};
