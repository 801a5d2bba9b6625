#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/FightScript.h"

namespace {

// A player fights on map 1 until loot drops, equips the item with the most vitality, sees it
// in the next battle's health and sells another; a new client over the same data folder shows
// the balance the sale left.
TEST_F(FightScript, PlayerEquipsLootSellsAnotherAndKeepsTheBalanceAfterARestart) {
  Loot loot;
  ASSERT_NO_FATAL_FAILURE(fightForLoot(url(), loot));
  ASSERT_NO_FATAL_FAILURE(equipAndSellLoot(url(), loot));
  ASSERT_NO_FATAL_FAILURE(expectKept(loot));
  // A sale that earns nothing would leave the balance where a lost one starts.
  ASSERT_GT(loot.items[loot.sold].price, 0);
  const std::string balance = std::to_string(loot.items[loot.sold].price);
  ASSERT_EQ(fight(url(),
                  comeBack() +
                      "tap Canvas/主页/底栏/背包\n"
                      "until " +
                      tile + "0/name 层" + kWithin + "expect Canvas/背包/money ^" + balance +
                      "$\n"
                      "expect Canvas/背包/equipPanel/#0/#0 层\n"
                      "quit\n",
                  12),
            0)
      << output();
}

// A player dies in battle, is revived by the death dialog's ad and dies again; at the next
// login the home page's death notice offers the ad that restores the character. The server
// follows each step while the client runs.
TEST_F(FightScript, PlayerDiesIsRevivedByAdAndAgainFromTheDeathNoticeAtTheNextLogin) {
  const std::string dialog = "Canvas/通用信息组件/checkFrame";
  const std::string notice = "Canvas/通用信息组件/主页死亡";
  const std::vector<std::string> ads = {"--ad-seconds", "2"};
  {
    const auto client = session(ads);
    ASSERT_TRUE(client->play(newPlayer(name_, password_, nickName_, kTimeout) + arrival_ +
                             openBattle(kTimeout) + death() + "active " + dialog +
                             "\n"
                             "expect " +
                             dialog +
                             "/info 无情撕裂肉身，连元婴都无法逃脱，直接抹杀\n"
                             "expect " +
                             dialog + "/复活/txt ^10次感悟天道（复活）$\n"));
    beside_.signIn(url(), name_, password_);
    ASSERT_TRUE(markedOnServer("0"));
    ASSERT_TRUE(watchUntilRewarded(*client, dialog + "/复活", dialog + "/info"));
    ASSERT_TRUE(markedOnServer("1"));
    // The battle goes on until the next death.
    ASSERT_TRUE(untilShown(*client, dialog + "/info", 6000));
    ASSERT_TRUE(markedOnServer("0"));
    EXPECT_EQ(client->quit(), 0) << client->output();
  }
  {
    const auto client = session(ads);
    ASSERT_TRUE(client->play("wait 0.1\n" + logIn(name_, password_) +
                             "until Canvas/ad/万界本源 万界本源" + kWithin + "active " + notice +
                             "\nexpect " + notice +
                             "/内容 ^道友前番历练身死道消，唯有感悟天道，方能重塑肉身。$\n"));
    ASSERT_TRUE(watchUntilRewarded(*client, notice + "/感悟", notice + "/内容"));
    ASSERT_TRUE(
        client->play("active Canvas/主页\nuntil Canvas/主页/rolelv 炼气" + kWithin + arrival_));
    ASSERT_TRUE(markedOnServer("1"));
    EXPECT_EQ(client->quit(), 0) << client->output();
  }
  // Restored: the next login goes straight to the main page.
  ASSERT_EQ(fight(url(), comeBack() + "inactive " + notice + "\nquit\n", 12), 0) << output();
}

}  // namespace
