#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/EndToEnd.h"

namespace {

const std::string kStore = "Canvas/主页/中/中上/hasExp";
const std::string kNotice = "Canvas/通用信息组件/topDownSuccess";
const std::string kPoints = "Canvas/内视/下/syds";

// A player who opens the inner view in the frame after a breakthrough, as its red dot invites,
// against the real server: the breakthrough's upload and the inner view's query are in flight
// together, and the view must show the points the breakthrough brought, every time.
class BreakthroughThenInnerView : public EndToEnd {
 protected:
  // The shipped layout and game data, except that every breakthrough costs one tick's gathering,
  // so that many come within a minute.
  void SetUp() override {
    EndToEnd::SetUp();
    const std::filesystem::path shipped = LINGQI_ASSETS_DIR;
    assets_ = folder_ / "assets";
    const auto data = assets_ / "dataDocument";
    std::filesystem::create_directories(data);
    std::filesystem::create_directory_symlink(shipped / "layout", assets_ / "layout");
    for (const char* file : {"drop.json", "items.json", "maps.json", "monster.json"}) {
      std::filesystem::create_symlink(shipped / "dataDocument" / file, data / file);
    }
    nlohmann::json levels =
        nlohmann::json::parse(std::ifstream(shipped / "dataDocument/person.json"));
    for (auto& row : levels["gameData"]) {
      row["exp"] = 10;
    }
    std::ofstream(data / "person.json") << levels.dump();
    std::vector<std::string> server = kFastTicks;
    server.insert(server.end(), {"--data", data.string()});
    ASSERT_TRUE(startServer(server));
    std::vector<std::string> client = kFastClient;
    client.insert(client.end(), {"--assets", assets_.string()});
    player_ = &startClient("player", client);
    ASSERT_TRUE(player_->play(newPlayer("qingyun", "qingfeng7", "青云子", kTimeout)));
  }

  std::filesystem::path assets_;
  ClientSession* player_ = nullptr;
};

TEST_F(BreakthroughThenInnerView, ShowsThePointsOfTheBreakthroughEveryTime) {
  for (int round = 0; round < 30; ++round) {
    ASSERT_TRUE(player_->play("until " + kStore + " ^拥有灵气: [1-9]" + kWithin +
                              "tap Canvas/主页/中/渡劫\n"
                              "tap Canvas/主页/底栏/内视\n"
                              "until " +
                              kNotice + " 凝神静气" + kWithin))
        << round;
    const auto shown = player_->text(kPoints);
    ASSERT_EQ(shown, "剩余点数: 5") << "round " << round << "\n" << player_->output();
    // The points are spent, so that the next breakthrough brings the view to 5 again.
    std::string spend;
    for (int point = 0; point < 5; ++point) {
      spend += "tap Canvas/内视/中/内容/rwzz/hp加\n";
    }
    ASSERT_TRUE(player_->play(spend + "tap Canvas/内视/下/确定\nuntil " + kNotice + " 加点成功" +
                              kWithin + "tap Canvas/内视/下/返回\nactive Canvas/主页\n"))
        << round;
  }
  EXPECT_EQ(player_->quit(), 0) << player_->output();
}

}  // namespace
