#include <string>

#include <gtest/gtest.h>

#include "adventure/FightLines.h"
#include "support/AdLines.h"
#include "support/ScopedServer.h"
#include "support/ScriptedPlay.h"

namespace {

class AdsScript : public ScriptedPlay, public AdLines {};

TEST_F(AdsScript, PlayerWatchesTheRegistrationRollAndSpiritEnergyAdsToTheEnd) {
  ScopedServer server(program());
  ASSERT_FALSE(server.url().empty());
  ASSERT_EQ(play(server.url(),
                 "wait 0.1\n"
                 "tap Canvas/登入/注册须知\n"
                 "active Canvas/通用信息组件/通用提示框\n"
                 "active Canvas/通用信息组件/遮挡\n" +
                     watch("Canvas/通用信息组件/通用提示框/按钮") +
                     "inactive Canvas/通用信息组件/通用提示框\n"
                     "inactive Canvas/通用信息组件/遮挡\n" +
                     "type Canvas/登入/register/name guanzhu\n"
                     "type Canvas/登入/register/password guanzhu7\n"
                     "tap Canvas/登入/register/注册\n"
                     "until Canvas/通用信息组件/topDownSuccess 注册成功 20\n" +
                     logIn("guanzhu", "guanzhu7") +
                     "until Canvas/ad/万界本源 万界本源 20\n"
                     // The page rolled once on opening; the fourth roll asks for an ad.
                     "tap Canvas/角色/重掷\n"
                     "tap Canvas/角色/重掷\n"
                     "tap Canvas/角色/重掷\n"
                     "active Canvas/通用信息组件/看广告\n" +
                     watch("Canvas/通用信息组件/看广告/感悟") +
                     "inactive Canvas/通用信息组件/看广告\n"
                     "inactive Canvas/通用信息组件/遮挡\n"
                     "tap Canvas/角色/重掷\n"
                     "inactive Canvas/通用信息组件/看广告\n"
                     "type Canvas/角色/nickName 观主\n"
                     "tap Canvas/角色/确定\n"
                     "until Canvas/主页/rolelv 炼气 20\n" +
                     watch("Canvas/主页/中/灵气广告") +
                     "active Canvas/通用信息组件/加灵气广告\n"
                     "expect Canvas/通用信息组件/加灵气广告/reward "
                     "^获得([1-9]|10)分钟灵气。约为:[0-9]+灵气$\n"
                     "expect Canvas/主页/中/灵气广告/次数 ^9$\n"
                     "expect Canvas/ad/万界本源 ^1$\n"
                     "tap Canvas/通用信息组件/加灵气广告/收下\n"
                     "wait 0.1\n"
                     "inactive Canvas/通用信息组件/加灵气广告\n"
                     "quit\n",
                 "--ad-seconds 2"),
            0)
      << output();
}

// With no ad to be had, the registration notice still closes, mask and all, and the player
// registers and logs in.
TEST_F(AdsScript, AFailingLoadShowsItsNoticeAndTheNoticeClosesWithoutAReward) {
  ScopedServer server(program());
  ASSERT_FALSE(server.url().empty());
  ASSERT_EQ(play(server.url(),
                 "wait 0.1\n"
                 "tap Canvas/登入/注册须知\n"
                 "tap Canvas/通用信息组件/通用提示框/按钮\n"
                 "until Canvas/通用信息组件/topDownError 广告商广告加载不出了 10\n"
                 "tap Canvas/通用信息组件/通用提示框/按钮\n"
                 "active Canvas/通用信息组件/通用提示框\n"
                 "tap Canvas/通用信息组件/通用提示框/关闭\n"
                 "inactive Canvas/通用信息组件/通用提示框\n"
                 "inactive Canvas/通用信息组件/遮挡\n"
                 "type Canvas/登入/register/name wuguang\n"
                 "type Canvas/登入/register/password wuguang7\n"
                 "tap Canvas/登入/register/注册\n"
                 "until Canvas/通用信息组件/topDownSuccess 注册成功 20\n" +
                     logIn("wuguang", "wuguang7") + "until Canvas/ad/万界本源 万界本源 20\n" +
                     "active Canvas/角色\n"
                     "quit\n",
                 "--ad-fail"),
            0)
      << output();
}

// A player dies in battle and is revived by the death dialog's ad; dies again and leaves; on
// the next login the home page's death notice offers the ad that restores the character.
TEST_F(AdsScript, PlayerIsRevivedInBattleAndAgainAtTheNextLogin) {
  ScopedServer server(program());
  ASSERT_FALSE(server.url().empty());
  const std::string death = FightLines::death();
  ASSERT_EQ(play(server.url(),
                 newPlayer("xiuzhe", "xiuzhe77", "修者") + "tap Canvas/主页/底栏/历练\n" + death +
                     watch("Canvas/通用信息组件/checkFrame/复活", "40") +
                     "inactive Canvas/通用信息组件/checkFrame\n" +
                     // The battle goes on until the next death.
                     death +
                     // The fallen mark's post lands before the player leaves.
                     "wait 40\n"
                     "quit\n",
                 "--speed 40 --ad-seconds 2"),
            0)
      << output();
  ASSERT_EQ(play(server.url(),
                 "wait 0.1\n" + logIn("xiuzhe", "xiuzhe77") +
                     "until Canvas/ad/万界本源 万界本源 20\n"
                     "active Canvas/通用信息组件/主页死亡\n" +
                     watch("Canvas/通用信息组件/主页死亡/感悟") +
                     "inactive Canvas/通用信息组件/主页死亡\n"
                     "active Canvas/主页\n"
                     "until Canvas/主页/rolelv 炼气 20\n"
                     "quit\n",
                 "--ad-seconds 2"),
            0)
      << output();
  // Restored on the server: the next login goes straight to the main page.
  ASSERT_EQ(play(server.url(), "wait 0.1\n" + logIn("xiuzhe", "xiuzhe77") +
                                   "until Canvas/主页/rolelv 炼气 20\n"
                                   "inactive Canvas/通用信息组件/主页死亡\n"
                                   "quit\n"),
            0)
      << output();
}

}  // namespace
