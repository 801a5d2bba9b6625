#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "e2e/EndToEnd.h"

namespace {

const std::string kStore = "Canvas/主页/中/中上/hasExp";
const std::string kOffline = "Canvas/主页/off/面板/text";

// One player on the main page, against a game server that the test stops and starts again
// on the same port over the same database.
class ServerRestart : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    ASSERT_TRUE(startServer(kFastTicks));
    ASSERT_TRUE(startWorld());
    port_ = std::to_string(server().port());
    player_ = &startClient("player", kFastClient);
    created_ = std::chrono::steady_clock::now();
    ASSERT_TRUE(player_->play(newPlayer("qingyun", "qingfeng7", "青云子", kTimeout)));
  }

  // Starts the server again where the old one listened, with more flags.
  ::testing::AssertionResult restartServer(std::vector<std::string> flags) {
    flags.insert(flags.end(), {"--port", port_});
    return startServer(flags);
  }

  // The spirit energy the main page shows, once the client has played the lines.
  std::optional<int> storeShown(ClientSession& client) {
    static const std::regex shown("^拥有灵气: ([0-9]+)$");
    const auto text = client.text(kStore);
    std::smatch number;
    if (!text || !std::regex_match(*text, number, shown)) {
      return std::nullopt;
    }
    return std::stoi(number[1]);
  }

  struct Offline {
    int minutes = 0;
    int earned = 0;
  };
  // What the offline panel names, once it shows it: the time away (whole minutes, or seconds
  // under a minute) and the earnings.
  std::optional<Offline> offlinePanel(ClientSession& client) {
    static const std::regex panel(
        "^道友欢迎归来\\\\n您的离线时长为(?:([0-9]+)分钟|[0-9]+秒)\\\\n"
        "在您离线的这段期间，您共获得:\\\\n([0-9]+)灵气$");
    if (!client.play("until " + kOffline + " 离线时长" + kWithin)) {
      return std::nullopt;
    }
    const auto text = client.text(kOffline);
    std::smatch pieces;
    if (!text || !std::regex_match(*text, pieces, panel)) {
      ADD_FAILURE() << "the offline panel shows " << text.value_or("nothing");
      return std::nullopt;
    }
    return Offline{pieces[1].matched ? std::stoi(pieces[1]) : 0, std::stoi(pieces[2])};
  }

  std::string port_;
  ClientSession* player_ = nullptr;
  // Before the character was made: the server cannot have seen it earlier.
  std::chrono::steady_clock::time_point created_;
};

