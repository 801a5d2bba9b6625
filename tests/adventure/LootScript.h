#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adventure/BesideClient.h"
#include "adventure/FightLines.h"
#include "api/InfoResult.h"
#include "api/ResultItemData.h"
#include "core/RecordJson.h"
#include "data/BaseData.h"
#include "data/PersonData.h"
#include "data/itemData.h"
#include "platform/Files.h"
#include "support/ScriptedPlay.h"

// One player's scripted fights on map 1 for loot, with the account reached from beside. Every
// client run gets clientFlags_ besides its own and plays arrival_ whenever it reaches the main
// page.
class LootScript : public ScriptedPlay, public FightLines {
 protected:
  // What the fights brought: the items held, the one to equip (the most vitality) and another
  // to sell.
  struct Loot {
    std::vector<itemData> items;
    std::size_t equipped = 0;
    std::size_t sold = 0;
  };

  // Game seconds for what waits on a server's reply: a minute of the wall clock at the fights'
  // pace, which only a client that hangs runs out of. kWithin ends an until line with it.
  static constexpr int kTimeout = 2400;
  static inline const std::string kWithin = " " + std::to_string(kTimeout) + "\n";

  // Plays a run at the fights' pace, its draws from the seed; its exit code.
  int fight(const std::string& url, const std::string& script, int seed) {
    return play(url, script, "--speed 40 --seed " + std::to_string(seed) + " " + clientFlags_);
  }
  // Script lines that log the player in and end on the main page.
  std::string comeBack() const {
    return "wait 0.1\n" + logIn(name_, password_) + "until Canvas/主页/rolelv 炼气" + kWithin +
           arrival_;
  }

  // Registers the player and fights, a new run each time, until two items are held and one of
  // them adds vitality.
  void fightForLoot(const std::string& url, Loot& loot) {
    ASSERT_EQ(fight(url,
                    newPlayer(name_, password_, nickName_, kTimeout) + arrival_ +
                        fightUntilADrop(kTimeout) + "quit\n",
                    11),
              0)
        << output();
    beside_.signIn(url, name_, password_);
    for (int round = 0; round < 12; ++round) {
      loot.items = beside_.call<ResultItemData>("/system/my/searchItemById", PersonData{}).data;
      const bool vitality = std::any_of(loot.items.begin(), loot.items.end(),
                                        [](const itemData& item) { return item.hp > 0; });
      if (loot.items.size() >= 2 && vitality) {
        break;
      }
      // Each later run draws anew, as a player coming back would.
      ASSERT_EQ(fight(url, comeBack() + fightUntilADrop(kTimeout) + "quit\n", 100 + round), 0)
          << output();
    }
    ASSERT_GE(loot.items.size(), 2u);
    const auto strongest =
        std::max_element(loot.items.begin(), loot.items.end(),
                         [](const itemData& a, const itemData& b) { return a.hp < b.hp; });
    ASSERT_GT(strongest->hp, 0);
    loot.equipped = static_cast<std::size_t>(strongest - loot.items.begin());
    loot.sold = loot.equipped == 0 ? 1 : 0;
  }

  // In one run: the battle's fighter without the loot, the equip and the sale, and the next
  // battle's fighter carrying the equipped vitality.
  void equipAndSellLoot(const std::string& url, const Loot& loot) {
    const int base = beside_.get<InfoResult>("/getGameInfo").user.hp;
    ASSERT_GT(base, 0);
    const itemData& worn = loot.items[loot.equipped];
    ASSERT_EQ(fight(url,
                    comeBack() + openBattle(kTimeout) + health(base, kTimeout) +
                        "tap Canvas/历练/返回\n" +
                        equipAndSell(loot.equipped, worn.hp, loot.sold, loot.items[loot.sold].price,
                                     kTimeout) +
                        openBattle(kTimeout) + health(base + worn.hp, kTimeout) + "quit\n",
                    11),
              0)
        << output();
  }

  // The server holds the rest with the equipped item marked, and the save file the balance.
  void expectKept(const Loot& loot) {
    const std::vector<itemData> left =
        beside_.call<ResultItemData>("/system/my/searchItemById", PersonData{}).data;
    ASSERT_EQ(left.size(), loot.items.size() - 1);
    const int worn = loot.items[loot.equipped].id;
    const auto kept = std::find_if(left.begin(), left.end(),
                                   [worn](const itemData& item) { return item.id == worn; });
    ASSERT_NE(kept, left.end());
    EXPECT_EQ(kept->equip, "1");
    const int gone = loot.items[loot.sold].id;
    EXPECT_TRUE(std::none_of(left.begin(), left.end(),
                             [gone](const itemData& item) { return item.id == gone; }));
    const auto save = engine::Files::readText(folder_ / "data" / "baseDataa03.json");
    ASSERT_TRUE(save);
    const auto record = RecordJson::fromText<BaseData>(*save);
    ASSERT_TRUE(record) << record.error;
    EXPECT_EQ(record.value->price, loot.items[loot.sold].price);
  }

  const std::string name_ = "yunyou";
  const std::string password_ = "qingfeng7";
  const std::string nickName_ = "云游子";
  std::string clientFlags_;
  std::string arrival_;
  BesideClient beside_;
};
