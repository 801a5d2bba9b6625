#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "e2e/EndToEnd.h"

namespace {

const std::string kGrid = "Canvas/主页/中/在线/grid/contentPanel/";
const std::string kField = "Canvas/灵界/场/";

// Two new players in the main city, each in a client of its own, playing at the same time.
class TwoPlayers : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    ASSERT_TRUE(startServer(kFastTicks));
    ASSERT_TRUE(startWorld(nodes_));
    a_ = &startClient("a", kFastClient, 7, 0);
    b_ = &startClient("b", kFastClient, 8, nodes_ - 1);
    ASSERT_TRUE(bothPlay(newPlayer("qingyun", "qingfeng7", "青云子", kTimeout),
                         newPlayer("zixiao", "qingfeng7", "紫霄子", kTimeout)));
    ASSERT_TRUE(bothPlay("until " + kGrid + "紫霄子/name ^紫霄子$" + kWithin,
                         "until " + kGrid + "青云子/name ^青云子$" + kWithin));
  }

  ::testing::AssertionResult bothPlay(const std::string& forA, const std::string& forB) {
    auto result = a_->send(forA);
    if (result) {
      result = b_->send(forB);
    }
    if (result) {
      result = a_->played();
    }
    return result ? b_->played() : result;
  }

  // Plays on, half a second of game time at a time, until the folder holds no object named
  // after the player.
  static ::testing::AssertionResult untilGone(ClientSession& client, const std::string& folder,
                                              const std::string& nickName) {
    return client.repeatUntil(
        "wait 0.5\n",
        [&](ClientSession& watching) {
          const auto shown = watching.dump(folder.substr(0, folder.size() - 1));
          return shown && shown->find("/" + nickName) == std::string::npos;
        },
        200);
  }

  // One walks in the realm and the other sees its figure walk and its farewells.
  void walkInTheRealm();

  // The world nodes the two play on: one, or a node each in a cluster.
  int nodes_ = 1;
  ClientSession* a_ = nullptr;
  ClientSession* b_ = nullptr;
};

// The same two, each on a world node of its own in a cluster on one Redis.
class TwoPlayersOnTwoNodes : public TwoPlayers {
 protected:
  TwoPlayersOnTwoNodes() { nodes_ = 2; }
};

TEST_F(TwoPlayers, CultivateBreakThroughSpendThePointsAndSeeEachOtherInTheMainCity) {
  // Ten ticks of 10 pay for the first breakthrough, which costs 100. The client counts on
  // its own between the server's replies: the tap waits until the server holds the 100 too.
  const std::string cultivate =
      "expect Canvas/主页/rolelv ^炼气一阶$\n"
      "until Canvas/主页/中/中上/hasExp ^拥有灵气: 1[0-9][0-9]$ 1200\n";
  ASSERT_TRUE(bothPlay(cultivate, cultivate));
  const struct {
    ClientSession* player;
    std::string nickName;
  } players[] = {{a_, "青云子"}, {b_, "紫霄子"}};
  for (const auto& [player, nickName] : players) {
    ASSERT_TRUE(player->repeatUntil(
        "wait 1\n",
        [this, name = nickName](ClientSession&) {
          const auto stored = database().character(name);
          return stored && stored->hasExp >= 100;
        },
        600));
  }
  const std::string breakThrough =
      "tap Canvas/主页/中/渡劫\nuntil Canvas/主页/rolelv ^炼气二阶$" + kWithin;
  ASSERT_TRUE(bothPlay(breakThrough, breakThrough));

  // Five points come with the breakthrough, and the inner view asks the server for them when
  // it opens; two go to the spirit bone and health.
  for (const auto& [player, nickName] : players) {
    const auto stored = database().characterWhen(
        nickName, [](const GameDatabase::Character& c) { return c.allowPoint == 5; });
    ASSERT_TRUE(stored) << nickName;
    ASSERT_EQ(stored->allowPoint, 5) << nickName;
  }
  const std::string spend =
      "tap Canvas/主页/底栏/内视\n"
      "until Canvas/通用信息组件/topDownSuccess 内视五脏六腑" +
      kWithin +
      "expect Canvas/内视/下/syds ^剩余点数: 5$\n"
      "tap Canvas/内视/中/内容/lgzz/jlg加\n"
      "tap Canvas/内视/中/内容/rwzz/hp加\n"
      "expect Canvas/内视/下/syds ^剩余点数: 3$\n"
      "tap Canvas/内视/下/确定\n"
      "until Canvas/通用信息组件/topDownSuccess ^加点成功$" +
      kWithin +
      "tap Canvas/内视/下/返回\n"
      "active Canvas/主页\n";
  ASSERT_TRUE(bothPlay(spend, spend));
  for (const auto& [player, nickName] : players) {
    const auto stored = database().character(nickName);
    ASSERT_TRUE(stored) << nickName;
    EXPECT_EQ(stored->level, 2) << nickName;
    EXPECT_EQ(stored->allowPoint, 3) << nickName;
  }

  // Still in each other's list after all that.
  EXPECT_EQ(a_->text(kGrid + "紫霄子/name"), "紫霄子") << a_->output();
  EXPECT_EQ(b_->text(kGrid + "青云子/name"), "青云子") << b_->output();
  EXPECT_EQ(a_->quit(), 0) << a_->output();
  EXPECT_EQ(b_->quit(), 0) << b_->output();
}

