#include "platform/antitamper/SpeedCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/LayoutLoader.h"
#include "platform/Scene.h"
#include "support/TempFolder.h"

namespace {

using engine::SpeedCheck;
using std::chrono::steady_clock;

// A game clock and a wall clock that only the test moves.
struct Clocks {
  double game = 100;
  steady_clock::time_point wall = steady_clock::time_point{} + std::chrono::hours(1);

  void attach(SpeedCheck& check) {
    check.setSources([this] { return game; }, [this] { return wall; });
  }
  // Frames of a tenth of a real second, in each of which the game clock moves `speed` times
  // as far; the check samples every frame, as the engine's frame loop does.
  void run(SpeedCheck& check, double speed, double realSeconds) {
    const int frames = static_cast<int>(realSeconds * 10 + 0.5);
    for (int i = 0; i < frames; ++i) {
      wall += std::chrono::milliseconds(100);
      game += 0.1 * speed;
      check.sample();
    }
  }
};

TEST(SpeedCheck, FlagsOnlyAGameClockRunningFasterThanTheMarginOverAWholeWindow) {
  const struct {
    double speed;
    double realSeconds;
    bool flagged;
  } cases[] = {
      {1.0, 30, false},   // real speed
      {1.4, 30, false},   // within the margin
      {0.0, 30, false},   // paused game
      {2.0, 30, true},    // twice as fast
      {1.6, 30, true},    // just past the margin
      {2.0, 4.9, false},  // no verdict before the first window closes
      {10.0, 5.2, true},
  };
  for (const auto& c : cases) {
    SpeedCheck check;
    check.margin = 1.5f;
    check.window = 5;
    int reports = 0;
    check.onDetected = [&reports] { ++reports; };
    Clocks clocks;
    clocks.attach(check);
    clocks.run(check, c.speed, c.realSeconds);
    EXPECT_EQ(check.detected(), c.flagged) << c.speed << "x for " << c.realSeconds << " s";
    EXPECT_EQ(reports > 0, c.flagged) << c.speed << "x for " << c.realSeconds << " s";
  }
}

TEST(SpeedCheck, ASpeedUpAfterFairPlayIsCaughtAndTheVerdictStays) {
  SpeedCheck check;
  int reports = 0;
  check.onDetected = [&reports] { ++reports; };
  Clocks clocks;
  clocks.attach(check);
  clocks.run(check, 1.0, 60);
  ASSERT_FALSE(check.detected());

  clocks.run(check, 2.0, 6);
  EXPECT_TRUE(check.detected());
  EXPECT_EQ(reports, 1);

  clocks.run(check, 1.0, 30);
  EXPECT_TRUE(check.detected()) << "slowing down again clears nothing";
  EXPECT_EQ(reports, 1) << "fair windows report nothing";
}

TEST(SpeedCheck, NewSourcesStartANewWindow) {
  SpeedCheck check;
  Clocks clocks;
  clocks.attach(check);
  clocks.run(check, 1.0, 3);
  // A jump between two unrelated clocks is no speed-up.
  Clocks other;
  other.game = 5000;
  other.attach(check);
  other.run(check, 1.0, 30);
  EXPECT_FALSE(check.detected());
}

// The check as a layout configures it.
class SpeedCheckLayout : public ::testing::Test {
 protected:
  engine::LayoutLoader::Result load(const std::string& settings) {
    const auto file = folder_ / "check.json";
    std::ofstream(file)
        << R"({"objects": [{"name": "速度检测", "components": [{"type": "SpeedCheck")" << settings
        << "}]}]}";
    return engine::LayoutLoader(registry_).load(file, scene_.root());
  }

  TempFolder folder_{"lingqi-speedcheck"};
  engine::ComponentRegistry registry_;
  engine::Scene scene_;
};

TEST_F(SpeedCheckLayout, ReadsItsSettingsAndRejectsOnesThatCannotWork) {
  ASSERT_TRUE(load(R"(, "margin": 2, "window": 10)").ok);
  const SpeedCheck* check = scene_.find("速度检测")->getComponent<SpeedCheck>();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->margin, 2.0f);
  EXPECT_EQ(check->window, 10.0f);

  const struct {
    const char* settings;
    const char* error;
  } bad[] = {
      {R"(, "margin": 0.5)", "margin must be at least 1"},
      {R"(, "window": 0)", "window must be positive"},
      {R"(, "window": -3)", "window must be positive"},
  };
  for (const auto& c : bad) {
    const auto result = load(c.settings);
    EXPECT_FALSE(result.ok) << c.settings;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
  }
}

}  // namespace
