/*
 * Tests loadJson on a real engine over a temporary data folder: the save file's life across
 * restarts, the monster and loot pools built for a chosen map, the loading of the data files, and
 * the events. Each test calls start, which replaces any running engine and returns the instance.
 * What was saved is then read from the disk rather than from that instance, so a change held only
 * in memory does not pass for a saved one. Log captures are opened just before the step whose
 * messages matter.
 */
#include "data/loadJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/RecordJson.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A data folder that outlives the engines started on it, like a device between two runs.
class LoadJsonTest : public ::testing::Test {
 protected:
  // Shuts the engine down while the folder still exists.
  void TearDown() override { engine.reset(); }

  // Starts the game on the folder (a previous engine is shut down first).
  loadJson& start(const fs::path& resources = LINGQI_ASSETS_DIR) {
    // The old engine must be gone before a new one is built on the same folder, otherwise two
    // would be alive at once. The tests take the returned reference afresh after each start.
    engine.reset();
    engine::EngineSettings settings;
    settings.dataFolder = folder;
    settings.resourcesFolder = resources;
    // A fixed seed keeps random choices from varying between runs.
    settings.seed = 1;
    engine = std::make_unique<engine::Engine>(settings);
    return loadJson::Instance();
  }

  fs::path savePath() const { return folder / "baseDataa03.json"; }

  BaseData savedRecord() const {
    const std::optional<std::string> text = engine::Files::readText(savePath());
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded here and
    // the function carries on with empty text, and in the end with a default BaseData.
    EXPECT_TRUE(text);
    JsonResult<BaseData> parsed = RecordJson::fromText<BaseData>(text.value_or(""));
    EXPECT_TRUE(parsed) << parsed.error;
    return parsed.value.value_or(BaseData());
  }

  // Gives bare file names in whatever order the file system lists them, so callers must not rely
  // on the order.
  std::vector<fs::path> filesInFolder() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      found.push_back(entry.path().filename());
    }
    return found;
  }

  TempFolder folder{"lingqi-data"};
  std::unique_ptr<engine::Engine> engine;
};

// The name is built from the ID, which keeps the templates distinct.
MonsterData monster(const std::string& id) {
  MonsterData m;
  m.ID = id;
  m.Name = "妖" + id;
  return m;
}

itemData item(const std::string& id) {
  itemData i;
  i.itemId = id;
  i.name = "物" + id;
  return i;
}

// The range is text of the form "first-last", holding the IDs of the first and last monster.
mapData map(int id, const std::string& range) {
  mapData m;
  m.mapID = id;
  m.name = "地图" + std::to_string(id);
  m.monster = range;
  m.MonsterCount = 2;
  return m;
}

// Reduces a pool to its IDs, so that one comparison covers content, order and duplicates.
std::vector<std::string> ids(const std::vector<MonsterData>& list) {
  std::vector<std::string> out;
  for (const auto& m : list) {
    out.push_back(m.ID);
  }
  return out;
}

std::vector<std::string> ids(const std::vector<itemData>& list) {
  std::vector<std::string> out;
  for (const auto& i : list) {
    out.push_back(i.itemId);
  }
  return out;
}

}  // namespace

TEST_F(LoadJsonTest, FirstStartWritesTheBeginnersSaveAtOnce) {
  start();
  // The record is read straight after start, with no save call between, so starting alone must
  // have written it.
  const BaseData saved = savedRecord();
  EXPECT_EQ(saved.price, 0);
  EXPECT_EQ(saved.md.mapID, 1);
  EXPECT_EQ(saved.md.name, "新手试练");
  EXPECT_EQ(saved.md.MonsterCount, 1);
  EXPECT_EQ(saved.md.monster, "100001-100003");
  EXPECT_TRUE(saved.InventoryitemList.empty());
  EXPECT_TRUE(saved.mapLevelList.empty());
  // The atomic write leaves no temporary file behind.
  for (const fs::path& name : filesInFolder()) {
    // The engine may keep its preferences in the same folder, so that file is allowed beside the
    // save.
    EXPECT_TRUE(name == "baseDataa03.json" || name == "preferences.json") << name;
  }
}

