/*
 * Plays a scripted session against a real server: a player is created, a second client inserts two
 * swords for the same account, and the script then equips and sells one through the page.
 * Afterwards the result is checked in two places, the server's item list and the save file on
 * disk.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adventure/BesideClient.h"
#include "api/Result.h"
#include "api/ResultItemData.h"
#include "core/RecordJson.h"
#include "data/BaseData.h"
#include "data/PersonData.h"
#include "data/itemData.h"
#include "platform/Files.h"
#include "support/ScopedServer.h"
#include "support/ScriptedPlay.h"

namespace {

class InventoryScript : public ScriptedPlay {
 protected:
  BesideClient beside_;
};

TEST_F(InventoryScript, PlayerEquipsAnItemThenSellsIt) {
  ScopedServer server(program());
  ASSERT_FALSE(server.url().empty());
  const std::string login = logIn("qingyun", "qingfeng7");
  ASSERT_EQ(play(server.url(), newPlayer("qingyun", "qingfeng7", "青云子") + "quit\n"), 0)
      << output();

  beside_.signIn(server.url(), "qingyun", "qingfeng7");
  // The swords differ in the floor in their names, which is how the later checks tell which one
  // was sold.
  for (const char* name : {"新手试练第1层\n青竹剑", "新手试练第2层\n青竹剑"}) {
    itemData sword;
    sword.itemId = "30101";
    sword.name = name;
    sword.dc1 = 1;
    sword.dc2 = 3;
    ASSERT_EQ(beside_.call<Result>("/system/my/insertItem", sword).code, 200);
  }

  // Equipping drops the selection, so the item is tapped again before the sale. The path to the
  // first tile then leads to the second sword, since the sold one's tile is gone. The money text
  // is bare on arrival and gains its prefix with the sale.
  ASSERT_EQ(
      play(server.url(),
           "wait 0.1\n" + login +
               "until Canvas/主页/rolelv 炼气 20\n"
               "tap Canvas/主页/底栏/背包\n"
               "until Canvas/背包/列表/content/item/name 青竹剑 20\n"
               "expect Canvas/背包/money ^0$\n"
               "tap Canvas/背包/列表/content/item\n"
               "expect Canvas/背包/详情/t ^<b>新手试练第1层\\n青竹剑</b>\\n气血: 0\\n物攻: 1 - 3 \n"
               "expect Canvas/背包/euqip ^装备$\n"
               "tap Canvas/背包/euqip\n"
               "expect Canvas/背包/equipPanel/法宝1/0 ^新手试练第1层\\n青竹剑$\n"
               "expect Canvas/背包/euqip ^未选中$\n"
               "tap Canvas/背包/列表/content/item\n"
               "expect Canvas/背包/euqip ^卸下$\n"
               "tap Canvas/背包/sale\n"
               "expect Canvas/背包/money ^灵石19$\n"
               "expect Canvas/背包/equipPanel/法宝1/尚未装备 ^尚未装备$\n"
               "expect Canvas/背包/列表/content/item/name 第2层\n"
               "wait 1\n"
               "quit\n"),
      0)
      << output();

  const std::vector<itemData> left =
      beside_.call<ResultItemData>("/system/my/searchItemById", PersonData{}).data;
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "新手试练第2层\n青竹剑");
  EXPECT_EQ(left[0].equip, "0");
  // The balance must also have reached the disk: 0 plus the sword's price of 19.
  const auto save = engine::Files::readText(folder_ / "data" / "baseDataa03.json");
  ASSERT_TRUE(save);
  const auto record = RecordJson::fromText<BaseData>(*save);
  ASSERT_TRUE(record) << record.error;
  EXPECT_EQ(record.value->price, 19);
}

}  // namespace
