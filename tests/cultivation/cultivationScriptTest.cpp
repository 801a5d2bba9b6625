#include <gtest/gtest.h>

#include "support/ScopedServer.h"
#include "support/ScriptedPlay.h"

namespace {

using CultivationScript = ScriptedPlay;

// Game time runs ten times faster than the wall clock, so the server credits a tick every
// 0.4 s of its own time instead of every 5 s.
TEST_F(CultivationScript, PlayerCultivatesBreaksThroughSpendsThePointsAndLooksAtTheRankings) {
  ScopedServer server(program({"--tick-seconds", "0.4", "--tick-tolerance", "0.05"}));
  ASSERT_FALSE(server.url().empty());

  ASSERT_EQ(play(server.url(),
                 newPlayer("qingyun", "qingfeng7", "青云子") +
                     // The page's first start sets the red dot in the next frame.
                     "wait 1\n"
                     "active Canvas/主页\n"
                     "expect Canvas/主页/rolelv ^炼气一阶$\n"
                     "inactive Canvas/主页/底栏/内视/红点\n"
                     // Ten ticks of 10 pay for the first breakthrough, which costs 100.
                     "until Canvas/主页/中/中上/hasExp ^拥有灵气: 1[0-9][0-9]$ 120\n"
                     "tap Canvas/主页/中/渡劫\n"
                     "until Canvas/主页/rolelv 炼气二阶 20\n"
                     "active Canvas/主页/底栏/内视/红点\n"
                     // Lets the upload land before the inner view asks for the new points.
                     "wait 2\n"
                     "tap Canvas/主页/底栏/内视\n"
                     "until Canvas/通用信息组件/topDownSuccess 内视五脏六腑 20\n"
                     "tap Canvas/内视/中/内容/lgzz/jlg加\n"
                     "tap Canvas/内视/中/内容/rwzz/hp加\n"
                     "tap Canvas/内视/下/确定\n"
                     "wait 1\n"
                     // A refusal would show the server's msg in the error banner.
                     "inactive Canvas/通用信息组件/topDownError\n"
                     "tap Canvas/内视/下/返回\n"
                     "active Canvas/主页\n"
                     "tap Canvas/主页/底栏/排行\n"
                     "active Canvas/排行\n"
                     "until Canvas/排行/列表/content/#0/道号 ^青云子$ 60\n"
                     "dump Canvas/排行\n"
                     "quit\n",
                 "--speed 10"),
            0)
      << output();
  EXPECT_NE(output().find("青云子"), std::string::npos) << output();
}

// The player cultivates, closes the game and comes back ten minutes later: the server is
// restarted over the same database with its clock ten minutes ahead.
TEST_F(CultivationScript, PlayerReturningAfterTenMinutesIsShownTheOfflineEarnings) {
  const std::string login = logIn("qingyun", "qingfeng7");
  {
    ScopedServer server(program({"--tick-seconds", "0.4", "--tick-tolerance", "0.05"}));
    ASSERT_FALSE(server.url().empty());
    ASSERT_EQ(play(server.url(),
                   newPlayer("qingyun", "qingfeng7", "青云子") +
                       // The store shows a tick before its upload lands: two ticks, then
                       // a moment, so the server holds some energy when the player leaves.
                       "until Canvas/主页/中/中上/hasExp ^拥有灵气: [2-9][0-9]*$ 60\n"
                       "wait 10\n"
                       "quit\n",
                   "--speed 10"),
              0)
        << output();
  }
  ScopedServer server(program({"--clock-offset", "600"}));
  ASSERT_FALSE(server.url().empty());
  ASSERT_EQ(
      play(server.url(), "wait 0.1\n" + login +
                             "until Canvas/主页/off/面板/text 离线时长 60\n"
                             "expect Canvas/主页/off/面板/text "
                             "^道友欢迎归来\\n您的离线时长为10分钟\\n在您离线的这段期间，您共获得:"
                             "\\n12[0-9]0灵气$\n"
                             "tap Canvas/主页/off/面板/关闭\n"
                             "inactive Canvas/主页/off\n"
                             // The earnings show in the store with the next tick's reply.
                             "until Canvas/主页/中/中上/hasExp ^拥有灵气: 12[0-9][0-9]$ 30\n"
                             "quit\n"),
      0)
      << output();
}

}  // namespace