TEST_F(ServerRestart, CallsFailQuietlyWhileItIsDownAndNothingItAcknowledgedIsLost) {
  // The rankings show the energy as the server answered it: acknowledged.
  const std::string row = "Canvas/排行/列表/content/#0/";
  ASSERT_TRUE(player_->play("until " + kStore + " ^拥有灵气: [3-9]0$" + kWithin +
                            "tap Canvas/主页/底栏/排行\n"
                            "until " +
                            row + "道号 ^青云子$" + kWithin));
  const auto answered = player_->text(row + "值");
  ASSERT_TRUE(answered) << player_->output();
  const int acknowledged = std::stoi(*answered);
  EXPECT_GE(acknowledged, 20);
  const int status = server().stop(SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const auto kept = database().character("青云子");
  ASSERT_TRUE(kept);
  EXPECT_GE(kept->hasExp, acknowledged);

  // The uploads fail without a word: the page counts on, breaks through on its own count,
  // stays where it is and stays usable.
  ASSERT_TRUE(
      player_->play("tap Canvas/排行/返回\n"
                    "active Canvas/主页\n"
                    "until " +
                    kStore +
                    " ^拥有灵气: 1[0-9][0-9]$ 1200\n"
                    "tap Canvas/主页/中/渡劫\n"
                    "expect Canvas/主页/rolelv ^炼气二阶$\n"
                    "expect " +
                    kStore +
                    " ^拥有灵气: [1-9]?0$\n"
                    "active Canvas/主页\n"
                    "inactive Canvas/登入\n"
                    "tap Canvas/主页/底栏/排行\n"
                    "active Canvas/排行\n"));
  // The rankings' failed query only takes the loading veil away: the rows stay as they were.
  ASSERT_TRUE(player_->repeatUntil(
      "wait 0.5\n",
      [](ClientSession& client) {
        return client.dump("Canvas/通用信息组件/Loading").value_or("-").empty();
      },
      200));
  EXPECT_NE(player_->output().find("rankControl: "), std::string::npos) << player_->output();
  EXPECT_EQ(player_->text(row + "值"), answered);
  // Nor did the breakthrough's failed upload say anything meanwhile.
  ASSERT_TRUE(
      player_->play("inactive Canvas/通用信息组件/topDownError\n"
                    "tap Canvas/排行/返回\n"
                    "active Canvas/主页\n"));
  EXPECT_EQ(player_->quit(), 0) << player_->output();

  // A new login against the server started again finds what the old one stored.
  ASSERT_TRUE(restartServer(kFastTicks));
  ClientSession& again = startClient("player", kFastClient);
  ASSERT_TRUE(again.play("wait 0.1\n" + logIn("qingyun", "qingfeng7") +
                         "until Canvas/主页/rolelv 炼气" + kWithin));
  // The breakthrough it never received is not there either.
  EXPECT_EQ(storeShown(again), kept->hasExp) << again.output();
  EXPECT_EQ(again.text("Canvas/主页/rolelv"), "炼气一阶") << again.output();
  // The time it was down counts as time away.
  const auto offline = offlinePanel(again);
  ASSERT_TRUE(offline) << again.output();
  EXPECT_GT(offline->earned, 0);
  const auto stored = database().character("青云子");
  ASSERT_TRUE(stored);
  EXPECT_GE(stored->hasExp, kept->hasExp + offline->earned);
  EXPECT_EQ(again.quit(), 0) << again.output();
}

TEST_F(ServerRestart, PlayerAwayForTenMinutesIsShownTheServersEarningsAndTheStoreAfter) {
  ASSERT_TRUE(player_->play("until " + kStore + " ^拥有灵气: [2-9]0$" + kWithin + "pause\n"));
  // The server's clock runs ten minutes ahead, and its tick is the usual 5 s.
  ASSERT_TRUE(restartServer({"--clock-offset", "600"}));
  const auto stored = database().character("青云子");
  ASSERT_TRUE(stored);
  ASSERT_TRUE(player_->play("resume 600\n"));

  // A tick of 10 for every 5 s away: the ten minutes and at most all the time the test took.
  const auto offline = offlinePanel(*player_);
  ASSERT_TRUE(offline) << player_->output();
  const double most =
      600 + std::chrono::duration<double>(std::chrono::steady_clock::now() - created_).count();
  EXPECT_GE(offline->minutes, 10);
  EXPECT_LE(offline->minutes, static_cast<int>(most / 60));
  EXPECT_GE(offline->earned, 1200);
  EXPECT_LE(offline->earned, 10 * static_cast<int>(most / 5)) << most;
  EXPECT_EQ(offline->earned % 10, 0);
  const int earned = offline->earned;

  // The store takes the earnings with the next tick's reply.
  ASSERT_TRUE(
      player_->play("tap Canvas/主页/off/面板/关闭\n"
                    "inactive Canvas/主页/off\n"
                    "until " +
                    kStore + " ^拥有灵气: [0-9]{4,}$" + kWithin));
  const auto now = database().character("青云子");
  ASSERT_TRUE(now);
  EXPECT_GE(now->hasExp, stored->hasExp + earned);
  const auto shown = storeShown(*player_);
  ASSERT_TRUE(shown);
  EXPECT_GE(*shown, stored->hasExp + earned);
  EXPECT_LE(*shown, now->hasExp + 10);
  EXPECT_EQ(player_->quit(), 0) << player_->output();
}

}  // namespace
