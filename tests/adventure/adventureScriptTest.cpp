#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adventure/AdventureScript.h"
#include "api/InfoResult.h"
#include "api/ResultItemData.h"
#include "app/ServerProgram.h"
#include "core/RecordJson.h"
#include "data/BaseData.h"
#include "data/PersonData.h"
#include "data/itemData.h"
#include "platform/Files.h"

namespace {

using AdventureSession = AdventureScript;

const std::string kName = "yunyou";
const std::string kPassword = "qingfeng7";
const std::string kFlags = "--speed 40 --seed 11";

// Each later run draws anew, as a player coming back would.
std::string runFlags(int run) {
  return "--speed 40 --seed " + std::to_string(100 + run);
}

// Script lines that open the battle page on map 1, keep it on its first floor (its monsters
// cannot kill the character that seed 11 rolls: 47 health, attack 4 - 10) and fight until an
// item drops.
std::string fightUntilADrop() {
  return "tap Canvas/主页/底栏/历练\n"
         "until Canvas/历练/playerPanel/player/血条/数值 ^[0-9]+/[0-9]+$ 20\n"
         "tap Canvas/历练/自动/Toggle\n"
         "until Canvas/历练/日志/Battle 在你手中呈现 900\n"
         // The log empties when the next battle starts; the found item is saved by then.
         "until Canvas/历练/日志/Battle ^$ 60\n";
}

// A player fights on map 1 until items drop, equips the one with the most vitality, sees it in
// the next battle's health, and sells another; the server and the save file agree.
TEST_F(AdventureSession, PlayerFightsForLootEquipsItAndSellsAnother) {
  ServerProgram server(folder_);
  ASSERT_FALSE(server.url().empty());
  ASSERT_EQ(play(server.url(), newPlayer(kName, kPassword, "云游子") + fightUntilADrop() + "quit\n",
                 kFlags),
            0)
      << output();

  // Fights on, a new run each time, until two items are held and one of them adds vitality.
  signInBeside(server.url(), kName, kPassword);
  std::vector<itemData> items;
  for (int round = 0; round < 12; ++round) {
    items = call<ResultItemData>("/system/my/searchItemById", PersonData{}).data;
    const bool vitality =
        std::any_of(items.begin(), items.end(), [](const itemData& item) { return item.hp > 0; });
    if (items.size() >= 2 && vitality) {
      break;
    }
    ASSERT_EQ(play(server.url(),
                   "wait 0.1\n" + logIn(kName, kPassword) + "until Canvas/主页/rolelv 炼气 20\n" +
                       fightUntilADrop() + "quit\n",
                   runFlags(round)),
              0)
        << output();
  }
  ASSERT_GE(items.size(), 2u);
  const auto strongest = std::max_element(
      items.begin(), items.end(), [](const itemData& a, const itemData& b) { return a.hp < b.hp; });
  ASSERT_GT(strongest->hp, 0);
  const std::size_t equipped = static_cast<std::size_t>(strongest - items.begin());
  const std::size_t sold = equipped == 0 ? 1 : 0;
  const int base = get<InfoResult>("/getGameInfo").user.hp;
  ASSERT_GT(base, 0);
  const std::string card = "Canvas/历练/playerPanel/player/血条/数值";
  const std::string tile = "Canvas/背包/列表/content/#";
  const auto health = [&](int most) {
    return "until " + card + " ^-?[0-9]+/" + std::to_string(most) + "$ 30\n";
  };
  ASSERT_EQ(play(server.url(),
                 "wait 0.1\n" + logIn(kName, kPassword) + "until Canvas/主页/rolelv 炼气 20\n" +
                     "tap Canvas/主页/底栏/历练\n" + health(base) + "tap Canvas/历练/返回\n" +
                     "tap Canvas/主页/底栏/背包\n" + "until " + tile + std::to_string(sold) +
                     "/name 层 20\n" + "tap " + tile + std::to_string(equipped) + "\n" +
                     "expect Canvas/背包/详情/t 气血: " + std::to_string(strongest->hp) + "\\n\n" +
                     "tap Canvas/背包/euqip\n" + "expect Canvas/背包/euqip ^未选中$\n" + "tap " +
                     tile + std::to_string(sold) + "\n" + "tap Canvas/背包/sale\n" +
                     "expect Canvas/背包/money ^灵石" + std::to_string(items[sold].price) + "$\n" +
                     "tap Canvas/背包/返回\n" +
                     // The equip and the sale reach the server before the battle asks again.
                     "wait 20\n" + "tap Canvas/主页/底栏/历练\n" +
                     // The next battle's fighter carries the equipped vitality.
                     health(base + strongest->hp) + "quit\n",
                 kFlags),
            0)
      << output();

  const std::vector<itemData> left =
      call<ResultItemData>("/system/my/searchItemById", PersonData{}).data;
  ASSERT_EQ(left.size(), items.size() - 1);
  const auto kept = std::find_if(left.begin(), left.end(),
                                 [&](const itemData& item) { return item.id == strongest->id; });
  ASSERT_NE(kept, left.end());
  EXPECT_EQ(kept->equip, "1");
  EXPECT_TRUE(std::none_of(left.begin(), left.end(),
                           [&](const itemData& item) { return item.id == items[sold].id; }));
  const auto save = engine::Files::readText(folder_ / "data" / "baseDataa03.json");
  ASSERT_TRUE(save);
  const auto record = RecordJson::fromText<BaseData>(*save);
  ASSERT_TRUE(record) << record.error;
  EXPECT_EQ(record.value->price, items[sold].price);
}

// A weaker player picks map 1 on the map panel and fights with auto-advance on: the floors go
// deeper, the save file records the deepest, and sooner or later a fall ends in death with the
// death dialog and the fallen mark on the server.
TEST_F(AdventureSession, PlayerPicksAMapDescendsTheFloorsAndDies) {
  ServerProgram server(folder_);
  ASSERT_FALSE(server.url().empty());
  ASSERT_EQ(play(server.url(),
                 newPlayer(kName, kPassword, "云游子") +
                     "tap Canvas/主页/底栏/历练\n"
                     "until Canvas/历练/playerPanel/player/血条/数值 ^[0-9]+/[0-9]+$ 20\n"
                     "tap Canvas/历练/map\n"
                     "active Canvas/地图/面板/视图/列表/1\n"
                     "tap Canvas/地图/面板/视图/列表/1\n"
                     "inactive Canvas/地图\n"
                     "expect Canvas/历练/map ^新手试练$\n"
                     "until Canvas/历练/层/mapLevel ^[2-9]$ 900\n"
                     "until Canvas/通用信息组件/checkFrame 一声惨叫响彻天际 6000\n"
                     // The fallen mark's post lands before the player leaves.
                     "wait 40\n"
                     "quit\n",
                 "--speed 40"),
            0)
      << output();

  signInBeside(server.url(), kName, kPassword);
  EXPECT_EQ(get<InfoResult>("/getGameInfo").user.registerFinish, "0");
  const auto save = engine::Files::readText(folder_ / "data" / "baseDataa03.json");
  ASSERT_TRUE(save);
  const auto record = RecordJson::fromText<BaseData>(*save);
  ASSERT_TRUE(record) << record.error;
  ASSERT_EQ(record.value->mapLevelList.size(), 1u);
  EXPECT_EQ(record.value->mapLevelList[0].mapID, 1);
  EXPECT_GE(record.value->mapLevelList[0].level, 2);
}

}  // namespace