TEST_F(LoadJsonTest, SecondStartReadsTheSaveBack) {
  loadJson& first = start();
  first.baseData.price = 77;
  first.PushInventoryItem(item("301001"));
  first.SaveInvenTory();

  // The capture has to exist before the second start, because the expected message is logged while
  // the save is being read.
  engine::Log::Capture log;
  loadJson& second = start();
  EXPECT_EQ(second.baseData.price, 77);
  EXPECT_EQ(second.baseData.md.monster, "100001-100003");
  ASSERT_EQ(second.getInventoryItem().size(), 1u);
  EXPECT_EQ(second.getInventoryItem()[0].itemId, "301001");
  EXPECT_TRUE(log.contains(engine::Log::Level::Info, "获取{"));
}

TEST_F(LoadJsonTest, PushedItemReachesTheFileOnlyWithTheNextSave) {
  loadJson& data = start();
  data.PushInventoryItem(item("301001"));
  // The push changes memory only; the file still holds the empty list from the first start.
  EXPECT_TRUE(savedRecord().InventoryitemList.empty());
  data.SaveInvenTory();
  EXPECT_EQ(savedRecord().InventoryitemList.size(), 1u);
}

TEST_F(LoadJsonTest, UnreadableSaveIsKeptAsideAndReplaced) {
  // In turn: an empty file, JSON that breaks off, valid JSON that is not an object, and an object
  // with a value of the wrong type.
  const std::vector<std::string> broken = {"", "{\"price\": 5,", "[1, 2]", "{\"price\": \"many\"}"};
  for (const std::string& content : broken) {
    SCOPED_TRACE(content);
    // The engine is stopped before its folder is emptied, so it cannot write there in the
    // meantime. Emptying also removes the file set aside by the previous case.
    engine.reset();
    for (const auto& entry : fs::directory_iterator(folder)) {
      fs::remove_all(entry.path());
    }
    ASSERT_TRUE(engine::Files::writeAtomically(savePath(), content));

    engine::Log::Capture log;
    start();
    EXPECT_FALSE(log.errors().empty());
    EXPECT_EQ(savedRecord().md.name, "新手试练");

    std::vector<std::string> asideContents;
    for (const fs::path& name : filesInFolder()) {
      // The file set aside keeps the save's name as a prefix; what follows the prefix is left open
      // here.
      if (name != "baseDataa03.json" && name.string().starts_with("baseDataa03.json")) {
        asideContents.push_back(engine::Files::readText(folder / name).value_or("?"));
      }
    }
    // Exactly one file is set aside, with its content unchanged, so the player's data can still be
    // recovered.
    EXPECT_EQ(asideContents, std::vector<std::string>{content});
  }
}

TEST_F(LoadJsonTest, EachBrokenSaveGetsItsOwnAsideName) {
  start();
  for (int run = 0; run < 2; ++run) {
    // The first start left a good save, which is overwritten with a different text on each run. If
    // both runs used one aside name, "broken 0" would be lost.
    ASSERT_TRUE(engine::Files::writeAtomically(savePath(), "broken " + std::to_string(run)));
    start();
  }
  std::vector<std::string> kept;
  for (const fs::path& name : filesInFolder()) {
    if (name != "baseDataa03.json" && name.string().starts_with("baseDataa03.json")) {
      kept.push_back(engine::Files::readText(folder / name).value_or("?"));
    }
  }
  // Directory order is unspecified, so the contents are sorted before they are compared.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"broken 0", "broken 1"}));
}

