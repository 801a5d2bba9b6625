#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include <pqxx/pqxx>
#include <string>

#include <gtest/gtest.h>

#include "e2e/ClientSession.h"
#include "support/GameCluster.h"
#include "support/PlayerLines.h"
#include "support/ScopedHaproxy.h"
#include "support/TempFolder.h"

namespace {

const std::string kStore = "Canvas/主页/中/中上/hasExp";
const std::string kRow = "Canvas/排行/列表/content/#0/";
constexpr int kTimeout = 600;
const std::string kWithin = " " + std::to_string(kTimeout) + "\n";

// The real client against HAProxy's address, in front of two game server programs on one
// PostgreSQL database; game time runs ten times faster, and a tick is credited every 0.4 s.
class GameServerFailover : public ::testing::Test, public PlayerLines {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cluster_.ready());
    haproxy_ = std::make_unique<ScopedHaproxy>(cluster_.addresses());
    ASSERT_TRUE(haproxy_->error().empty()) << haproxy_->error();
    ClientSession::Settings settings;
    settings.server = haproxy_->url();
    settings.data = folder_.path();
    settings.flags = {"--speed", "10"};
    player_ = std::make_unique<ClientSession>(settings);
  }

  // The energy the database holds for the character.
  long stored(const std::string& nickName) const {
    pqxx::connection connection(cluster_.database());
    pqxx::nontransaction read(connection);
    return read.exec_params1("SELECT has_exp FROM characters WHERE nick_name = $1", nickName)[0]
        .as<long>();
  }
  // The energy the rankings show for the first row, as the server answered it.
  std::optional<long> ranked() {
    const auto text = player_->text(kRow + "值");
    return text ? std::optional(std::stol(*text)) : std::nullopt;
  }
  // The requests HAProxy sent to each server so far.
  long sent(const std::string& server) const {
    return std::stol(haproxy_->stats(server)["req_tot"]);
  }

  TempFolder folder_{"lingqi-failover"};
  GameCluster cluster_{
      2, {"--tick-seconds", "0.4", "--tick-tolerance", "0.05", "--trusted-proxy", "127.0.0.1"}};
  std::unique_ptr<ScopedHaproxy> haproxy_;
  std::unique_ptr<ClientSession> player_;
};

TEST_F(GameServerFailover, AKilledServersPlayerGoesOnAtTheOtherWithNothingAcknowledgedLost) {
  ASSERT_TRUE(player_->play(newPlayer("qingyun", "qingfeng7", "青云子", kTimeout) + "until " +
                            kStore + " ^拥有灵气: [3-9]0$" + kWithin +
                            "tap Canvas/主页/底栏/排行\n"
                            "until " +
                            kRow + "道号 ^青云子$" + kWithin));
  const auto acknowledged = ranked();
  ASSERT_TRUE(acknowledged) << player_->output();

  // The player's process is the one that its uploads keep reaching.
  const long before[] = {sent("game1"), sent("game2")};
  ASSERT_TRUE(player_->play("tap Canvas/排行/返回\nwait 10\n"));
  const int playing = sent("game1") - before[0] > sent("game2") - before[1] ? 0 : 1;
  const int status = cluster_.program(playing).stop(SIGKILL);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  const long kept = stored("青云子");
  EXPECT_GE(kept, *acknowledged);

  // Uploads go on at the other process: the rankings it answers come to show more than was
  // stored when the first died, and no login page comes between.
  long shown = 0;
  ASSERT_TRUE(player_->play("tap Canvas/主页/底栏/排行\n"));
  ASSERT_TRUE(player_->repeatUntil(
      "tap Canvas/排行/返回\ninactive Canvas/登入\nwait 5\ntap Canvas/主页/底栏/排行\nuntil " +
          kRow + "道号 ^青云子$" + kWithin,
      [&](ClientSession&) {
        shown = ranked().value_or(0);
        return shown > kept;
      },
      40));
  ASSERT_TRUE(
      player_->play("tap Canvas/排行/返回\n"
                    "active Canvas/主页\n"
                    "inactive Canvas/登入\n"));
  EXPECT_GE(stored("青云子"), shown);
  EXPECT_EQ(player_->quit(), 0) << player_->output();
}

}  // namespace
