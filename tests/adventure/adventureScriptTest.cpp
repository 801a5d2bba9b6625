#include <string>

#include <gtest/gtest.h>

#include "adventure/LootScript.h"
#include "api/InfoResult.h"
#include "core/RecordJson.h"
#include "data/BaseData.h"
#include "platform/Files.h"
#include "support/ScopedServer.h"

namespace {

using AdventureSession = LootScript;

// A player fights on map 1 until items drop, equips the one with the most vitality, sees it in
// the next battle's health, and sells another; the server and the save file agree.
TEST_F(AdventureSession, PlayerFightsForLootEquipsItAndSellsAnother) {
  ScopedServer server(program());
  ASSERT_FALSE(server.url().empty());
  Loot loot;
  ASSERT_NO_FATAL_FAILURE(fightForLoot(server.url(), loot));
  ASSERT_NO_FATAL_FAILURE(equipAndSellLoot(server.url(), loot));
  expectKept(loot);
}

// A weaker player picks map 1 on the map panel and fights with auto-advance on: the floors go
// deeper, the save file records the deepest, and sooner or later a fall ends in death with the
// death dialog and the fallen mark on the server.
TEST_F(AdventureSession, PlayerPicksAMapDescendsTheFloorsAndDies) {
  ScopedServer server(program());
  ASSERT_FALSE(server.url().empty());
  ASSERT_EQ(play(server.url(),
                 newPlayer(name_, password_, nickName_, kTimeout) + openBattle(kTimeout) +
                     "tap Canvas/历练/map\n"
                     "active Canvas/地图/面板/视图/列表/1\n"
                     "tap Canvas/地图/面板/视图/列表/1\n"
                     "inactive Canvas/地图\n"
                     "expect Canvas/历练/map ^新手试练$\n"
                     "until Canvas/历练/层/mapLevel ^[2-9]$ 900\n" +
                     death() +
                     // The fallen mark's post lands before the player leaves.
                     "wait 40\n"
                     "quit\n",
                 "--speed 40"),
            0)
      << output();

  beside_.signIn(server.url(), name_, password_);
  EXPECT_EQ(beside_.get<InfoResult>("/getGameInfo").user.registerFinish, "0");
  const auto save = engine::Files::readText(folder_ / "data" / "baseDataa03.json");
  ASSERT_TRUE(save);
  const auto record = RecordJson::fromText<BaseData>(*save);
  ASSERT_TRUE(record) << record.error;
  ASSERT_EQ(record.value->mapLevelList.size(), 1u);
  EXPECT_EQ(record.value->mapLevelList[0].mapID, 1);
  EXPECT_GE(record.value->mapLevelList[0].level, 2);
}

}  // namespace