TEST_F(LoadJsonTest, MapPoolsFollowRangeAndDropSlots) {
  loadJson& data = start();
  // The templates are out of order and 100004 lies outside the first range; the pool must still
  // come out as 100001, 100002, 100003.
  data.monsters = {monster("100003"), monster("100001"), monster("100002"), monster("100004")};
  data.items = {item("A"), item("B"), item("C")};
  dropData row;
  row.mapID = "7";
  row.chance = "25";
  row.item1 = "A";
  row.item3 = "B";
  // A repeats on purpose: the pool keeps duplicates and follows slot order, skipping empty slots
  // such as item2, which gives A, B, A.
  row.item35 = "A";
  dropData other;
  other.mapID = "8";
  other.chance = "90";
  other.item1 = "C";
  // The row for map 8 comes first, so taking the first row instead of matching mapID would give C
  // and 90 rather than the values for map 7.
  data.drops = {other, row};

  data.setUserDataMap(map(7, "100001-100003"));

  EXPECT_EQ(ids(data.singleMapMonster), (std::vector<std::string>{"100001", "100002", "100003"}));
  EXPECT_EQ(ids(data.singleMapitem), (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_EQ(data.dropRate, 25);
  EXPECT_EQ(data.getUserDataMap().mapID, 7);
  // Choosing a map also saves it, with no separate save call.
  EXPECT_EQ(savedRecord().md.mapID, 7);
  EXPECT_EQ(savedRecord().md.monster, "100001-100003");

  // Choosing again rebuilds the pools rather than adding to them.
  data.setUserDataMap(map(8, "100004-100004"));
  // The range may start and end at the same ID, which gives a single monster.
  EXPECT_EQ(ids(data.singleMapMonster), std::vector<std::string>{"100004"});
  EXPECT_EQ(ids(data.singleMapitem), std::vector<std::string>{"C"});
  EXPECT_EQ(data.dropRate, 90);
}

TEST_F(LoadJsonTest, BrokenMapDataIsReportedAndSkipped) {
  struct Case {
    std::string range;
    std::string chance;
    bool hasDropRow;
    std::vector<std::string> monsters;
    std::vector<std::string> loot;
    int dropRate;
  };
  // Each case spoils one part and lists what the other parts must still give. A bad range costs
  // only monsters, a chance that is not a number gives rate 0, and a missing row leaves no loot
  // and rate 0.
  const std::vector<Case> cases = {
      {"100001-100003", "25", true, {"100001", "100003"}, {"A"}, 25},  // 100002 has no template
      {"100001", "25", true, {}, {"A"}, 25},                           // no "-"
      {"abc-100003", "25", true, {}, {"A"}, 25},
      {"100001-100001", "often", true, {"100001"}, {"A"}, 0},
      {"100001-100001", "25", false, {"100001"}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range + " / " + c.chance);
    loadJson& data = start();
    data.monsters = {monster("100001"), monster("100003")};
    data.items = {item("A")};
    dropData row;
    // The chosen map is 5, so a row for map 6 counts as no row at all.
    row.mapID = c.hasDropRow ? "5" : "6";
    row.chance = c.chance;
    row.item1 = "A";
    // No item has this ID, so the slot is skipped and A remains the only loot.
    row.item2 = "missing";
    data.drops = {row};
    // A leftover value that no case expects, so a result of 0 proves that the old rate was cleared
    // and not merely left untouched.
    data.dropRate = 55;

    // Opened after start, so errors from starting up cannot satisfy the check below.
    engine::Log::Capture log;
    data.setUserDataMap(map(5, c.range));
    EXPECT_EQ(ids(data.singleMapMonster), c.monsters);
    EXPECT_EQ(ids(data.singleMapitem), c.loot);
    EXPECT_EQ(data.dropRate, c.dropRate);
    EXPECT_FALSE(log.errors().empty());
    // Even with broken pool data the choice of map is stored.
    EXPECT_EQ(savedRecord().md.mapID, 5);
  }
}

TEST_F(LoadJsonTest, DataInitReplacesTheListsAndBlanksTheCharacter) {
  loadJson& data = start();
  data.dataInit();
  // The sizes come from the real data files, so the test needs no edit when rows are added.
  // Loading twice must give the same sizes; appending would double them.
  const std::size_t levels = data.getPersonDataList().size();
  const std::size_t mapCount = data.getMapList().size();
  ASSERT_GT(levels, 0u);
  ASSERT_GT(mapCount, 0u);
  ASSERT_FALSE(data.monsters.empty());
  ASSERT_FALSE(data.drops.empty());
  ASSERT_FALSE(data.items.empty());

  data.userData.nickName = "青云子";
  data.userData.level = 9;
  data.dataInit();
  EXPECT_EQ(data.getPersonDataList().size(), levels);
  EXPECT_EQ(data.getMapList().size(), mapCount);
  EXPECT_EQ(data.userData.nickName, "");
  EXPECT_EQ(data.userData.level, 0);
}

TEST_F(LoadJsonTest, MissingDataFilesLeaveEmptyListsAndSayWhich) {
  const fs::path noResources = folder / "no-assets";
  // The folder exists but is empty, so each data file is missing.
  fs::create_directories(noResources);
  loadJson& data = start(noResources);
  engine::Log::Capture log;
  data.dataInit();
  EXPECT_TRUE(data.getPersonDataList().empty());
  EXPECT_TRUE(data.maps.empty());
  // Loading goes on after a failure: all five names must be reported, not only the first.
  for (const char* name : {"person", "maps", "monster", "drop", "items"}) {
    EXPECT_TRUE(log.contains(engine::Log::Level::Error,
                             std::string("Cannot load dataDocument/") + name + " data!"))
        << name;
  }
}

namespace {
// Records calls in the order they arrive, so a test can check who was called, how often and with
// what.
struct Listener {
  std::vector<std::string> heard;
  void refresh() { heard.push_back("refresh"); }
  void red(const std::string& type, const bool& open) {
    heard.push_back(type + (open ? " on" : " off"));
  }
};
}  // namespace

TEST_F(LoadJsonTest, EventsReachSubscribersUntilTheyUnsubscribe) {
  loadJson& data = start();
  data.UpdateOpenRed("内视", true);  // nobody listens yet: nothing happens
  data.needUpdate();

  Listener first, second;
  // The events are static members of loadJson and hold handlers that refer to these local
  // listeners, so each one must be unsubscribed before the test returns.
  loadJson::OnloadDataComplete.subscribe(Act<>(&first, &Listener::refresh));
  loadJson::OnloadDataComplete.subscribe(Act<>(&second, &Listener::refresh));
  loadJson::OnOpenRed.subscribe(Act<std::string, bool>(&first, &Listener::red));
  data.needUpdate();
  data.UpdateOpenRed("内视", false);
  // Only first subscribed to OnOpenRed, so second hears the refresh alone.
  EXPECT_EQ(first.heard, (std::vector<std::string>{"refresh", "内视 off"}));
  EXPECT_EQ(second.heard, std::vector<std::string>{"refresh"});

  // A freshly built handler for the same owner and operation removes the subscription.
  loadJson::OnloadDataComplete.unsubscribe(Act<>(&first, &Listener::refresh));
  // Removing a handler that is already gone must do nothing, and in particular must leave second
  // subscribed.
  loadJson::OnloadDataComplete.unsubscribe(Act<>(&first, &Listener::refresh));
  loadJson::OnOpenRed.unsubscribe(Act<std::string, bool>(&first, &Listener::red));
  data.needUpdate();
  data.UpdateOpenRed("内视", true);
  // First stays at its two earlier entries, while second gains one more refresh and also reaches
  // two.
  EXPECT_EQ(first.heard.size(), 2u);
  EXPECT_EQ(second.heard.size(), 2u);
  // Without this the static event would keep a handler to a destroyed listener, and a later
  // needUpdate would call it.
  loadJson::OnloadDataComplete.unsubscribe(Act<>(&second, &Listener::refresh));
}

TEST_F(LoadJsonTest, InstanceIsCreatedOnceAndFoundAfterwards) {
  loadJson& data = start();
  // Comparing addresses shows that a later call returns the same object.
  EXPECT_EQ(&loadJson::Instance(), &data);
  ASSERT_NE(data.gameObject(), nullptr);
  EXPECT_EQ(data.gameObject()->name(), "loadJson");
}