// The lowest row of the realm's field, between the top and the bottom bar, that shows the
// gold of a figure's sword and trim in the picture; nothing when the picture is unreadable or shows
// no figure there.
std::optional<int> lowestFigureRow(const std::filesystem::path& file) {
  SDL_Surface* read = IMG_Load(file.c_str());
  if (read == nullptr) {
    return std::nullopt;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(read);
  if (rgba == nullptr) {
    return std::nullopt;
  }
  const auto near = [](unsigned char value, int wanted) { return std::abs(value - wanted) < 8; };
  std::optional<int> lowest;
  for (int y = 200; y < std::min(rgba->h, 1110); ++y) {
    const auto* row = static_cast<const unsigned char*>(rgba->pixels) + y * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      const unsigned char* pixel = row + x * 4;
      if (near(pixel[0], 212) && near(pixel[1], 175) && near(pixel[2], 55)) {
        lowest = y;
        break;
      }
    }
  }
  SDL_FreeSurface(rgba);
  return lowest;
}

void TwoPlayers::walkInTheRealm() {
  ASSERT_TRUE(a_->play("tap Canvas/主页/底栏/灵界\nactive Canvas/灵界\n"));
  ASSERT_TRUE(bothPlay("until " + kField + "紫霄子/label ^紫霄子$" + kWithin,
                       "tap Canvas/主页/底栏/灵界\n"
                       "until " +
                           kField + "青云子/label ^青云子$" + kWithin));

  // A tap on the bottom bar lies below the own figure: it walks down, at a unit a second, to
  // the field's lower edge, and the other player is told where to.
  ASSERT_TRUE(
      a_->play("tap Canvas/灵界/底栏/创建宗门\n"
               "until Canvas/灵界/坐标 ^X:0   Y:-1" +
               kWithin));
  ASSERT_TRUE(b_->awaitOutput("第一步进来的消息1, 青云子,0,-6.95,"));
  // The other's figure moves only with the watching client's game time, which stands still
  // between lines: pictures before and after two and four seconds of it.
  const std::filesystem::path shots[] = {folder_ / "0.png", folder_ / "2.png", folder_ / "4.png"};
  ASSERT_TRUE(b_->play("screenshot " + shots[0].string() + "\nwait 2\nscreenshot " +
                       shots[1].string() + "\nwait 2\nscreenshot " + shots[2].string() + "\n"));
  std::optional<int> rows[3];
  for (int i = 0; i < 3; ++i) {
    rows[i] = lowestFigureRow(shots[i]);
    ASSERT_TRUE(rows[i]) << shots[i] << "\n" << b_->output();
  }
  // The camera follows the own figure, which stands still; the other's walks down the
  // screen at a unit a second, 80 pixels a unit.
  EXPECT_NEAR(*rows[1] - *rows[0], 160, 10) << *rows[0] << " " << *rows[1];
  EXPECT_NEAR(*rows[2] - *rows[1], 160, 10) << *rows[1] << " " << *rows[2];
  EXPECT_EQ(b_->text("Canvas/灵界/坐标"), "X:0   Y:0");

  // One goes back to the main city: the other bids it farewell and its figure goes. Back in
  // the realm it stands at the origin again.
  ASSERT_TRUE(a_->play("tap Canvas/灵界/底栏/离开\nactive Canvas/主页\n"));
  ASSERT_TRUE(b_->play("until Canvas/通用信息组件/topDownSuccess ^恭迎青云子道友离开灵界$" +
                       kWithin + "inactive " + kField + "青云子\n"));
  ASSERT_TRUE(a_->play("tap Canvas/主页/底栏/灵界\nactive Canvas/灵界\n"));
  ASSERT_TRUE(b_->play("until " + kField + "青云子/label ^青云子$" + kWithin));

  // One leaves the game from the realm: the other is told, its figure goes, and it is gone
  // from the main city's list too.
  EXPECT_EQ(a_->quit(), 0) << a_->output();
  ASSERT_TRUE(untilGone(*b_, kField, "青云子"));
  ASSERT_TRUE(
      b_->play("expect Canvas/通用信息组件/topDownSuccess ^恭迎青云子道友离开灵界$\n"
               "tap Canvas/灵界/底栏/离开\n"
               "active Canvas/主页\n"));
  // The main city's list comes anew once it is back there.
  ASSERT_TRUE(untilGone(*b_, kGrid, "青云子"));
  EXPECT_EQ(b_->text(kGrid + "紫霄子/name"), "紫霄子") << b_->output();
  EXPECT_EQ(b_->quit(), 0) << b_->output();
}

TEST_F(TwoPlayers, OneWalksInTheRealmAndTheOtherSeesItsFigureWalkAndItsFarewells) {
  walkInTheRealm();
}

// Each sees the other in the main city's list (at the set-up), and walks, farewells and the
// leaving cross from one node to the other.
TEST_F(TwoPlayersOnTwoNodes, OneWalksInTheRealmAndTheOtherSeesItsFigureWalkAndItsFarewells) {
  walkInTheRealm();
}

}  // namespace
