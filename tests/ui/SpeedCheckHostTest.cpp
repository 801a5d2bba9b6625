/*
 * Checks the speed-check object of the shipped canvas in two ways: page changes must not hide it,
 * and a game clock that outruns the wall clock must set global::hackCheck. The second test feeds
 * the component two hand-driven clocks and calls sample() itself, so no real time has to pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core/global.h"
#include "platform/antitamper/SpeedCheck.h"
#include "support/ShellScene.h"
#include "ui/uiControl.h"

namespace {

using std::chrono::steady_clock;

// The shipped canvas with its speed-check host.
class SpeedCheckHost : public ShellScene {
 protected:
  void SetUp() override {
    ShellScene::SetUp();
    // The flag is global and outlives a test, so it is cleared before and after each one.
    global::hackCheck = false;
  }
  void TearDown() override {
    global::hackCheck = false;
    ShellScene::TearDown();
  }

  engine::SpeedCheck* check() {
    return object("Canvas/速度检测").getComponent<engine::SpeedCheck>();
  }
};

TEST_F(SpeedCheckHost, IsNoPageAndStaysActiveWhateverPageShows) {
  play(0.02f);
  uiControl& control = uiControl::Instance();
  engine::GameObject* host = &object("Canvas/速度检测");
  EXPECT_EQ(std::find(control.allChild.begin(), control.allChild.end(), host),
            control.allChild.end());
  // Keeps the search above from passing merely because the page list was never filled.
  EXPECT_FALSE(control.allChild.empty());

  for (const char* page : {"主页", "历练", "不存在的页"}) {
    control.jumpPage(page);
    EXPECT_TRUE(host->activeInHierarchy()) << page;
  }
}

TEST_F(SpeedCheckHost, AGameClockTwiceAsFastAsTheWallClockRaisesHackCheck) {
  engine::SpeedCheck* shipped = check();
  ASSERT_NE(shipped, nullptr);
  double game = 0;
  steady_clock::time_point wall{};
  shipped->setSources([&game] { return game; }, [&wall] { return wall; });
  // Twenty real seconds at each speed, real speed first: the flag only ever goes up.
  const struct {
    double speed;
    bool raised;
  } phases[] = {{1.0, false}, {2.0, true}};
  for (const auto& phase : phases) {
    for (int frame = 0; frame < 200; ++frame) {
      wall += std::chrono::milliseconds(100);
      // At speed 2 each round adds 0.2 s of game time to 0.1 s of wall time: 40 s against 20 s
      // after 200 rounds.
      game += 0.1 * phase.speed;
      shipped->sample();
    }
    EXPECT_EQ(global::hackCheck, phase.raised) << phase.speed << "x";
  }
  // The clock functions refer to locals of this test, so they are replaced before those go out of
  // scope.
  shipped->setSources({}, {});
}

}  // namespace
